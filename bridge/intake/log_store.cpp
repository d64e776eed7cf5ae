#include "log_store.h"

#include <charconv>

#include "log_writer.h"
#include "sqlite_db.h"
#include "text.h"

namespace tarvex {

namespace {

// How long a statement waits for another program's lock before the batch is
// rolled back and tried again a second later. The worker may wait: no
// window waits on it.
constexpr int kWorkerBusyTimeoutMs = 250;

void Run(contest::ContestConnection& conn, std::string_view sql) {
    contest::SqliteStatement statement = conn.Prepare(sql);
    statement.Step();
}

long long StoredPoints(const std::string& text) {
    long long value = 0;
    const std::string t = contest::Trim(text);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() ? value : 0;
}

}  // namespace

LogStore::LogStore(contest::Platform& platform) : platform_(platform) {
    conn_.SetBusyTimeout(kWorkerBusyTimeoutMs);
}

contest::DbAccess LogStore::access() {
    slotOpen_ = contest::SlotIsOpen(contest::SlotOwner::Bridge, platform_.LocalNow());
    return {conn_, platform_, slotOpen_};
}

void LogStore::begin() {
    contest::DbAccess a = access();
    contest::WaitForDbSlot(a.platform, a.slotOpen);
    conn_.Reconnect();
}

LogStore::Opened LogStore::Open(const std::filesystem::path& database) {
    open_ = false;
    conn_.SetDatabase(database);
    contest::CheckContestDatabase(access());
    Opened opened;
    try {
        begin();
        conn_.Connect();
        // Older files and files made elsewhere get the history index once; a
        // file that cannot take it now (read only) is logged into all the same.
        try {
            Run(conn_, contest::kCallTimeIndexSql);
        } catch (const contest::DatabaseError&) {
        }
        if (!station_.empty()) {
            fileTag_ = network::CreateStationTables(conn_);
            network::ClaimUnsharedRows(conn_, station_, fileTag_);
        }
        opened.contest = contest::ContestRowOf(conn_);
        long long total = 0;
        {
            contest::SqliteStatement points = conn_.Prepare("select sql_Points from contLog");
            while (points.Step()) total += StoredPoints(points.ColumnText(0));
        }
        opened.total = total;
        conn_.Disconnect();
    } catch (...) {
        conn_.Disconnect();
        throw;
    }
    opened.entries = contest::CountLogEntries(access());
    contest_ = opened.contest;
    total_ = opened.total;
    open_ = true;
    return opened;
}

void LogStore::Close() {
    conn_.Disconnect();
    open_ = false;
}

void LogStore::beginWrite() {
    begin();
    Run(conn_, "begin immediate");
    // Another program may have put another contest's file in its place.
    const contest::TContestInfo found = contest::ContestRowOf(conn_);
    if (!contest::SameContest(found, contest_))
        throw contest::WrongContestError("The contest database \"" +
                                         contest::TextOfPath(conn_.Database()) +
                                         "\" now holds the contest " + contest::ContestText(found) +
                                         ", not " + contest::ContestText(contest_));
}

std::vector<ContactOutcome> LogStore::Write(const std::vector<Entry>& entries,
                                            const ContestContext& contest, TStationState& station) {
    std::vector<ContactOutcome> outcomes;
    outcomes.reserve(entries.size());
    TStationState st = station;
    long long total = total_;
    std::string lastInsert;
    const contest::TDateTime localNow = platform_.LocalNow();
    const contest::TDateTime utcNow = platform_.UtcNow();
    try {
        beginWrite();
        contest::SqliteStatement history = conn_.Prepare(contest::kHistorySql);
        contest::SqliteStatement lastId = conn_.Prepare("select last_insert_rowid()");
        for (const Entry& entry : entries) {
            ContactOutcome& o = outcomes.emplace_back();
            o.source = entry.source;
            o.record = entry.record;
            const bool parsed = ParseContact(o, st, localNow, utcNow);
            o.station = st;
            if (!parsed) continue;
            history.Reset();
            history.BindText(":call", o.qso.callSign);
            o.history = contest::ReadLogRows(history, contest::UnreadableTime::Empty);
            o.historyRead = true;
            JudgeContact(o, contest, st, o.history);
            if (o.kind != ContactOutcome::Kind::Logged) continue;
            ContactInsert insert = InsertOf(o);
            insert.values.emplace_back(kContactTimeParameter, o.timeText);
            Run(conn_, "savepoint contact");
            try {
                contest::SqliteStatement statement = conn_.Prepare(insert.boundText);
                for (const auto& [name, value] : insert.values) statement.BindText(name, value);
                statement.Step();
                Run(conn_, "release contact");
            } catch (const contest::DatabaseError& e) {
                if (!e.refusesTheRow()) throw;
                Run(conn_, "rollback to contact");
                Run(conn_, "release contact");
                RefuseContact(o, e.what());
                continue;
            }
            lastId.Reset();
            lastId.Step();
            o.entry = lastId.ColumnText(0);
            if (!station_.empty()) network::NoteOwnRow(conn_, station_, fileTag_, o.entry);
            total += o.qso.ContactPoints;
            o.contestTotal = total;
            lastInsert = insert.text;
        }
        history.Finalize();
        lastId.Finalize();
        Run(conn_, "commit");
    } catch (...) {
        conn_.Disconnect();  // an open transaction is rolled back
        throw;
    }
    conn_.Disconnect();
    // The commit is final only once the folder no longer lists the rollback
    // journal: synced before any contact is marked finished.
    synced_ = contest::SyncFolder(conn_.Database().parent_path());
    ++folderSyncs_;
    station = st;
    total_ = total;
    if (!lastInsert.empty()) lastInsert_ = lastInsert;
    return outcomes;
}

std::vector<contest::LogRow> LogStore::History(const std::string& callSign) {
    return contest::ReadHistoryRows(access(), callSign);
}

std::vector<contest::LogRow> LogStore::AllRows() {
    return contest::ReadLogRows(access());
}

std::string LogStore::Entries() {
    return contest::CountLogEntries(access());
}

}  // namespace tarvex
