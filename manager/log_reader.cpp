#include "log_reader.h"

#include <sqlite3.h>
#include <exception>
#include <utility>

#include "text.h"
#include "text_file.h"

namespace morvel {

namespace {

// The rows stored after the last read, in the order of the whole log.
constexpr std::string_view kRowsAfterSql =
    "Select * from contlog where sql_rowId > :last order by sql_zDTime ";
constexpr std::string_view kLastRowIdSql = "select max(sql_rowId) from contlog";

void Run(contest::ContestConnection& conn, std::string_view sql) {
    contest::SqliteStatement statement = conn.Prepare(sql);
    statement.Step();
}

long long LastRowId(contest::ContestConnection& conn) {
    contest::SqliteStatement last = conn.Prepare(kLastRowIdSql);
    if (!last.Step() || last.ColumnType(0) == contest::SqliteStatement::ValueType::Null) return 0;
    return contest::StrToInt64(last.ColumnText(0));
}

// The whole log, its contest row, the rule of its re-works and its view.
void ReadWhole(contest::ContestConnection& conn, const LogReadRequest& request, LogRead& read) {
    {
        contest::SqliteStatement rows = conn.Prepare(contest::kLogListSql);
        read.rows = contest::ReadLogRows(rows);
    }
    try {
        read.contest = contest::ContestRowOf(conn);
    } catch (const contest::DatabaseError& e) {
        if (IsLockedByAnother(e)) throw;  // a contest row that is not there is no fault
    }
    const std::string stored = read.contest ? contest::Trim(read.contest->Contest) : "";
    read.rule =
        tarvex::ContestRule(tarvex::ContestBasis(stored.empty() ? request.contestName : stored),
                            read.contest ? contest::Trim(read.contest->CallSign) : std::string());
}

}  // namespace

bool IsLockedByAnother(const contest::DatabaseError& e) {
    const int primary = e.code() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

LogRead ReadLog(contest::DbAccess access, const LogReadRequest& request) {
    LogRead read;
    read.file = request.file;
    if (!contest::IsFile(request.file)) return read;
    access.conn.SetDatabase(request.file);
    try {
        contest::BeginOperation(access);
        // One transaction: the count and the rows are of the same moment.
        Run(access.conn, "begin");
        read.countText = contest::EntryCountOf(access.conn);
        if (!request.whole && read.countText == request.countText) {
            read.kind = LogRead::Kind::Unchanged;
        } else {
            read.lastRowId = LastRowId(access.conn);
            if (request.whole || read.lastRowId < request.lastRowId) {
                read.kind = LogRead::Kind::Whole;
                ReadWhole(access.conn, request, read);
            } else {
                read.kind = LogRead::Kind::Added;
                contest::SqliteStatement rows = access.conn.Prepare(kRowsAfterSql);
                rows.BindText(":last", std::to_string(request.lastRowId));
                read.rows = contest::ReadLogRows(rows);
            }
        }
        Run(access.conn, "commit");
        access.conn.Disconnect();
    } catch (const contest::DatabaseError& e) {
        access.conn.Disconnect();  // closing ends the transaction
        read = LogRead{};
        read.file = request.file;
        read.kind = IsLockedByAnother(e) ? LogRead::Kind::Locked : LogRead::Kind::Failed;
        read.error = e.what();
        return read;
    } catch (const std::exception& e) {
        access.conn.Disconnect();
        read = LogRead{};
        read.file = request.file;
        read.kind = LogRead::Kind::Failed;
        read.error = e.what();
        return read;
    }
    if (read.kind == LogRead::Kind::Whole) {
        // Built here, off the window: a long log takes a while.
        read.view = BuildLogView(read.rows, read.rule);
        read.rows.resize(static_cast<std::size_t>(read.view.contacts));
    }
    return read;
}

LogReader::LogReader(contest::Platform& platform, contest::SlotOwner slotOwner)
    : platform_(platform), slotOwner_(slotOwner) {
    conn_.SetBusyTimeout(kBusyTimeoutMs);
    conn_.AfterConnect = [this] {
        if (Connected) Connected(true);
    };
    conn_.AfterDisconnect = [this] {
        if (Connected) Connected(false);
    };
}

void LogReader::Read(LogReadRequest request, std::function<void(LogRead)> done) {
    worker_.Post([this, request = std::move(request), done = std::move(done)] {
        slotOpen_ = contest::SlotIsOpen(slotOwner_, platform_.LocalNow());
        done(ReadLog({conn_, platform_, slotOpen_}, request));
    });
}

void LogReader::ReadContestRow(std::filesystem::path file,
                               std::function<void(std::optional<contest::TContestInfo>)> done) {
    worker_.Post([this, file = std::move(file), done = std::move(done)] {
        std::optional<contest::TContestInfo> row;
        if (contest::IsFile(file)) {
            slotOpen_ = contest::SlotIsOpen(slotOwner_, platform_.LocalNow());
            conn_.SetDatabase(file);
            try {
                row = contest::ReadContestRow({conn_, platform_, slotOpen_});
            } catch (const std::exception&) {
                conn_.Disconnect();
            }
        }
        done(std::move(row));
    });
}

}  // namespace morvel
