// The road of a received datagram up to the pipeline and beyond it: the
// listener and its port, the receipt kept in the pending store, the line of
// contacts waiting in arrival order, the retries, and the standing warnings.
#include <algorithm>
#include <chrono>

#include "bridge_form.h"
#include "contact_logs.h"
#include "contact_messages.h"
#include "text.h"
#include "text_file.h"
#include "wsjtx_message.h"

namespace tarvex {

using contest::Colour;

namespace {

// Contacts named in the warning before "...".
constexpr std::size_t kContactsNamed = 5;

// The listener is tried again every this many ticks of Timer5.
constexpr int kListenRetryTicks = 3;

std::uint16_t PortNumber(const std::string& text) {
    const int p = contest::StrToInt(text);
    if (p < 1 || p > 65535)
        throw contest::ConversionError("'" + text + "' is not a valid UDP port number");
    return static_cast<std::uint16_t>(p);
}

// The fault of a message that names the file first: its last part.
std::string FaultOf(const std::string& message) {
    const std::size_t colon = message.rfind(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

bool HoldsContact(const Datagram& d) {
    return d.kind == Datagram::Kind::AdifText || d.kind == Datagram::Kind::LoggedAdif;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void TForm1::openContestAndPending() {
    openPendingStore();
    // A database that cannot be used is reported once, and the bridge
    // listens on: what it receives waits in the pending store until the
    // operator has put the file right.
    try {
        OpenContestDatabase();
        traceOpened();
    } catch (const contest::DatabaseError& e) {
        dbProblem_ = e.what();
        Timer5.start();
        reported_.insert(FaultOf(dbProblem_));
        ReportError(dbProblem_ + ". Contacts received are kept until it can be written.");
    }
    if (!queue_.empty()) Timer4.start();
    showWarnings();
}

void TForm1::traceOpened() const {
    trace("Contest database " + Settings.DbFile + " open: \"" + Edit2.text() + "\", " +
          (Edit35.text().empty() ? "no" : Edit35.text()) + " entries");
}

void TForm1::BindListener() {
    std::uint16_t port = 0;
    std::string reason;
    bool number = true;  // the box holds a port number
    try {
        port = PortNumber(Edit3.text());
        udp_.BindListener(port);
    } catch (const contest::ConversionError& e) {
        reason = e.what();
        number = false;
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (reason.empty()) {
        heldPort_ = port;
        listenProblem_.clear();
        Label4.setCaption("Listens UDP port " + std::to_string(port));
        Status.listener = {true, std::to_string(port), Status.listener.addresses, ""};
        ShowStatusLine();
        return;
    }
    if (heldPort_ != 0)
        throw std::runtime_error("Cannot listen on port " + Edit3.text() + ": " + reason +
                                 ". Still listening on port " + std::to_string(heldPort_) + ".");
    // Listening nowhere: the labels say so and the port is tried again; a
    // failure is reported once, not at every try.
    const std::string problem = number ? "Not listening on port " + Edit3.text() + ": " + reason
                                       : "Not listening: " + reason;
    const bool isNew = problem != listenProblem_;
    listenProblem_ = problem;
    Label4.setCaption("Not listening");
    Status.listener = {false, Edit3.text(), Status.listener.addresses, reason};
    ShowStatusLine();
    Timer5.start();
    if (isNew)
        throw std::runtime_error(problem + (number ? ". The bridge tries again every few seconds."
                                                   : ". Type a port number in the UDP box."));
}

void TForm1::tryListening() {
    try {
        BindListener();
    } catch (const std::exception&) {
        // Reported when it first failed; the warning stands meanwhile.
    }
    if (heldPort_ != 0)
        trace("Listening for WSJT-X on 127.0.0.1 and [::1] port " + std::to_string(heldPort_));
}

void TForm1::IdUDPServer1UDPRead(std::string_view bytes, std::uint16_t senderPort) {
    const Datagram datagram = ClassifyDatagram(bytes);
    std::string logError;
    // WSJT-X's heartbeats, status and decodes stay out of the reception log.
    if (datagram.kind != Datagram::Kind::WsjtxOther) {
        try {
            contest::AppendLine(ContestFile("udp_log.txt"), datagram.text);
        } catch (const std::exception& e) {
            logError = e.what();
        }
    }
    Receipt receipt{0, NowMs(), std::string(bytes), senderPort};
    if (HoldsContact(datagram)) {
        receipt = std::move(Pending.Take({std::string(bytes)}, receipt.receivedMs).front());
        receipt.senderPort = senderPort;
    }
    std::vector<Receipt> receipts;
    receipts.push_back(std::move(receipt));
    Received(std::move(receipts), logError);
}

void TForm1::sendEcho(std::string_view bytes) {
    if (!EchoEnabled()) return;
    try {
        udp_.SendEcho(static_cast<std::uint16_t>(PortNumber(Edit3.text()) + 1), bytes);
    } catch (const std::exception& e) {
        trace(std::string("Echo not sent: ") + e.what());
    }
}

void TForm1::Received(std::vector<Receipt> receipts, const std::string& logError) {
    if (!logError.empty()) trace(logError);  // the reception log is best effort: no box for it
    for (Receipt& r : receipts) {
        const Datagram datagram = ClassifyDatagram(r.bytes);
        // WSJT-X's other messages arrive every few seconds: echoed, no more.
        if (datagram.kind == Datagram::Kind::WsjtxOther) {
            sendEcho(r.bytes);
            continue;
        }
        // An echo follows the reception log's line: none when it failed.
        const bool wsjtx = datagram.kind == Datagram::Kind::LoggedAdif;
        if (logError.empty()) sendEcho(wsjtx ? std::string_view(r.bytes) : datagram.text);
        if (datagram.kind == Datagram::Kind::Unknown) {
            const contest::TDateTime now = platform_.UtcNow();
            if (lastStrayReport_ < 0 || now - lastStrayReport_ >= 1.0 / (24 * 60)) {
                lastStrayReport_ = now;
                ReportError(StrayDatagramMessage(r.senderPort, datagram.problem));
            }
            continue;
        }
        Shape2.setColour(Colour::Green);
        // A copy of a record already stored or already waiting is not
        // processed again; one whose earlier run failed is.
        std::string record = RecordBoxText(datagram.text);
        if (queuedTexts_.count(record) > 0 ||
            (queue_.empty() && lastRunFinished_ && record == Edit7.text())) {
            Pending.Finish(r.id);
            continue;
        }
        ++queuedTexts_[record];
        queue_.push_back(Queued{std::move(r), std::move(record), false, {}});
    }
    if (Pending.Unsaved() > 0) Timer5.start();  // it writes them once there is room
    runNext();
    showWarnings();
}

void TForm1::Timer4Timer() {
    runNext();
    showWarnings();
}

void TForm1::runNext() {
    if (queue_.empty() || !cause_.empty() || !dbProblem_.empty()) {
        Timer4.stop();
        if (!queue_.empty() && !dbProblem_.empty()) waitFor(FaultOf(dbProblem_), dbProblem_);
        return;
    }
    Queued& next = queue_.front();
    // A run that must be tried again leaves the points total as it found it.
    const long long points = PointsTotal;
    const std::string pointsText = Edit4.text();
    run_ = Run{};
    run_.active = true;
    run_.checkStored = next.tried;
    TakeRecord(next.text, false, true);
    const Run done = run_;
    run_ = Run{};
    if (!done.waitFor.empty()) {
        PointsTotal = points;
        Edit4.set(pointsText);
        ZConn.Disconnect();
        next.tried = true;
        waitFor(done.waitFor, done.waitMessage);
        return;
    }
    lastRunFinished_ = !done.failed;
    if (written_ && waited_ > 0) ++waitedWritten_;
    finishFront();
    if (queue_.empty())
        Timer4.stop();
    else
        Timer4.start();
}

void TForm1::finishFront() {
    const Queued& front = queue_.front();
    Pending.Finish(front.receipt.id);
    if (const auto it = queuedTexts_.find(front.text);
        it != queuedTexts_.end() && --it->second == 0)
        queuedTexts_.erase(it);
    queue_.pop_front();
    if (queue_.empty() && waited_ > 0) {
        Inform("All contacts that waited for the database are done: " +
               std::to_string(waitedWritten_) + " written.");
        waited_ = 0;
        waitedWritten_ = 0;
        reported_.clear();
    }
}

void TForm1::waitFor(const std::string& cause, const std::string& message) {
    cause_ = cause;
    waited_ = std::max<std::size_t>(waited_, queue_.size());
    Timer4.stop();
    Timer5.start();
    // One box per cause, not one per contact.
    if (reported_.insert(cause).second)
        ReportError(message +
                    ". The contact waits, with those received after it, and is "
                    "written as soon as the database can be written.");
}

void TForm1::Timer5Timer() {
    ++retryTicks_;
    if (heldPort_ == 0 && retryTicks_ % kListenRetryTicks == 0) tryListening();
    if (Pending.Unsaved() > 0) Pending.Flush();
    if (!dbProblem_.empty()) openDatabaseAgain();
    if (dbProblem_.empty() && !cause_.empty()) {
        cause_.clear();
        runNext();
    }
    showWarnings();
    if (heldPort_ != 0 && dbProblem_.empty() && cause_.empty() && Pending.Unsaved() == 0)
        Timer5.stop();
}

void TForm1::openDatabaseAgain() {
    // The contest shown now is no change of contest: the calculation log stays.
    started_ = false;
    try {
        OpenContestDatabase();
        dbProblem_.clear();
        traceOpened();
        if (!queue_.empty()) {
            cause_.clear();
            Timer4.start();
        }
        if (queue_.empty()) reported_.clear();
    } catch (const contest::DatabaseError& e) {
        dbProblem_ = e.what();
        ZConn.Disconnect();
        // A fault that has changed (the file put back, but locked now) is
        // told once too.
        if (reported_.insert(FaultOf(dbProblem_)).second)
            ReportError(dbProblem_ + ". Contacts received are kept until it can be written.");
    }
    started_ = true;
}

void TForm1::openPendingStore() {
    std::vector<Receipt> found;
    try {
        found = Pending.Open(ContestFile(kPendingFileName), heldPort_);
    } catch (const JournalHeldError& e) {
        terminate("Contest in use", e.what(), 1);
        return;
    }
    if (const std::string notice = Pending.Notice(); !notice.empty()) ReportError(notice);
    for (Receipt& r : found) {
        std::string record = RecordBoxText(ClassifyDatagram(r.bytes).text);
        ++queuedTexts_[record];
        queue_.push_back(Queued{std::move(r), std::move(record), true, {}});
    }
    if (!queue_.empty())
        trace(std::to_string(queue_.size()) + " contacts received before are not finished yet");
    if (const std::string problem = Pending.Problem(); !problem.empty()) ReportError(problem);
    if (Post)
        Receipts.Start(Pending, ContestFile("udp_log.txt"),
                       [this](std::vector<Receipt> receipts, std::string logError) {
                           Post([this, receipts, logError]() mutable {
                               Received(std::move(receipts), logError);
                           });
                       });
}

void TForm1::showWarnings() {
    // Contacts waiting for the database are counted on the status line; with
    // a fault in the way it names the fault and the first of them.
    Status.waiting = static_cast<int>(queue_.size());
    Status.waitingCause = !dbProblem_.empty() ? FaultOf(dbProblem_) : cause_;
    Status.waitingContacts.clear();
    if (!Status.waitingCause.empty())
        for (std::size_t i = 0; i < queue_.size() && i < kContactsNamed; ++i) {
            Queued& q = queue_[i];
            if (q.label.empty()) q.label = ContactLabel(q.text);
            Status.waitingContacts.push_back(q.label);
        }
    Status.alerts.clear();
    if (!dbProblem_.empty() && queue_.empty())
        Status.alerts.push_back("The contest database cannot be used (" + FaultOf(dbProblem_) +
                                ")");
    if (const std::string problem = Pending.Problem(); !problem.empty()) {
        const std::size_t unsaved = Pending.Unsaved();
        Status.alerts.push_back(problem + (unsaved == 0 ? ""
                                                        : "; " + std::to_string(unsaved) +
                                                              " contacts are kept in memory only"));
    }
    if (drops_ > 0)
        Status.alerts.push_back(std::to_string(drops_) +
                                " datagrams were dropped by the system before the bridge could "
                                "read them");
    ShowStatusLine();

    // The same in the lines that stand until the trouble is gone.
    std::vector<std::string> lines;
    if (heldPort_ == 0 && !listenProblem_.empty()) lines.push_back(listenProblem_);
    if (!Status.waitingCause.empty() && !queue_.empty()) lines.push_back(WaitingLine(Status));
    lines.insert(lines.end(), Status.alerts.begin(), Status.alerts.end());
    warnings_.clear();
    for (const std::string& l : lines) warnings_ += (warnings_.empty() ? "" : "\n") + l;
}

}  // namespace tarvex
