// The one road of a contact, from the datagram to its row. Both shells feed
// it the same way, from their receiver threads, with the raw datagram and
// its sender: it sorts the datagram, journals a contact before anything else
// (on the receiving side, one disk sync for all that arrived together),
// keeps arrival order, runs the pipeline and the database work on its
// worker, retries what can pass later, and says what became of each
// contact. Contacts typed into the record box and recovered from WSJT-X's
// own log take the same road (without the journal).
// WSJT-X's Heartbeat, Status, Decode and Close messages go to the decode
// desk, which judges the stations heard on a thread of its own, so that no
// number of decodes stands before a contact; the heard list is an event
// like the others. Echoes and highlights go out through the sockets' send
// side from the intake's own threads, never through the window.
// Works with: PendingStore and ReceiptWriter (the journal), LogStore (the
// database), the contact pipeline, DecodeDesk (the stations heard), the
// shell's sockets (IntakeSockets), and a window that shows the events it
// posts; nothing here waits on the window's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bridge_status.h"
#include "contact_outcome.h"
#include "contact_pipeline.h"
#include "decode_desk.h"
#include "log_recovery.h"
#include "log_store.h"
#include "pending_store.h"
#include "platform.h"
#include "receipt_writer.h"
#include "serial_worker.h"

namespace tarvex {

// What stands in the way of logging, as the window shows it.
struct IntakeState {
    std::size_t waiting = 0;  // contacts not yet finished
    std::string cause;        // why they wait (a fault of the database or the disk); empty
                              // while they flow
    std::vector<std::string> firstWaiting;  // "VK3ABC 0412" of the first few, with a cause
    std::string databaseProblem;            // the contest database cannot be used: why
    std::string journalProblem;             // receipts not on disk: why
    std::size_t unsaved = 0;                // receipts kept in memory only
    // Contacts waiting that no journal keeps (receipts in memory only, and
    // records typed or recovered): lost if the bridge ends now.
    std::size_t memoryOnly = 0;
    std::string journalFile;    // where the journal keeps the others
    bool databaseOpen = false;  // the last use of the database went through

    // Something is to be tried again: contacts, the database, receipts.
    bool TryAgain() const { return waiting > 0 || !databaseProblem.empty() || unsaved > 0; }
};

// The events of the intake; each runs on the window's thread (through the
// post function), in the order they happened.
struct IntakeEvents {
    std::function<void(const ContactOutcome&)> contact;
    // The contacts of one written batch, in order, in one task (in place of
    // `contact` for each when set): a window draws only the last.
    std::function<void(const std::vector<ContactOutcome>&)> contacts;
    std::function<void(const IntakeState&)> state;
    // The contest database was opened: its contest row, entries and total.
    std::function<void(const LogStore::Opened&)> opened;
    // A fault that needs the operator's hand, told once per cause.
    std::function<void(const std::string&)> fault;
    // News that needs no hand (all waiting contacts written, a log file
    // that could not be written).
    std::function<void(const std::string&)> notice;
    // A datagram that is neither a contact nor WSJT-X's: its port, what it is not.
    std::function<void(std::uint16_t, const std::string&)> stray;
    std::function<void()> contactArrived;  // the data light
    std::function<void(const std::string&)> trace;
    // The list of contacts not logged, newest first, whenever it changes
    // (at the open, the last run's list below this run's).
    std::function<void(const std::vector<std::string>&)> notLoggedList;
    // The contest's journal is held by another bridge: this one must end.
    std::function<void(const std::string&)> held;
    // The contest's journal is this bridge's: datagrams are taken from now on.
    std::function<void()> taken;
    // HighlightCallsign datagrams sent, in order (told only when asked for
    // by TellHighlights).
    std::function<void(const std::vector<HighlightSend>&)> highlight;
    // The stations heard changed: the list as it stands, best first.
    std::function<void(const std::vector<HeardRow>&)> heard;
    // A contact of another computer of the station was written (or found
    // written already, or refused by the database).
    std::function<void(const ContactOutcome&)> remote;
};

// The send side of the shell's sockets; each may be called from any thread
// and throws the reason a datagram cannot be sent.
struct IntakeSockets {
    // To a WSJT-X instance, from the listening port.
    std::function<void(const std::string& address, std::uint16_t port, std::string_view bytes)>
        sendTo;
    // To 127.0.0.1 at the port (the echo).
    std::function<void(std::uint16_t port, std::string_view bytes)> sendEcho;
};

class Intake {
public:
    using Post = std::function<void(std::function<void()>)>;

    explicit Intake(contest::Platform& platform);
    ~Intake();
    Intake(const Intake&) = delete;
    Intake& operator=(const Intake&) = delete;

