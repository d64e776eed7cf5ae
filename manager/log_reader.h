// The manager's reads of the contest log, off the window's thread: each read
// is one pass of the connect-run-disconnect pattern on a connection of the
// reader's own, run on the reader's thread, and its outcome goes back to
// the window as a value. A lock held by another program is an outcome like
// any other, never a wait of the window.
// Works with: contest_db.h (the connection, the slot wait, the rows), the
// log view (log_view.h), the serial worker of common/, and the manager's
// window model, which asks for reads and shows their outcomes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contest_db.h"
#include "db_slot.h"
#include "log_reworks.h"
#include "log_view.h"
#include "platform.h"
#include "serial_worker.h"

namespace morvel {

// What the window knows of the log it shows, sent with each read.
struct LogReadRequest {
    std::filesystem::path file;  // the contest database
    bool whole = true;           // the whole log, else what came after lastRowId
    std::string countText;       // the entry count shown: unchanged, nothing more is read
    long long lastRowId = 0;     // the highest sql_rowId the view holds
    std::string contestName;     // the contest's name when its row does not tell it
};

struct LogRead {
    enum class Kind {
        NoFile,     // no file at the path: nothing was read
        Unchanged,  // the entry count is the one the view shows
        Whole,      // the whole log, its contest row and its view
        Added,      // the rows after lastRowId, in time order
        Locked,     // another program holds the file: try again later
        Failed,     // any other fault of the file or the engine
    };
    Kind kind = Kind::NoFile;
    std::filesystem::path file;
    std::string countText;    // the entry count read
    long long lastRowId = 0;  // the highest sql_rowId read
    std::vector<contest::LogRow> rows;
    // Whole only: the contest row (nothing when it cannot be read), the rule
    // its re-works are judged by, and the view built from the rows (the
    // rows then cut to the contacts it shows).
    std::optional<contest::TContestInfo> contest;
    tarvex::ContestRule rule;
    LogView view;
    std::string error;  // Locked and Failed: the engine's text
};

// Whether a fault of the engine is another program holding the file
// (SQLite's busy or locked), which passes by itself.
bool IsLockedByAnother(const contest::DatabaseError& e);

// One read, as the reader's thread runs it: the slot wait, the entry count
// and, when it changed or the whole log is asked for, the rows, all read
// inside one transaction so that the count and the rows agree.
LogRead ReadLog(contest::DbAccess access, const LogReadRequest& request);

class LogReader {
public:
    // The reader waits this long for another program's lock before the
    // read gives up; the window asks again at its next tick.
    static constexpr int kBusyTimeoutMs = 1000;

    LogReader(contest::Platform& platform, contest::SlotOwner slotOwner);

    // From now on reads run on the reader's own thread; before, at once.
    void Start() { worker_.Start(); }
    // Ends the thread once the read under way is done.
    void Stop() { worker_.Stop(); }

    // Runs the read and hands its outcome to done, on the reader's thread.
    void Read(LogReadRequest request, std::function<void(LogRead)> done);
    // Reads the file's contest row and hands it to done, on the reader's
    // thread: nothing when it cannot be read.
    void ReadContestRow(std::filesystem::path file,
                        std::function<void(std::optional<contest::TContestInfo>)> done);

    // Whether the reader's connection is open, at each change.
    std::function<void(bool open)> Connected;

private:
    contest::Platform& platform_;
    contest::SlotOwner slotOwner_;
    contest::ContestConnection conn_;
    bool slotOpen_ = true;          // the reader's own view of the slot, taken per read
    contest::SerialWorker worker_;  // last: it ends before what its tasks use
};

}  // namespace morvel
