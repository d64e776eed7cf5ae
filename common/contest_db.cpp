#include "contest_db.h"

#include <array>

#include "date_time.h"
#include "text.h"

namespace contest {

// ---- ContestConnection ----

ContestConnection::ContestConnection(std::filesystem::path database)
    : database_(std::move(database)) {}

ContestConnection::~ContestConnection() = default;

void ContestConnection::SetDatabase(std::filesystem::path database) {
    if (database == database_) return;
    Disconnect();
    database_ = std::move(database);
}

void ContestConnection::open(OpenMode mode) {
    db_.Open(database_, mode, busyTimeoutMs_);
    if (AfterConnect) AfterConnect();
}

void ContestConnection::Connect() {
    if (!Connected()) open(OpenMode::Existing);
}

void ContestConnection::ConnectCreating() {
    if (!Connected()) open(OpenMode::CreateIfMissing);
}

void ContestConnection::Disconnect() {
    if (!Connected()) return;
    db_.Close();
    if (AfterDisconnect) AfterDisconnect();
}

void ContestConnection::Reconnect() {
    if (!Connected()) return;
    Disconnect();
    Connect();
}

SqliteStatement ContestConnection::Prepare(std::string_view sql) {
    Connect();
    return SqliteStatement(db_, sql);
}

// ---- The slot wait and the pattern ----

void WaitForDbSlot(Platform& platform, const bool& slotOpen) {
    constexpr int kMaxSleeps = 6;
    int sleeps = 0;
    do {
        platform.SleepOneMs();
        ++sleeps;
    } while (!slotOpen && sleeps < kMaxSleeps);
}

namespace {

// The first two steps of every operation; the statement then connects when
// needed, and the operation disconnects when it has read what it needs. A
// failure leaves the connection as it was for the auto-close to shut.
void BeginOperation(DbAccess access) {
    WaitForDbSlot(access.platform, access.slotOpen);
    access.conn.Reconnect();
}

void ExecuteOne(DbAccess access, std::string_view sql) {
    BeginOperation(access);
    {
        SqliteStatement statement = access.conn.Prepare(sql);
        statement.Step();
    }
    access.conn.Disconnect();
}

// The seq values of every row in the table's order, joined by ",".
std::string JoinSequenceValues(SqliteStatement& rows) {
    std::string joined;
    bool first = true;
    while (rows.Step()) {
        if (!first) joined += ",";
        joined += rows.ColumnText(0);
        first = false;
    }
    return joined;
}

// Runs a statement that returns no rows on the open connection.
void Run(ContestConnection& conn, std::string_view sql) {
    SqliteStatement statement = conn.Prepare(sql);
    statement.Step();
}

// One line for the last row of the contest table, trimmed; empty without rows.
std::string ContestRowToText(SqliteStatement& rows) {
    std::string line;
    while (rows.Step()) {
        line = Trim(rows.ColumnText("cont_Pellixver")) + ",";
        line += Trim(rows.ColumnText("cont_Contest")) + ",";
        for (const char* column :
             {"cont_Date", "cont_CallSign", "cont_Category", "cont_Mode", "cont_ActvLctr"})
            line += rows.ColumnText(column) + ",";
    }
    return Trim(line);
}

// The contLog column of each LogRow field.
struct LogColumn {
    const char* name;
    std::string LogRow::*field;
};
constexpr LogColumn kLogColumns[] = {
    {"sql_homeSign", &LogRow::homeSign}, {"sql_callSign", &LogRow::callSign},
    {"sql_Freq", &LogRow::Freq},         {"sql_Mode", &LogRow::Mode},
    {"sql_Band", &LogRow::Band},         {"sql_iBand", &LogRow::iBand},
    {"sql_Heading", &LogRow::Heading},   {"sql_Points", &LogRow::Points},
    {"sql_WLctr", &LogRow::WLctr},       {"sql_ALctr", &LogRow::ALctr},
    {"sql_rptSent", &LogRow::rptSent},   {"sql_nmbSent", &LogRow::nmbSent},
    {"sql_rptRcvd", &LogRow::rptRcvd},   {"sql_nmbRcvd", &LogRow::nmbRcvd},
};

// The index of a column that older or hand-made tables may lack; -1 then.
int OptionalColumnIndex(const SqliteStatement& rows, std::string_view name) {
    for (int i = 0; i < rows.ColumnCount(); ++i)
        if (LowerCase(rows.ColumnName(i)) == LowerCase(name)) return i;
    return -1;
}

}  // namespace

std::string LogTimeText(const SqliteStatement& rows, int column) {
    using Type = SqliteStatement::ValueType;
    const Type type = rows.ColumnType(column);
    if (type == Type::Null) return {};
    if (type == Type::Integer || type == Type::Float)
        return FormatIsoDateTime(rows.ColumnDouble(column));

    const std::string stored = rows.ColumnText(column);
    std::string s = Trim(stored);
    if (s.empty()) return {};
    if (s.size() > 10 && s[10] == 'T') s[10] = ' ';
    if (s.size() > 20 && s[19] == '.' && s.find_first_not_of("0123456789", 20) == std::string::npos)
        s.resize(19);
    try {
        return FormatIsoDateTime(ParseIsoDateTime(s));
    } catch (const ConversionError&) {
        throw ConversionError("'" + stored + "' is not a valid date and time");
    }
}

std::vector<LogRow> ReadLogRows(SqliteStatement& rows) {
    return ReadLogRows(rows, UnreadableTime::Throw);
}

std::vector<LogRow> ReadLogRows(SqliteStatement& rows, UnreadableTime unreadable) {
    std::array<int, std::size(kLogColumns)> index{};
    for (std::size_t c = 0; c < index.size(); ++c) index[c] = rows.ColumnIndex(kLogColumns[c].name);
    const int timeIndex = rows.ColumnIndex("sql_zDTime");
    const int pcModeIndex = OptionalColumnIndex(rows, "sql_pcMode");
    // A table made elsewhere may lack the entry number; its rows still read.
    const int rowIdIndex = OptionalColumnIndex(rows, "sql_rowId");

    std::vector<LogRow> result;
    while (rows.Step()) {
        LogRow& row = result.emplace_back();
        for (std::size_t c = 0; c < index.size(); ++c)
            row.*kLogColumns[c].field = Trim(rows.ColumnText(index[c]));
        if (pcModeIndex >= 0) row.pcMode = Trim(rows.ColumnText(pcModeIndex));
        if (rowIdIndex >= 0) row.rowId = rows.ColumnText(rowIdIndex);
        if (unreadable == UnreadableTime::Throw) {
            row.timeText = LogTimeText(rows, timeIndex);
            continue;
        }
        try {
            row.timeText = LogTimeText(rows, timeIndex);
        } catch (const ConversionError&) {
            row.timeText.clear();
        }
    }
    return result;
}

bool SameContact(const LogRow& row, const ContactKey& contact) {
    return row.callSign == contact.callSign && row.Freq == Trim(contact.Freq) &&
           row.iBand == contact.iBand && row.WLctr == contact.WLctr &&
           row.timeText == contact.timeText;
}

// ---- Operations ----

std::string CountLogEntries(DbAccess access) {
    BeginOperation(access);
    std::string joined;
    {
        SqliteStatement rows = access.conn.Prepare(kCountLogEntriesSql);
        joined = JoinSequenceValues(rows);
    }
    access.conn.Disconnect();
    return ExtractField(joined, ',', 2);
}

int EntryCountNumber(std::string_view countText) {
    return countText.empty() ? 0 : StrToInt(countText);
}

namespace {

// The contest row read on the open connection.
}  // namespace

TContestInfo ContestRowOf(ContestConnection& conn) {
    SqliteStatement rows = conn.Prepare(kReadContestRowSql);
    const std::string line = ContestRowToText(rows);
    // A value holding "," shifts the fields after it: the line is read back
    // by field position.
    return TContestInfo{ExtractField(line, ',', 1), ExtractField(line, ',', 2),
                        ExtractField(line, ',', 3), ExtractField(line, ',', 4),
                        ExtractField(line, ',', 5), ExtractField(line, ',', 6),
                        ExtractField(line, ',', 7)};
}

TContestInfo ReadContestRow(DbAccess access) {
    BeginOperation(access);
    const TContestInfo info = ContestRowOf(access.conn);
    access.conn.Disconnect();
    return info;
}

bool SameContest(const TContestInfo& a, const TContestInfo& b) {
    return a.Contest == b.Contest && a.Date == b.Date && a.CallSign == b.CallSign;
}

std::string ContestText(const TContestInfo& info) {
    return "\"" + info.Contest + "\" of " + info.CallSign + ", " + info.Date;
}

void CheckContestDatabase(DbAccess access) {
    const std::string file = "The contest database \"" + access.conn.Database().string() + "\" ";
    WaitForDbSlot(access.platform, access.slotOpen);
    access.conn.Disconnect();  // a fresh open sees the file as it is now
    std::string step = "cannot be opened";
    try {
        access.conn.Connect();
        step = "cannot be read";
        bool contest = false, log = false;
        {
            SqliteStatement tables =
                access.conn.Prepare("select name from sqlite_master where type = 'table'");
            while (tables.Step()) {
                const std::string name = LowerCase(tables.ColumnText(0));
                contest = contest || name == "contest";
                log = log || name == "contlog";
            }
        }
        if (!contest || !log)
            throw DatabaseError(file + "is not a contest database: it has no table " +
                                (contest ? "contLog" : "Contest"));
        step = "cannot be written";
        Run(access.conn, "begin immediate");
        Run(access.conn, "insert into contLog (sql_A) values (NULL)");
        Run(access.conn, "rollback");
    } catch (const DatabaseError& e) {
        access.conn.Disconnect();  // a transaction left open is rolled back
        if (StartsWith(e.what(), file)) throw;
        throw DatabaseError(file + step + ": " + e.what(), e.code());
    }
    access.conn.Disconnect();
}

TContestInfo ContestInfoFromSetup(std::string_view contestName, std::string_view startDate,
                                  std::string_view callSign, std::string_view category,
                                  std::string_view mode, std::string_view locator) {
    return TContestInfo{
        "Morvel",       Trim(contestName), std::string(startDate), std::string(callSign),
        Trim(category), Trim(mode),        std::string(locator)};
}

std::vector<LogRow> ReadHistoryRows(DbAccess access, std::string_view callSign) {
    BeginOperation(access);
    std::vector<LogRow> result;
    {
        SqliteStatement rows = access.conn.Prepare(kHistorySql);
        rows.BindText(":call", callSign);
        result = ReadLogRows(rows);
    }
    access.conn.Disconnect();
    return result;
}

std::vector<LogRow> ReadLogRows(DbAccess access) {
    BeginOperation(access);
    std::vector<LogRow> result;
    {
        SqliteStatement rows = access.conn.Prepare(kLogListSql);
        result = ReadLogRows(rows);
    }
    access.conn.Disconnect();
    return result;
}

void MakeContestDatabase(DbAccess access, const TContestInfo& info) {
    access.conn.ConnectCreating();  // the one place where a missing file is made
    CreateContestTable(access);
    CreateLogTable(access);
    CreateLogIndexes(access);
    ExecuteOne(access, kCallTimeIndexSql);
    InsertContestRow(access, info);
}

void CreateContestTable(DbAccess access) {
    ExecuteOne(access, kCreateContestTableSql);
}

void CreateLogTable(DbAccess access) {
    ExecuteOne(access, kCreateLogTableSql);
}

void CreateLogIndexes(DbAccess access) {
    BeginOperation(access);
    for (std::string_view sql : kCreateLogIndexSql) {
        SqliteStatement statement = access.conn.Prepare(sql);
        statement.Step();
    }
    access.conn.Disconnect();
}

namespace {
std::array<const std::string*, 7> ContestValues(const TContestInfo& info) {
    return {&info.Pellixver, &info.Contest, &info.Date,    &info.CallSign,
            &info.Category,  &info.Mode,    &info.ActvLctr};
}
}  // namespace

void InsertContestRow(DbAccess access, const TContestInfo& info) {
    BeginOperation(access);
    {
        SqliteStatement statement =
            access.conn.Prepare(std::string(kInsertContestRowHead) + "values (?,?,?,?,?,?,?)");
        int n = 1;
        for (const std::string* value : ContestValues(info)) statement.BindText(n++, *value);
        statement.Step();
    }
    access.conn.Disconnect();
}

std::string InsertContestRowText(const TContestInfo& info) {
    std::string sql = std::string(kInsertContestRowHead) + "values (";
    bool first = true;
    for (const std::string* value : ContestValues(info)) {
        if (!first) sql += ",";
        sql += QuoteSqlLiteral(*value);
        first = false;
    }
    return sql + ")";
}

std::string QuoteSqlLiteral(std::string_view value) {
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

bool InsertLogRow(DbAccess access, std::string_view statementText, const TextBindings& bindings,
                  const TContestInfo& expected, const ContactKey* unlessStored) {
    BeginOperation(access);
    bool inserted = false;
    try {
        Run(access.conn, "begin immediate");
        const TContestInfo found = ContestRowOf(access.conn);
        if (!SameContest(found, expected))
            throw WrongContestError("The contest database \"" + access.conn.Database().string() +
                                    "\" now holds the contest " + ContestText(found) + ", not " +
                                    ContestText(expected));
        bool stored = false;
        if (unlessStored) {
            SqliteStatement rows = access.conn.Prepare(kHistorySql);
            rows.BindText(":call", unlessStored->callSign);
            for (const LogRow& row : ReadLogRows(rows))
                stored = stored || SameContact(row, *unlessStored);
        }
        if (!stored) {
            SqliteStatement statement = access.conn.Prepare(statementText);
            for (const auto& [name, value] : bindings) statement.BindText(name, value);
            statement.Step();
            inserted = true;
        }
        Run(access.conn, inserted ? "commit" : "rollback");
    } catch (...) {
        access.conn.Disconnect();  // rolls back what the transaction had done
        throw;
    }
    access.conn.Disconnect();
    return inserted;
}

void ExecuteInsert(DbAccess access, std::string_view statementText, const TextBindings& bindings) {
    BeginOperation(access);
    {
        SqliteStatement statement = access.conn.Prepare(statementText);
        for (const auto& [name, value] : bindings) statement.BindText(name, value);
        statement.Step();
    }
    access.conn.Disconnect();
}

}  // namespace contest
