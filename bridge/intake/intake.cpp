#include "intake.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>

#include "contact_logs.h"
#include "contact_messages.h"
#include "contest_db.h"
#include "contest_rules.h"
#include "date_time.h"
#include "text.h"
#include "text_file.h"
#include "wsjtx_decodes.h"
#include "wsjtx_message.h"

namespace tarvex {

namespace {

// Contacts named in the waiting state before "...".
constexpr std::size_t kContactsNamed = 5;
// Contacts written in one transaction at most: a backlog of thousands is
// committed in steps, so that the window hears of progress.
constexpr std::size_t kBatchLimit = 500;

// The list of contacts not logged, kept between runs, and its length.
constexpr const char* kNotLoggedFileName = "Tarvex.notlogged";
constexpr std::size_t kNotLoggedKept = 50;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool HoldsContact(const Datagram& d) {
    return d.kind == Datagram::Kind::AdifText || d.kind == Datagram::Kind::LoggedAdif;
}

// WSJT-X's messages that the decode desk takes.
bool IsDecodeMessage(const Datagram& d) {
    return d.kind == Datagram::Kind::WsjtxOther &&
           (d.messageType == kWsjtxHeartbeat || d.messageType == kWsjtxStatus ||
            d.messageType == kWsjtxDecode || d.messageType == kWsjtxClose);
}

// Whether a new file can be made in the folder now.
bool FolderTakesFiles(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / "Tarvex.probe";
    {
        std::ofstream file(probe, std::ios::binary | std::ios::app);
        if (!file) return false;
    }
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return true;
}

// The fault of a message that names the file first: its last part.
std::string FaultOf(const std::string& message) {
    const std::size_t colon = message.rfind(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

}  // namespace

Intake::Intake(contest::Platform& platform)
    : platform_(platform), store_(platform), desk_(platform) {
    DecodeDesk::Outputs out;
    out.send = [this](const std::vector<HighlightSend>& sends) { sendHighlights(sends); };
    out.heard = [this](std::vector<HeardRow> rows) {
        if (events_.heard) tell([this, rows = std::move(rows)] { events_.heard(rows); });
    };
    out.problem = [this](const std::string& problem) { trace("Decodes not judged: " + problem); };
    desk_.SetOutputs(std::move(out));
}

Intake::~Intake() {
    Stop();
}

void Intake::SetEvents(IntakeEvents events, Post post) {
    events_ = std::move(events);
    post_ = std::move(post);
}

void Intake::StartThreads() {
    threads_ = true;
    worker_.OnFault([this](const std::string& what) {
        if (events_.fault)
            tell([this, text = "The bridge's worker met a fault it did not foresee: " + what +
                               ". Contacts not yet written stay in the journal and are written "
                               "at the next start."] { events_.fault(text); });
    });
    worker_.Start();
    desk_.Start();
}

void Intake::Stop() {
    if (stopLink_) stopLink_();  // the link asks the worker: it ends first
    stopping_ = true;
    receipts_.Stop();  // first what feeds the worker
    worker_.Stop();
    receipts_.Stop();  // one its last task started: what it took stays journaled
    journal_.Close();
    // The highlights are taken back at once, on this thread.
    desk_.Stop();
}

void Intake::sendHighlights(const std::vector<HighlightSend>& sends) {
    if (!sockets_.sendTo) return;
    std::vector<HighlightSend> sent;
    for (const HighlightSend& s : sends) {
        // A highlight that cannot be sent costs that colour only.
        try {
            sockets_.sendTo(s.to.address, s.to.port, s.bytes);
        } catch (const std::exception& e) {
            trace("Highlight not sent to " + s.to.address + " port " + std::to_string(s.to.port) +
                  ": " + e.what());
            continue;
        }
        if (tellHighlights_) sent.push_back(s);
    }
    if (!sent.empty() && events_.highlight)
        tell([this, sent = std::move(sent)] { events_.highlight(sent); });
}

void Intake::echo(std::string_view bytes) {
    const std::uint16_t port = echoPort_;
    if (port == 0 || !sockets_.sendEcho) return;
    try {
        sockets_.sendEcho(port, bytes);
    } catch (const std::exception& e) {
        trace(std::string("Echo not sent: ") + e.what());
    }
}

void Intake::tell(std::function<void()> task) {
    if (post_)
        post_(std::move(task));
    else
        task();
}

void Intake::trace(const std::string& text) {
    if (events_.trace) tell([this, text] { events_.trace(text); });
}

// ---- Entry ----

void Intake::Receive(std::string bytes, std::uint16_t senderPort, std::string senderAddress) {
    if (threads_) {
        std::vector<Arrival> arrival;
        arrival.push_back({std::move(bytes), senderPort, std::move(senderAddress)});
        receipts_.Push(std::move(arrival));
        return;
    }
    // Without threads the journal is written here, as the writer thread would.
    const Datagram datagram = ClassifyDatagram(bytes);
    std::string logError;
    if (datagram.kind != Datagram::Kind::WsjtxOther) {
        try {
            contest::AppendLine(folder_ / "udp_log.txt", datagram.text);
        } catch (const std::exception& e) {
            logError = e.what();
        }
    }
    Receipt receipt{0, NowMs(), bytes, senderPort, senderAddress};
    if (HoldsContact(datagram)) {
        receipt = std::move(journal_.Take({bytes}, receipt.receivedMs).front());
        receipt.senderPort = senderPort;
        receipt.senderAddress = std::move(senderAddress);
    }
    std::vector<Receipt> receipts;
    receipts.push_back(std::move(receipt));
    worker_.Post([this, receipts = std::move(receipts), logError]() mutable {
        received(std::move(receipts), logError);
    });
}

void Intake::SubmitTyped(std::string record) {
    worker_.Post([this, record = std::move(record)] {
        enqueue(Waiting{0, ContactSource::Typed, record, {}});
        writeWaiting();
        publishState();
    });
}

void Intake::Open(const std::filesystem::path& database, const std::filesystem::path& folder,
                  const ContestContext& contest, const TStationState& station, std::uint16_t port) {
    // The folder is the worker's, like everything its tasks read: the status
    // and the not-logged list may be posted before the contest opens.
    desk_.SetFolder(folder);
    worker_.Post([this, database, folder, contest, station, port] {
        folder_ = folder;
        database_ = database;
        contest_ = contest;
        station_ = station;
        std::vector<Receipt> left;
        try {
            left = openJournal(port);
        } catch (const JournalHeldError& e) {
            held_ = true;
            if (events_.held) tell([this, text = std::string(e.what())] { events_.held(text); });
            return;
        }
        if (events_.taken) tell([this] { events_.taken(); });
        // Datagrams are taken from now on, into the journal just opened: one
        // read before would be in the reception log and in no journal.
        if (threads_ && !stopping_)
            receipts_.Start(
                journal_, folder_ / "udp_log.txt",
                [this](std::vector<Receipt> receipts, std::string logError) {
                    worker_.Post([this, receipts = std::move(receipts),
                                  logError = std::move(logError)]() mutable {
                        received(std::move(receipts), logError);
                    });
                },
                [this](const std::string& text) {
                    if (events_.fault) tell([this, text] { events_.fault(text); });
                });
        for (const Receipt& r : left) enqueueReceipt(r);
        journalNews();
        try {
            // What the last run left, below what this one has listed already.
            const std::filesystem::path kept = folder_ / kNotLoggedFileName;
            if (contest::IsFile(kept)) {
                std::vector<std::string> lines = contest::SplitLines(contest::ReadTextFile(kept));
                std::vector<std::string> list = notLogged_;
                for (std::string& line : lines)
                    if (std::find(list.begin(), list.end(), line) == list.end())
                        list.push_back(std::move(line));
                if (list.size() > kNotLoggedKept) list.resize(kNotLoggedKept);
                notLogged_ = std::move(list);
                if (events_.notLoggedList)
                    tell([this, list = notLogged_] { events_.notLoggedList(list); });
            }
        } catch (const std::exception& e) {
            trace(e.what());  // the list is a convenience: the contacts are in udp_log.txt
        }
        if (!queue_.empty())
            trace(std::to_string(queue_.size()) + " contacts received before are not finished yet");
        if (const std::string problem = journal_.Problem(); !problem.empty() && events_.fault)
            tell([this, problem] { events_.fault(problem); });
        openDatabase();
        writeWaiting();
        publishState();
    });
}

std::filesystem::path Intake::SpareJournal(const std::filesystem::path& spareFolder,
                                           const std::filesystem::path& database) {
    // The contest folder's name to read, and a digest of the whole path to
    // tell two contests of the same folder name apart.
    const std::string path = contest::TextOfPath(database.lexically_normal());
    std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
    for (const unsigned char c : path) digest = (digest ^ c) * 1099511628211ull;
    std::string name = contest::TextOfPath(database.parent_path().filename());
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    if (name.size() > 60) name.resize(60);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    return spareFolder / (std::string(kPendingFileName) + "-" + name + "-" + hex);
}

std::vector<Receipt> Intake::openJournal(std::uint16_t port) {
    const std::filesystem::path spare =
        spareFolder_.empty() ? std::filesystem::path() : SpareJournal(spareFolder_, database_);
    std::vector<Receipt> left = journal_.Open(folder_ / kPendingFileName, port);
    if (journal_.IsOpen()) {
        if (!spare.empty() && contest::IsFile(spare)) replaySpare(spare, port, left);
        return left;
    }
    if (spare.empty() || FolderTakesFiles(folder_)) return left;  // Retry tries again
    // The folder takes no file: the journal goes to the spare folder.
    const std::string problem = journal_.Problem();
    journal_.Close();
    left = journal_.Open(spare, port);
    if (!journal_.IsOpen()) return left;
    if (events_.fault)
        tell([this, text = problem + ". The contest folder \"" + contest::TextOfPath(folder_) +
                           "\" takes no file, so the contacts' journal is kept in \"" +
                           contest::TextOfPath(spare) +
                           "\" and replayed into this contest at a start that finds its folder "
                           "writable."] { events_.fault(text); });
    return left;
}

void Intake::replaySpare(const std::filesystem::path& spare, std::uint16_t port,
                         std::vector<Receipt>& left) {
    PendingStore other;
    std::vector<Receipt> kept;
    try {
        kept = other.Open(spare, port);
    } catch (const JournalHeldError&) {
        return;  // a bridge still writes it: its contacts are its own
    }
    if (!other.IsOpen()) return;
    for (Receipt& r : kept) {
        std::vector<Receipt> taken = journal_.Take({std::move(r.bytes)}, r.receivedMs);
        left.insert(left.end(), std::make_move_iterator(taken.begin()),
                    std::make_move_iterator(taken.end()));
    }
    // Only once every receipt is on the contest's own journal does the
    // spare one go; before, both hold them and the log writer stores one.
    if (journal_.Unsaved() > 0) return;
    for (const Receipt& r : kept) other.Finish(r.id);
    other.Close();
    std::error_code ignored;
    std::filesystem::remove(spare, ignored);
    std::filesystem::remove(spare.string() + kOwnerSuffix, ignored);
    if (!kept.empty())
        trace(std::to_string(kept.size()) + " contacts journaled in \"" +
              contest::TextOfPath(spare) + "\" while the contest folder took no file are " +
              "taken back into this contest");
}

void Intake::SetContest(const ContestContext& contest) {
    worker_.Post([this, contest] { contest_ = contest; });
    desk_.SetContest(contest.basis, contest.stationCall);
}

void Intake::SetHighlighting(bool on) {
    desk_.SetHighlighting(on);
}

void Intake::Tick() {
    worker_.Post([this] {
        if (held_) return;
        const std::size_t before = queue_.size();
        for (const Receipt& r : journal_.Retry()) enqueueReceipt(r);
        journalNews();
        if (queue_.size() != before) writeWaiting();
        writeRemoteWaiting();
        publishState();
        // Rows another program added change what the heard stations are worth.
        if (desk_.Listening() && store_.IsOpen() && cause_.empty()) {
            try {
                if (store_.Entries() != deskEntries_) giveLog();
            } catch (const std::exception&) {
                // Read again at the next tick.
            }
        }
    });
    desk_.Tick();
}

bool Intake::giveLog() {
    try {
        std::string entries = store_.Entries();
        desk_.SetLog(store_.AllRows());
        deskEntries_ = std::move(entries);
        return true;
    } catch (const std::exception& e) {
        trace("Decodes judged without the log: " + std::string(e.what()));
        return false;
    }
}

void Intake::journalNews() {
    if (std::string notice = journal_.Notice(); !notice.empty() && events_.fault)
        tell([this, notice = std::move(notice)] { events_.fault(notice); });
}

void Intake::Retry() {
    worker_.Post([this] {
        if (held_) return;
        if (journal_.Unsaved() > 0) journal_.Flush();
        if (!store_.IsOpen()) openDatabase();
        cause_.clear();
        writeWaiting();
        writeRemoteWaiting();
        publishState();
    });
}

// ---- On the worker ----

void Intake::received(std::vector<Receipt> receipts, const std::string& logError) {
    if (!logError.empty()) trace(logError);  // the reception log is best effort
    for (Receipt& r : receipts) {
        const Datagram datagram = ClassifyDatagram(r.bytes);
        // WSJT-X's other messages arrive every few seconds: echoed; those
        // about decoding go to the decode desk.
        if (datagram.kind == Datagram::Kind::WsjtxOther) {
            echo(r.bytes);
            if (IsDecodeMessage(datagram) && !held_)
                desk_.Take(std::move(r.bytes),
                           {r.senderAddress.empty() ? "127.0.0.1" : r.senderAddress, r.senderPort});
            continue;
        }
        // An echo follows the reception log's line: none when it failed.
        if (logError.empty())
            echo(datagram.kind == Datagram::Kind::LoggedAdif ? std::string_view(r.bytes)
                                                             : std::string_view(datagram.text));
        if (datagram.kind == Datagram::Kind::Unknown) {
            if (events_.stray)
                tell([this, port = r.senderPort, problem = datagram.problem] {
                    events_.stray(port, problem);
                });
            continue;
        }
        if (events_.contactArrived) tell([this] { events_.contactArrived(); });
        std::string record = RecordBoxText(datagram.text);
        // A copy of a contact that waits already (WSJT-X's two servers, a
        // re-send) is received twice and logged once.
        if (queuedTexts_.count(record) > 0) {
            journal_.Finish(r.id);
            ContactOutcome copy;
            copy.record = record;
            TStationState station = station_;
            if (ParseContact(copy, station, platform_.LocalNow(), platform_.UtcNow()))
                copy.kind = ContactOutcome::Kind::AlreadyLogged;
            copy.station = station_;
            tellOutcome(std::move(copy));
            continue;
        }
        // While the database holds the line up, a record that is no contact
        // of the band plan is told at once: it would not be written anyway.
        if (!cause_.empty() || !store_.IsOpen()) {
            ContactOutcome refused;
            refused.record = record;
            TStationState station = station_;
            if (!ParseContact(refused, station, platform_.LocalNow(), platform_.UtcNow())) {
                journal_.Finish(r.id);
                refused.station = station_;
                tellOutcome(std::move(refused));
                continue;
            }
        }
        enqueue(Waiting{r.id, ContactSource::Received, std::move(record), {}});
    }
    writeWaiting();
    publishState();
}

// ---- The stations WSJT-X decodes ----

void Intake::contactsWritten(const std::vector<ContactOutcome>& outcomes) {
    // The desk's copy of the log takes each call's history as it now is:
    // the rows before the contact and the contact itself.
    std::vector<std::vector<contest::LogRow>> histories;
    bool own = false, remote = false;
    for (const ContactOutcome& o : outcomes) {
        if (o.kind != ContactOutcome::Kind::Logged) continue;
        if (o.source == ContactSource::Remote) {
            remote = true;  // its history was not read here: the desk reads the log again
            continue;
        }
        own = true;
        std::vector<contest::LogRow> rows = o.history;
        contest::LogRow& row = rows.emplace_back();
        row.homeSign = o.qso.homeSign;
        row.callSign = o.qso.callSign;
        row.Freq = o.qso.Freq;
        row.Mode = o.qso.Mode;
        row.Band = o.qso.Band;
        row.iBand = o.qso.iBand;
        row.Heading = o.qso.Heading;
        row.Points = o.qso.Points;
        row.WLctr = o.qso.WLctr;
        row.ALctr = o.qso.ALctr;
        row.timeText = o.timeText;
        histories.push_back(std::move(rows));
        // The count after the bridge's own write: no reason to read the log again.
        if (!o.entry.empty() && !deskEntries_.empty()) deskEntries_ = o.entry;
    }
    if (!histories.empty()) desk_.Logged(std::move(histories));
    // Another computer's rows: the next tick finds the count changed.
    if (remote && !deskEntries_.empty()) deskEntries_ = "?";
    if (own && ownRowsWritten_) ownRowsWritten_();
}

void Intake::openDatabase() {
    if (database_.empty()) return;
    try {
        const LogStore::Opened opened = store_.Open(database_);
        databaseProblem_.clear();
        // The contest's name chooses its rule, as the window's does: what
        // the journal still holds is scored by it, not by the last setting.
        contest_.basis = ScoringBasisFromName(opened.contest.Contest, contest_.basis);
        contest_.stationCall = opened.contest.CallSign;
        if (events_.opened) tell([this, opened] { events_.opened(opened); });
        desk_.SetContest(contest_.basis, contest_.stationCall);
        giveLog();
    } catch (const contest::DatabaseError& e) {
        databaseProblem_ = e.what();
        if (told_.insert(FaultOf(databaseProblem_)).second && events_.fault)
            tell([this, message = databaseProblem_ +
                                  ". Contacts received are kept until it can be written."] {
                events_.fault(message);
            });
    }
}

void Intake::writeWaiting() {
    while (!queue_.empty() && cause_.empty() && store_.IsOpen()) {
        const std::size_t n = std::min(queue_.size(), kBatchLimit);
        std::vector<LogStore::Entry> entries;
        entries.reserve(n);
        for (std::size_t i = 0; i < n; ++i) entries.push_back({queue_[i].source, queue_[i].record});
        std::vector<ContactOutcome> outcomes;
        try {
            outcomes = store_.Write(entries, contest_, station_);
        } catch (const contest::WrongContestError& e) {
            noteFault("another contest's file is in its place", e.what());
            return;
        } catch (const contest::DatabaseError& e) {
            const std::string file = contest::TextOfPath(database_);
            std::string fault = e.what();
            if (contest::EndsWith(fault, ": " + file)) fault.resize(fault.size() - file.size() - 2);
            noteFault(fault, "The contest database \"" + file + "\" cannot be written: " + fault);
            return;
        } catch (const std::exception& e) {
            noteFault(e.what(), e.what());
            return;
        }
        finished(std::move(outcomes), n);
    }
    if (!queue_.empty() && !databaseProblem_.empty() && cause_.empty())
        cause_ = FaultOf(databaseProblem_);
}

void Intake::noteFault(const std::string& cause, const std::string& message) {
    cause_ = cause;
    waited_ = std::max(waited_, queue_.size());
    // One box per cause, not one per contact.
    if (told_.insert(cause).second && events_.fault)
        tell([this, text = message + ". The contact waits, with those received after it, and is "
                                     "written as soon as the database can be written."] {
            events_.fault(text);
        });
}

void Intake::finished(std::vector<ContactOutcome> outcomes, std::size_t count) {
    // The rows are committed and final on disk: now the receipts may go. A
    // commit whose folder sync failed may not be final: its receipts stay
    // unfinished until a later sync goes through.
    const bool synced = store_.LastWriteSynced();
    if (synced) {
        for (const std::uint64_t id : unsynced_) journal_.Finish(id);
        unsynced_.clear();
        unsyncedTold_ = false;
    } else if (!unsyncedTold_ && events_.notice) {
        unsyncedTold_ = true;
        tell([this, text = "The folder of \"" + contest::TextOfPath(database_) +
                           "\" could not be synced after a commit: the contacts are written, and "
                           "the journal keeps them until a later commit is synced"] {
            events_.notice(text);
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (queue_.front().receipt != 0) {
            if (synced)
                journal_.Finish(queue_.front().receipt);
            else
                unsynced_.push_back(queue_.front().receipt);
        }
        if (waited_ > 0 && outcomes[i].kind == ContactOutcome::Kind::Logged) ++waitedWritten_;
        popFront();
    }
    report(outcomes);
    if (queue_.empty() && waited_ > 0) {
        const std::string text = "All contacts that waited for the database are done: " +
                                 std::to_string(waitedWritten_) + " written.";
        if (events_.notice) tell([this, text] { events_.notice(text); });
        waited_ = 0;
        waitedWritten_ = 0;
        told_.clear();
    }
}

std::vector<std::string> Intake::writeLogs(const std::vector<ContactOutcome>& outcomes) {
    std::vector<std::string> notices;
    std::vector<std::string_view> lines;
    for (const ContactOutcome& o : outcomes)
        if (!o.calcLine.empty()) lines.push_back(o.calcLine);
    if (lines.empty()) return notices;
    // The logs are the operator's copies: a failure is told once and stops
    // no contact (the rows are in the database).
    try {
        contest::AppendLines(folder_ / "calc_log.txt", lines);
        calcLogTold_ = false;
    } catch (const std::exception& e) {
        if (!calcLogTold_) notices.push_back(e.what());
        calcLogTold_ = true;
    }
    try {
        // Replaced whole or left as it was: a full disk never leaves half a line.
        contest::WriteFileAtomically("sqlwr.txt", store_.LastInsertText() + "\r\n",
                                     contest::Durability::Unsynced);
        sqlwrTold_ = false;
    } catch (const std::exception& e) {
        if (!sqlwrTold_)
            notices.push_back(std::string(e.what()) + " (the contacts are logged all the same)");
        sqlwrTold_ = true;
    }
    return notices;
}

void Intake::report(const std::vector<ContactOutcome>& outcomes) {
    const std::vector<std::string> notices = writeLogs(outcomes);
    std::vector<ContactOutcome> own;
    for (const ContactOutcome& o : outcomes) {
        if (o.source != ContactSource::Remote) {
            listIfNotLogged(o);
            own.push_back(o);
        } else if (events_.remote) {
            tell([this, o] { events_.remote(o); });
        }
    }
    if (events_.contacts && !own.empty())
        tell([this, own] { events_.contacts(own); });
    else if (events_.contact)
        for (const ContactOutcome& o : own) tell([this, o] { events_.contact(o); });
    if (!outcomes.empty()) contactsWritten(outcomes);
    // A log that could not be written is told after the contacts it concerns.
    if (events_.notice)
        for (const std::string& text : notices) tell([this, text] { events_.notice(text); });
}

void Intake::enqueueReceipt(const Receipt& r) {
    std::string record = RecordBoxText(ClassifyDatagram(r.bytes).text);
    // Both of WSJT-X's servers journaled before the worker saw either: the
    // copy is done with, one contact waits.
    if (queuedTexts_.count(record) > 0) {
        journal_.Finish(r.id);
        return;
    }
    enqueue(Waiting{r.id, ContactSource::Received, std::move(record), {}});
}

void Intake::enqueue(Waiting waiting) {
    ++queuedTexts_[waiting.record];
    queue_.push_back(std::move(waiting));
}

void Intake::popFront() {
    if (const auto it = queuedTexts_.find(queue_.front().record);
        it != queuedTexts_.end() && --it->second == 0)
        queuedTexts_.erase(it);
    queue_.pop_front();
}

void Intake::publishState() {
    IntakeState s;
    s.waiting = queue_.size();
    s.cause = cause_;
    if (!s.cause.empty())
        for (std::size_t i = 0; i < queue_.size() && i < kContactsNamed; ++i) {
            Waiting& w = queue_[i];
            if (w.label.empty()) w.label = ContactLabel(w.record);
            s.firstWaiting.push_back(w.label);
        }
    s.databaseProblem = databaseProblem_.empty() ? "" : FaultOf(databaseProblem_);
    s.journalProblem = journal_.Problem();
    s.unsaved = journal_.Unsaved();
    s.memoryOnly = s.unsaved + static_cast<std::size_t>(
                                   std::count_if(queue_.begin(), queue_.end(),
                                                 [](const Waiting& w) { return w.receipt == 0; }));
    s.journalFile = contest::TextOfPath(journal_.File());
    s.databaseOpen = store_.IsOpen() && cause_.empty();
    if (events_.state) tell([this, s = std::move(s)] { events_.state(s); });
}

// ---- Requests of the window ----

void Intake::listIfNotLogged(const ContactOutcome& outcome) {
    if (outcome.kind == ContactOutcome::Kind::NotLogged &&
        std::find(notLogged_.begin(), notLogged_.end(), outcome.message) == notLogged_.end()) {
        std::vector<std::string> list = notLogged_;
        AddNotLogged(list, outcome.message, kNotLoggedKept);
        listNotLogged(std::move(list));
    }
}

void Intake::tellOutcome(ContactOutcome outcome) {
    listIfNotLogged(outcome);
    if (events_.contacts)
        tell([this, outcome = std::move(outcome)] { events_.contacts({outcome}); });
    else if (events_.contact)
        tell([this, outcome = std::move(outcome)] { events_.contact(outcome); });
}

void Intake::listNotLogged(std::vector<std::string> entries) {
    notLogged_ = std::move(entries);
    if (events_.notLoggedList) tell([this, list = notLogged_] { events_.notLoggedList(list); });
    if (folder_.empty() || held_) return;
    std::string text;
    for (const std::string& line : notLogged_) text += line + "\r\n";
    try {
        contest::WriteFileAtomically(folder_ / kNotLoggedFileName, text,
                                     contest::Durability::Unsynced);
    } catch (const std::exception& e) {
        trace(e.what());
    }
}

void Intake::ClearNotLogged() {
    worker_.Post([this] { listNotLogged({}); });
}

void Intake::SetAsideCalcLog() {
    worker_.Post([this] {
        if (folder_.empty() || held_) return;
        namespace fs = std::filesystem;
        const fs::path log = folder_ / "calc_log.txt";
        if (!contest::IsFile(log)) return;
        std::string stamp =
            contest::FormatIsoDateTime(platform_.LocalNow());  // yyyy-mm-dd hh:nn:ss
        std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
        std::replace(stamp.begin(), stamp.end(), ' ', '-');
        fs::path kept = folder_ / ("calc_log-" + stamp + ".old");
        for (int n = 2; contest::IsFile(kept); ++n)
            kept = folder_ / ("calc_log-" + stamp + "-" + std::to_string(n) + ".old");
        std::error_code ec;
        fs::rename(log, kept, ec);
        if (ec && events_.notice)
            tell([this, text = "The calculation log \"" + contest::TextOfPath(log) +
                               "\" could not be set aside as \"" +
                               contest::TextOfPath(kept.filename()) + "\": " + ec.message() +
                               "; new lines go on into it"] { events_.notice(text); });
    });
}

void Intake::KeepStatus(contest::BridgeStatus status) {
    worker_.Post([this, status = std::move(status)] {
        if (folder_.empty() || held_) return;
        try {
            contest::RefreshBridgeStatus(folder_, status);
        } catch (const std::exception&) {
            // A folder gone or read only: the contacts' own road tells that,
            // and the manager reads a status not renewed as a bridge stopped.
        }
    });
}

void Intake::Lookup(std::string callSign,
                    std::function<void(std::vector<contest::LogRow>, std::string)> done) {
    worker_.Post([this, callSign = std::move(callSign), done = std::move(done)] {
        std::vector<contest::LogRow> rows;
        std::string error;
        try {
            rows = store_.History(callSign);
        } catch (const std::exception& e) {
            error = e.what();
        }
        tell([done, rows = std::move(rows), error] { done(rows, error); });
    });
}

void Intake::PlanRecovery(std::filesystem::path file, RecoveryRange range,
                          std::function<void(RecoveryPlan, std::string)> done) {
    worker_.Post([this, file = std::move(file), range, done = std::move(done)] {
        RecoveryPlan plan;
        std::string error;
        try {
            if (!store_.IsOpen())
                throw contest::ConversionError(
                    "No contest database is open, so there is no log to recover contacts into.");
            plan = tarvex::PlanRecovery(contest::ReadTextFile(file), range, store_.AllRows());
        } catch (const std::exception& e) {
            error = e.what();
        }
        tell([done, plan = std::move(plan), error] { done(plan, error); });
    });
}

void Intake::Recover(RecoveryPlan plan, std::function<void(std::string)> done) {
    worker_.Post([this, plan = std::move(plan), done = std::move(done)] {
        writeWaiting();  // what was received first goes first
        RecoveryOutcome result;
        std::string fault = !cause_.empty() ? cause_ : databaseProblem_;
        std::vector<ContactOutcome> outcomes;
        if (fault.empty() && !plan.missing.empty()) {
            std::vector<LogStore::Entry> entries;
            for (const RecoveryItem& item : plan.missing)
                entries.push_back({ContactSource::Recovered, item.record});
            try {
                outcomes = store_.Write(entries, contest_, station_);
            } catch (const std::exception& e) {
                fault = FaultOf(e.what());
                if (told_.insert(fault).second && events_.fault)
                    tell([this, text = "The contest database \"" + contest::TextOfPath(database_) +
                                       "\" cannot be written: " + fault +
                                       ". The recovery stopped; recover again once it can be "
                                       "written."] { events_.fault(text); });
            }
        }
        for (std::size_t i = 0; i < plan.missing.size(); ++i) {
            const std::string& label = plan.missing[i].label;
            if (!fault.empty()) {
                // The others would only wait for the same: a later recovery
                // finds them again.
                result.notRecovered.push_back(label + " (" +
                                              (i == 0 ? fault : "not tried after that") + ")");
                continue;
            }
            const ContactOutcome& o = outcomes[i];
            if (o.kind == ContactOutcome::Kind::Logged)
                result.recovered.push_back(label);
            else
                result.notRecovered.push_back(
                    label + " (" +
                    (o.kind == ContactOutcome::Kind::AlreadyLogged
                         ? std::string("the same contact is in the log already")
                         : o.reason) +
                    ")");
        }
        report(outcomes);
        publishState();
        tell([done, summary = RecoverySummary(plan, result)] { done(summary); });
    });
}

}  // namespace tarvex
