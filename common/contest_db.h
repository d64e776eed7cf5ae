// The shared contest database: the connection each program holds, the slot
// wait, and the operations both programs run on the file.
// Works with: sqlite_db.h, platform.h, and the window logic's database light.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "log_row.h"
#include "platform.h"
#include "sqlite_db.h"

namespace contest {

// ---- Statement texts ----

inline constexpr std::string_view kCreateContestTableSql =
    "CREATE TABLE if not exists \"Contest\"( cont_RowId INTEGER PRIMARY KEY AUTOINCREMENT,"
    " cont_Pellixver TEXT, cont_Contest TEXT, cont_Date TEXT, cont_CallSign TEXT, "
    "cont_Category TEXT, cont_Mode TEXT, cont_PortStn INTEGER, cont_MultiOp INTEGER, "
    " cont_Exchange INTEGER, cont_ActvLctr TEXT, cont_ActvShire TEXT, cont_vk6QTH INTEGER, "
    "cont_QRP INTEGER, cont_Divsn INTEGER, cont_dbType TEXT, cont_Config BLOB, "
    " cont_Notes BLOB, cont_iniFile BLOB, cont_Locators TEXT, cont_Shires TEXT, "
    "cont_OpName TEXT, cont_Addrs1 TEXT, cont_Addrs2 TEXT, cont_Addrs3 TEXT, "
    " cont_Addrs4 TEXT, cont_eMail TEXT, cont_Location TEXT, cont_Club TEXT, "
    "cont_NumCont INTEGER, cont_ClmdScore INTEGER, cont_Operators TEXT, cont_SoapBox BLOB )";

inline constexpr std::string_view kCreateLogTableSql =
    "CREATE TABLE if not exists \"contLog\"( sql_rowId INTEGER PRIMARY KEY AUTOINCREMENT, "
    " sql_A TEXT, sql_zDTime DATETIME, sql_bDTime TEXT, sql_Mode TEXT, sql_Band TEXT, "
    "sql_iBand TEXT, sql_Freq TEXT, sql_callSign TEXT, sql_homeSign TEXT, "
    " sql_Status TEXT, sql_rptSent TEXT, sql_nmbSent TEXT, sql_rptRcvd TEXT, sql_nmbRcvd TEXT, "
    "sql_Country TEXT, sql_Contnt TEXT, sql_Multpl TEXT, "
    " sql_Points TEXT, sql_WLctr TEXT, sql_nPref TEXT, sql_nCtry TEXT, sql_Name TEXT, "
    "sql_ALctr TEXT, sql_ALctr4 TEXT, sql_nALctr TEXT, sql_WLctr4 TEXT, "
    " sql_nWLctr TEXT, sql_Heading TEXT, sql_Host TEXT, sql_Radio TEXT, sql_Imp TEXT, "
    "sql_Seq TEXT, sql_SeqNET TEXT, sql_Edited TEXT, sql_pcMode TEXT, sql_txPower TEXT )";

// In the order they are created.
inline constexpr std::string_view kCreateLogIndexSql[] = {
    "CREATE INDEX \"sql_Band_Idx\" ON \"contLog\" (sql_Band, sql_Status)",
    "CREATE INDEX \"sql_Seq_Idx\" ON \"contLog\" (sql_Seq)",
    "CREATE INDEX \"sql_nCtry_Band\" ON \"contLog\" (sql_nCtry, sql_Band)",
    "CREATE INDEX \"sql_nCtry_Mode\" ON \"contLog\" (sql_nCtry, sql_Mode)",
    "CREATE INDEX sql_nPref_Band ON \"contLog\" (sql_nPref, sql_Band)",
    "CREATE INDEX \"sql_nPref_Mode\" ON \"contLog\" (sql_nPref, sql_Mode)",
    "CREATE INDEX \"sql_rowID_Idx\" ON \"contLog\" (sql_rowId)",
};

inline constexpr std::string_view kInsertContestRowHead =
    "insert into \"contest\" "
    "(cont_Pellixver,cont_Contest,cont_Date,cont_CallSign,cont_Category,cont_Mode,"
    "cont_ActvLctr) ";

inline constexpr std::string_view kCountLogEntriesSql = "Select seq from sqlite_sequence; ";
inline constexpr std::string_view kReadContestRowSql = "Select * from contest; ";
inline constexpr std::string_view kHistorySql =
    "select * from contlog where sql_callsign = :call order by sql_zDTime";
// The index that keeps the history of a call as quick at 50,000 rows as at
// none. The programs make it in files of their own and once in files made
// elsewhere.
inline constexpr std::string_view kCallTimeIndexSql =
    "CREATE INDEX IF NOT EXISTS \"sql_callSign_zDTime\" ON \"contLog\" (sql_callSign, sql_zDTime)";
inline constexpr std::string_view kLogListSql = "Select * from contlog  order by sql_zDTime ";

// ---- The connection ----

// The one connection of a program. It opens its file read-write and never
// creates it, except through ConnectCreating (the manager's new contest):
// a file that has vanished is an error, not a new empty database.
class ContestConnection {
public:
    explicit ContestConnection(std::filesystem::path database = {});
    ~ContestConnection();  // closes without running the callbacks
    ContestConnection(const ContestConnection&) = delete;
    ContestConnection& operator=(const ContestConnection&) = delete;