    // Where events go: post runs a task on the window's thread (by default
    // at once, on whichever thread the event arises).
    void SetEvents(IntakeEvents events, Post post = {});
    // Where echoes and highlights go; set before StartThreads.
    void SetSockets(IntakeSockets sockets) { sockets_ = std::move(sockets); }
    // The port echoes go to; 0: no echo. Any thread.
    void SetEchoPort(std::uint16_t port) { echoPort_ = port; }
    // Each highlight sent is told (the highlight event). Any thread.
    void TellHighlights(bool on) { tellHighlights_ = on; }

    // The worker and the journal run on threads of their own from now on;
    // without this everything runs on the calling thread (tests).
    void StartThreads();
    // Ends the threads: what was received is journaled, what waits stays in
    // the journal for the next start. Then every highlight set in WSJT-X is
    // taken back (sent on the calling thread).
    void Stop();

    // Opens the journal in the folder and the contest database, then writes
    // what the journal still holds. A database that cannot be used is told
    // (fault) and tried again by Retry; contacts wait meanwhile.
    // station: the station values saved from the last run; port: where the
    // bridge listens, named to a second bridge that finds the journal held.
    void Open(const std::filesystem::path& database, const std::filesystem::path& folder,
              const ContestContext& contest, const TStationState& station, std::uint16_t port = 0);
    void SetContest(const ContestContext& contest);
    // Where the journal goes when the contest folder takes no file (a
    // write-protected stick, a folder under Program Files): named after the
    // contest there, and replayed into it by the next Open that finds the
    // contest folder writable. Before Open.
    void SetSpareFolder(std::filesystem::path folder) { spareFolder_ = std::move(folder); }
    // The journal's file for the contest's database in the spare folder.
    static std::filesystem::path SpareJournal(const std::filesystem::path& spareFolder,
                                              const std::filesystem::path& database);

    // A datagram as the socket gave it. Any thread; never waits for the
    // database, and for the disk only without threads.
    // senderAddress: the sender's address as the socket names it
    // ("127.0.0.1", "::1"); empty counts as 127.0.0.1.
    void Receive(std::string bytes, std::uint16_t senderPort, std::string senderAddress = {});
    // A record typed into the record box.
    void SubmitTyped(std::string record);
    // Tries again what waits: the journal, the database, the contacts.
    void Retry();
    // Every second: the journal is checked (reopened, re-made when its file
    // went) and what it has to tell is told.
    void Tick();

    // A new calculation log: the contest's "calc_log.txt" is kept under a
    // dated name ("calc_log-20261218-063000.old", which no archive pattern
    // takes) and the next contact starts a new one. After the contacts
    // already taken; a failure is told as a notice.
    void SetAsideCalcLog();
    // The list of contacts not logged is the worker's: each refused contact
    // is one entry (a copy received twice is not listed again), kept in the
    // contest folder for the next start ("Tarvex.notlogged", a name no
    // archive pattern takes). This empties it.
    void ClearNotLogged();
    // Keeps the bridge's status file in the contest folder, which the
    // manager reads: written when its news changes and every few seconds,
    // off the window's thread. A bridge refused the journal writes none: the
    // file is the running bridge's.
    void KeepStatus(contest::BridgeStatus status);
    // Highlighting in WSJT-X on or off (off takes back every highlight set).
    void SetHighlighting(bool on);

    // The stored contacts of a call, for the history box.
    void Lookup(std::string callSign,
                std::function<void(std::vector<contest::LogRow>, std::string error)> done);
    // What WSJT-X's log file holds for the range against the contest's log.
    void PlanRecovery(std::filesystem::path file, RecoveryRange range,
                      std::function<void(RecoveryPlan, std::string error)> done);
    // Writes the contacts of the plan in time order through the pipeline;
    // done gets the summary.
    void Recover(RecoveryPlan plan, std::function<void(std::string summary)> done);

    // ---- Several computers (intake_network.cpp) ----
    // This computer's station name, before Open: every row written here gets
    // its origin and waits in the outbox until MarkSent. ownRowsWritten runs
    // on the worker after rows of this computer were committed; stopLink runs
    // first in Stop (the link asks the worker, so it ends before it).
    void ShareAs(std::string station, std::function<void()> ownRowsWritten,
                 std::function<void()> stopLink = {});
    // Other stations' contacts in stream order, and the stream position
    // after them: written as stored, each once, on the same worker as every
    // contact; kept and tried again while the database cannot be written.
    void ReceiveRemote(std::vector<network::ContactMessage> messages, std::uint64_t position);
    // done runs on the worker: the oldest rows of the outbox and how many wait
    // in all (-1 when the database cannot be read now).
    void ReadOutbox(std::size_t limit,
                    std::function<void(std::vector<network::ContactMessage>, long long)> done);
    void MarkSent(std::vector<std::string> originIds);
    // done runs on the worker: the stream position read into the file, or
    // nothing while the database is not open.
    void ReadStreamPosition(std::function<void(std::optional<std::uint64_t>)> done);

    // The receipts' disk syncs and the commits' folder syncs (benchmarks).
    std::uint64_t JournalSyncs() const { return journal_.Syncs(); }

    PendingStore& Journal() { return journal_; }

private:
    struct Waiting {
        std::uint64_t receipt = 0;  // 0: not journaled
        ContactSource source = ContactSource::Received;
        std::string record;
        std::string label;  // "VK3ABC 0412", worked out when first shown
    };

    // On the worker.
    // Opens the contest folder's journal, or the spare one when the folder
    // takes no file; replays a spare journal left by an earlier run.
    std::vector<Receipt> openJournal(std::uint16_t port);
    void replaySpare(const std::filesystem::path& spare, std::uint16_t port,
                     std::vector<Receipt>& left);
    void received(std::vector<Receipt> receipts, const std::string& logError);
    void openDatabase();
    void writeWaiting();
    void noteFault(const std::string& cause, const std::string& message);
    void finished(std::vector<ContactOutcome> outcomes, std::size_t count);
    void publishState();
    // Writes "calc_log.txt" and "sqlwr.txt"; gives what to tell of a failure.
    std::vector<std::string> writeLogs(const std::vector<ContactOutcome>& outcomes);
    // The logs, then each outcome to the window, then the decodes' news.
    void report(const std::vector<ContactOutcome>& outcomes);
    void enqueueReceipt(const Receipt& receipt);
    void enqueue(Waiting waiting);
    void journalNews();  // the journal's notices, told once
    void popFront();
    void contactsWritten(const std::vector<ContactOutcome>& outcomes);
    // Every outcome goes to the window through here; one not logged is
    // listed first.
    void tellOutcome(ContactOutcome outcome);
    void listIfNotLogged(const ContactOutcome& outcome);
    void listNotLogged(std::vector<std::string> entries);
    // The whole log to the decode desk; false when it cannot be read now.
    bool giveLog();
    void sendHighlights(const std::vector<HighlightSend>& sends);
    void echo(std::string_view bytes);
    void writeRemoteWaiting();

    // To the window.
    void tell(std::function<void()> task);
    void trace(const std::string& text);

    contest::Platform& platform_;
    IntakeEvents events_;
    Post post_;
    SerialWorker worker_;
    PendingStore journal_;
    ReceiptWriter receipts_;
    bool threads_ = false;
    std::atomic<bool> stopping_ = false;  // no receiver starts once Stop has begun
    std::filesystem::path spareFolder_;

    // Worker state.
    LogStore store_;
    std::filesystem::path database_, folder_;
    ContestContext contest_;
    TStationState station_;
    std::deque<Waiting> queue_;
    std::unordered_map<std::string, int> queuedTexts_;  // records in queue_, with their count
    std::string cause_;                                 // why the first in line waits
    std::string databaseProblem_;                       // the store cannot be opened: why
    std::set<std::string> told_;                        // causes told since all were last written
    std::size_t waited_ = 0;                            // most waiting since all were last written
    std::size_t waitedWritten_ = 0;                     // of those, written
    bool held_ = false;  // another bridge holds the journal: nothing is done
    bool sqlwrTold_ = false;
    bool calcLogTold_ = false;
    std::vector<std::string> notLogged_;  // the list of contacts not logged, newest first
    // Receipts of rows committed whose folder sync failed: finished once a
    // later commit's sync goes through (a restart meanwhile finds the rows).
    std::vector<std::uint64_t> unsynced_;
    bool unsyncedTold_ = false;
    // The log's entry count the decode desk's copy was read at (or brought
    // to by the bridge's own writes); another count at a tick means
    // another program wrote, and the desk gets the log again.
    std::string deskEntries_;

    // Other stations' contacts not yet written, with their stream positions.
    std::deque<std::pair<std::vector<network::ContactMessage>, std::uint64_t>> remoteWaiting_;
    std::function<void()> ownRowsWritten_;
    std::function<void()> stopLink_;  // the caller's thread

    IntakeSockets sockets_;
    std::atomic<std::uint16_t> echoPort_{0};
    std::atomic<bool> tellHighlights_{false};
    DecodeDesk desk_;  // last: its thread ends first
};

}  // namespace tarvex