    // Setting another file closes the connection first.
    void SetDatabase(std::filesystem::path database);
    const std::filesystem::path& Database() const { return database_; }
    void SetBusyTimeout(int milliseconds) { busyTimeoutMs_ = milliseconds; }
    int BusyTimeout() const { return busyTimeoutMs_; }

    void Connect();          // nothing when already connected
    void ConnectCreating();  // as Connect, but a missing file is created empty
    void Disconnect();       // nothing when already closed
    void Reconnect();        // when connected: close and open again at once
    bool Connected() const { return db_.IsOpen(); }

    // Connects first when closed.
    SqliteStatement Prepare(std::string_view sql);

    std::function<void()> AfterConnect;
    std::function<void()> AfterDisconnect;

private:
    void open(OpenMode mode);

    std::filesystem::path database_;
    int busyTimeoutMs_ = kBusyTimeoutMs;
    SqliteDb db_;
};

// Sleeps 1 ms, then again while the slot is still closed: at most six
// sleeps in all. Goes on whether or not the slot opened.
void WaitForDbSlot(Platform& platform, const bool& slotOpen);

// What every operation needs: the connection, the platform for the slot
// wait, and the program's slot flag.
struct DbAccess {
    ContestConnection& conn;
    Platform& platform;
    const bool& slotOpen;
};

// The first two steps of every operation: the slot wait, and a reconnect
// when open. The statement then connects when needed, and the operation
// disconnects when it has read what it needs; a failure leaves the
// connection as it was for the auto-close to shut.
void BeginOperation(DbAccess access);

// ---- The contest row ----

struct TContestInfo {
    std::string Pellixver, Contest, Date, CallSign, Category, Mode, ActvLctr;
};

// The row the manager writes for a new contest: its own tag, and the name,
// category and mode trimmed; date, callsign and locator as typed.
TContestInfo ContestInfoFromSetup(std::string_view contestName, std::string_view startDate,
                                  std::string_view callSign, std::string_view category,
                                  std::string_view mode, std::string_view locator);

// ---- Operations (each: slot wait, reconnect if open, run, read, disconnect) ----

// The second seq of sqlite_sequence (the contLog entry) as text, empty when
// there is none: what the bridge shows.
std::string CountLogEntries(DbAccess access);
// The same on a connection already made, as part of a larger operation (no
// slot wait, no disconnect).
std::string EntryCountOf(ContestConnection& conn);
// The manager's reading of that text: empty gives 0.
int EntryCountNumber(std::string_view countText);

// The last row of table Contest; all empty when it has none.
TContestInfo ReadContestRow(DbAccess access);

// Whether two contest rows name the same contest: the same name, start date
// and callsign. A file replaced by another contest's file differs in them;
// an edit of the category or mode does not.
bool SameContest(const TContestInfo& a, const TContestInfo& b);

// The contest row as one line of text for messages: "name" of CALL, date.
std::string ContestText(const TContestInfo& info);

// Makes sure, in one pass of the pattern, that the connection's file is a
// contest database that can be logged into: it opens and reads as an SQLite
// database, holds the tables Contest and contLog, and takes a write (a row
// inserted into contLog inside a transaction that is rolled back). Throws
// DatabaseError whose text names the file and the fault.
void CheckContestDatabase(DbAccess access);

// The file holds another contest than the one being logged.
class WrongContestError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// ---- The log ----

// The values of the contact being processed that a stored row must equal to
// be its duplicate; timeText is "yyyy-mm-dd hh:nn:ss".
struct ContactKey {
    std::string callSign, Freq, iBand, WLctr, timeText;
};

// Whether the stored row is that contact (the frequency compared trimmed).
bool SameContact(const LogRow& row, const ContactKey& contact);

// Steps through a prepared contLog query and reads every row, each value
// trimmed, the time as LogTimeText gives it.
std::vector<LogRow> ReadLogRows(SqliteStatement& rows);
// The same; with Empty, a stored time that cannot be read leaves timeText
// empty instead of stopping the read: one bad row of another program's
// does not hide the others.
enum class UnreadableTime { Throw, Empty };
std::vector<LogRow> ReadLogRows(SqliteStatement& rows, UnreadableTime unreadable);

// The last row of table Contest on a connection already made, as part of a
// larger operation (no slot wait, no disconnect).
TContestInfo ContestRowOf(ContestConnection& conn);

// sql_zDTime of a row as "yyyy-mm-dd hh:nn:ss"; empty for an empty value.
// Reads that text, a "T" between date and time, seconds with a fraction, or
// a number of days since 1899-12-30. Throws ConversionError naming a value
// it cannot read.
std::string LogTimeText(const SqliteStatement& rows, int column);

// The stored contacts with one callsign, in time order.
std::vector<LogRow> ReadHistoryRows(DbAccess access, std::string_view callSign);

// The whole log in time order.
std::vector<LogRow> ReadLogRows(DbAccess access);

// Makes a new contest database in the connection's file (created when
// missing): both tables, the seven indexes, the index of a call's history
// and the contest row.
void MakeContestDatabase(DbAccess access, const TContestInfo& info);

void CreateContestTable(DbAccess access);
void CreateLogTable(DbAccess access);
void CreateLogIndexes(DbAccess access);  // the seven indexes in one pass

// Inserts the contest row with its values bound.
void InsertContestRow(DbAccess access, const TContestInfo& info);
// The same insert as one text with quoted literals.
std::string InsertContestRowText(const TContestInfo& info);

// The text enclosed in single quotes, each single quote inside it doubled.
std::string QuoteSqlLiteral(std::string_view value);

// Runs one statement with text values bound to its named parameters
// (":name" or "name").
using TextBindings = std::vector<std::pair<std::string, std::string>>;
void ExecuteInsert(DbAccess access, std::string_view statementText, const TextBindings& bindings);

// Runs one contLog insert as ExecuteInsert does, inside a transaction that
// first reads the contest row: when it is not the expected contest, nothing
// is written and WrongContestError names both. With unlessStored, a stored
// row that is that contact (SameContact) also stops the insert, and false is
// returned. A failure rolls back and leaves the connection closed.
bool InsertLogRow(DbAccess access, std::string_view statementText, const TextBindings& bindings,
                  const TContestInfo& expected, const ContactKey* unlessStored = nullptr);

}  // namespace contest
