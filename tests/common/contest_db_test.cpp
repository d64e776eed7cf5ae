#include "contest_db.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "fake_platform.h"
#include "system_env.h"
#include "temp_dir.h"
#include "text.h"

namespace contest {
namespace {

using testing_support::FakePlatform;
using testing_support::TempDir;

template <class F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// One contest folder with the program's connection to its database file.
class ContestDbTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir.path() / "Pellix.db3";
    FakePlatform platform;
    bool slotOpen = true;
    ContestConnection conn{file};

    DbAccess access() { return {conn, platform, slotOpen}; }

    // What the manager's Make new Contest does to a new file.
    void MakeNewContest(const TContestInfo& info = ContestInfoFromSetup("RD Contest", "2024-08-17",
                                                                        "VK3XYZ", "Single Op",
                                                                        "DIG", "QF22")) {
        MakeContestDatabase(access(), info);
    }

    // A contact inserted as the bridge does: the time bound, the other
    // values as quoted literals.
    void AddContact(const std::string& time, const TextBindings& columns) {
        std::string names = "sql_zDTime", values = ":sql_zDtime";
        for (const auto& [column, value] : columns) {
            names += "," + column;
            values += "," + QuoteSqlLiteral(value);
        }
        ExecuteInsert(access(), "Insert into contlog ( " + names + " ) values ( " + values + " )",
                      {{":sql_zDtime", time}});
    }

    // Reads through a connection of its own, as another program would.
    std::vector<std::string> Column(const std::string& sql) {
        SqliteDb db(file);
        SqliteStatement rows(db, sql);
        std::vector<std::string> values;
        while (rows.Step()) values.push_back(rows.ColumnText(0));
        return values;
    }
    void Run(const std::string& sql) { SqliteDb(file).Execute(sql); }
};

const TextBindings kFullContact = {
    {"sql_Mode", "DIG"},     {"sql_band", " 20 m "},    {"sql_iband", "    14"},
    {"sql_freq", "14074"},   {"sql_callsign", "VK3AB"}, {"sql_homesign", "VK3AB"},
    {"sql_rptSent", "-05"},  {"sql_nmbSent", "001"},    {"sql_rptRcvd", "-10"},
    {"sql_nmbRcvd", "002"},  {"sql_Points", "1"},       {"sql_WLctr", "QF22ab"},
    {"sql_ALctr", "QF56cd"}, {"sql_Heading", "543/21"},
};

// The companion application reads the file by these exact statements: a
// changed blank or quote is a different schema to it.
TEST_F(ContestDbTest, NewFileHoldsTheSchemaAsWrittenAndOneContestRow) {
    MakeNewContest();
    EXPECT_EQ(Column("select sql from sqlite_master where name not like 'sqlite_%' order by rowid"),
              (std::vector<std::string>{
                  "CREATE TABLE \"Contest\"( cont_RowId INTEGER PRIMARY KEY AUTOINCREMENT, "
                  "cont_Pellixver TEXT, cont_Contest TEXT, cont_Date TEXT, cont_CallSign TEXT, "
                  "cont_Category TEXT, cont_Mode TEXT, cont_PortStn INTEGER, cont_MultiOp "
                  "INTEGER,  cont_Exchange INTEGER, cont_ActvLctr TEXT, cont_ActvShire TEXT, "
                  "cont_vk6QTH INTEGER, cont_QRP INTEGER, cont_Divsn INTEGER, cont_dbType TEXT, "
                  "cont_Config BLOB,  cont_Notes BLOB, cont_iniFile BLOB, cont_Locators TEXT, "
                  "cont_Shires TEXT, cont_OpName TEXT, cont_Addrs1 TEXT, cont_Addrs2 TEXT, "
                  "cont_Addrs3 TEXT,  cont_Addrs4 TEXT, cont_eMail TEXT, cont_Location TEXT, "
                  "cont_Club TEXT, cont_NumCont INTEGER, cont_ClmdScore INTEGER, cont_Operators "
                  "TEXT, cont_SoapBox BLOB )",
                  "CREATE TABLE \"contLog\"( sql_rowId INTEGER PRIMARY KEY AUTOINCREMENT,  sql_A "
                  "TEXT, sql_zDTime DATETIME, sql_bDTime TEXT, sql_Mode TEXT, sql_Band TEXT, "
                  "sql_iBand TEXT, sql_Freq TEXT, sql_callSign TEXT, sql_homeSign TEXT,  "
                  "sql_Status TEXT, sql_rptSent TEXT, sql_nmbSent TEXT, sql_rptRcvd TEXT, "
                  "sql_nmbRcvd TEXT, sql_Country TEXT, sql_Contnt TEXT, sql_Multpl TEXT,  "
                  "sql_Points TEXT, sql_WLctr TEXT, sql_nPref TEXT, sql_nCtry TEXT, sql_Name "
                  "TEXT, sql_ALctr TEXT, sql_ALctr4 TEXT, sql_nALctr TEXT, sql_WLctr4 TEXT,  "
                  "sql_nWLctr TEXT, sql_Heading TEXT, sql_Host TEXT, sql_Radio TEXT, sql_Imp "
                  "TEXT, sql_Seq TEXT, sql_SeqNET TEXT, sql_Edited TEXT, sql_pcMode TEXT, "
                  "sql_txPower TEXT )",
                  "CREATE INDEX \"sql_Band_Idx\" ON \"contLog\" (sql_Band, sql_Status)",
                  "CREATE INDEX \"sql_Seq_Idx\" ON \"contLog\" (sql_Seq)",
                  "CREATE INDEX \"sql_nCtry_Band\" ON \"contLog\" (sql_nCtry, sql_Band)",
                  "CREATE INDEX \"sql_nCtry_Mode\" ON \"contLog\" (sql_nCtry, sql_Mode)",
                  "CREATE INDEX sql_nPref_Band ON \"contLog\" (sql_nPref, sql_Band)",
                  "CREATE INDEX \"sql_nPref_Mode\" ON \"contLog\" (sql_nPref, sql_Mode)",
                  "CREATE INDEX \"sql_rowID_Idx\" ON \"contLog\" (sql_rowId)",
                  // the programs' own: a call's history as quick at 50,000 rows as at none
                  "CREATE INDEX \"sql_callSign_zDTime\" ON \"contLog\" (sql_callSign, sql_zDTime)",
              }));
    // SQLite keeps the text as given, less its "if not exists".
    EXPECT_TRUE(StartsWith(kCreateContestTableSql, "CREATE TABLE if not exists \"Contest\"( "));
    EXPECT_TRUE(StartsWith(kCreateLogTableSql, "CREATE TABLE if not exists \"contLog\"( "));

    EXPECT_EQ(Column("select cont_Pellixver || '|' || cont_Contest || '|' || cont_Date || '|' || "
                     "cont_CallSign || '|' || cont_Category || '|' || cont_Mode || '|' || "
                     "cont_ActvLctr from Contest"),
              std::vector<std::string>{"Morvel|RD Contest|2024-08-17|VK3XYZ|Single Op|DIG|QF22"});
    EXPECT_EQ(Column("select count(*) from contLog"), std::vector<std::string>{"0"});
    EXPECT_EQ(Column("select name from sqlite_sequence"), std::vector<std::string>{"Contest"});
    // So the bridge shows an empty count and the manager 0.
    EXPECT_EQ(CountLogEntries(access()), "");
    EXPECT_EQ(EntryCountNumber(CountLogEntries(access())), 0);
    EXPECT_FALSE(conn.Connected());
}

TEST_F(ContestDbTest, CreatingTheTablesAgainChangesNothing) {
    MakeNewContest();
    AddContact("2024-08-17 01:02:03", kFullContact);
    const auto schema = Column("select sql from sqlite_master order by rowid");
    CreateContestTable(access());
    CreateLogTable(access());
    EXPECT_EQ(Column("select sql from sqlite_master order by rowid"), schema);
    EXPECT_EQ(Column("select count(*) from Contest"), std::vector<std::string>{"1"});
    EXPECT_EQ(Column("select sql_callSign from contLog"), std::vector<std::string>{"VK3AB"});
}

// The count is the highest row id ever given, not the number of rows.
TEST_F(ContestDbTest, EntryCountFollowsInsertsAndKeepsTheHighestAfterDeletes) {
    MakeNewContest();
    for (int i = 0; i < 3; ++i) AddContact("2024-08-17 01:02:0" + std::to_string(i), kFullContact);
    EXPECT_EQ(CountLogEntries(access()), "3");
    Run("delete from contLog where sql_rowId >= 2");
    EXPECT_EQ(CountLogEntries(access()), "3");
    AddContact("2024-08-17 02:00:00", kFullContact);
    EXPECT_EQ(CountLogEntries(access()), "4");
    EXPECT_EQ(Column("select count(*) from contLog"), std::vector<std::string>{"2"});
}

TEST(EntryCountNumber, EmptyIsZeroAndOtherTextMustBeANumber) {
    EXPECT_EQ(EntryCountNumber(""), 0);
    EXPECT_EQ(EntryCountNumber("57"), 57);
    EXPECT_THROW(EntryCountNumber("5x"), ConversionError);
}

// Names and callsigns come from the operator: a quote must be stored whole
// and SQL text in them must stay text, in the bound and the text form alike.
TEST_F(ContestDbTest, ContestRowValuesAreStoredWholeAndNeverRunAsSql) {
    const TContestInfo quoted = ContestInfoFromSetup("  O'Brien Cup ", "2024-04-25", "VK3O'X",
                                                     " Single Op ", " DIG ", "QF22");
    EXPECT_EQ(InsertContestRowText(quoted),
              "insert into \"contest\" (cont_Pellixver,cont_Contest,cont_Date,cont_CallSign,"
              "cont_Category,cont_Mode,cont_ActvLctr) values ('Morvel','O''Brien Cup',"
              "'2024-04-25','VK3O''X','Single Op','DIG','QF22')");
    EXPECT_EQ(QuoteSqlLiteral("''"), "''''''");
    EXPECT_EQ(QuoteSqlLiteral(""), "''");

    MakeNewContest(quoted);
    AddContact("2024-04-25 01:00:00", kFullContact);
    const TContestInfo hostile =
        ContestInfoFromSetup("x'); delete from contLog; --", "d','e", "VK3AB", "c", "m", "l");
    InsertContestRow(access(), hostile);
    Run(InsertContestRowText(hostile));

    EXPECT_EQ(Column("select cont_Contest || '|' || cont_CallSign || '|' || cont_Date "
                     "from Contest order by cont_RowId"),
              (std::vector<std::string>{"O'Brien Cup|VK3O'X|2024-04-25",
                                        "x'); delete from contLog; --|VK3AB|d','e",
                                        "x'); delete from contLog; --|VK3AB|d','e"}));
    EXPECT_EQ(Column("select count(*) from contLog"), std::vector<std::string>{"1"});
}

TEST_F(ContestDbTest, ContestRowIsTheLastRowTrimmedAndEmptyWithoutRows) {
    conn.ConnectCreating();
    CreateContestTable(access());
    TContestInfo none = ReadContestRow(access());
    EXPECT_EQ(none.Contest + none.CallSign + none.Pellixver + none.ActvLctr, "");

    InsertContestRow(access(), {"Morvel", "JM", "2024-01-01", "VK2AA", "cat", "mode", "QF11"});
    InsertContestRow(access(),
                     {" Pellix ", " VHF Field Day ", "2024-02-02", "VK3BB", "cat2", "m2", "QF22"});
    const TContestInfo last = ReadContestRow(access());
    EXPECT_EQ(last.Pellixver, "Pellix");
    EXPECT_EQ(last.Contest, "VHF Field Day");
    EXPECT_EQ(last.Date, "2024-02-02");
    EXPECT_EQ(last.CallSign, "VK3BB");
    EXPECT_EQ(last.Category, "cat2");
    EXPECT_EQ(last.Mode, "m2");
    EXPECT_EQ(last.ActvLctr, "QF22");
    EXPECT_FALSE(conn.Connected());
}

// The row travels as one comma-separated line, so a comma inside the name
// moves every later value one field on.
TEST_F(ContestDbTest, ContestNameWithACommaShiftsTheLaterFields) {
    MakeNewContest(ContestInfoFromSetup("RD, 2024", "2024-08-17", "VK3XYZ", "c", "m", "QF22"));
    const TContestInfo row = ReadContestRow(access());
    EXPECT_EQ(row.Contest, "RD");
    EXPECT_EQ(row.Date, " 2024");
    EXPECT_EQ(row.CallSign, "2024-08-17");
}

TEST_F(ContestDbTest, LogLinesOfBothProgramsInTimeOrder) {
    MakeNewContest();
    TextBindings padded = kFullContact;
    padded[4].second = "  VK3AB  ";  // sql_callsign with blanks around it
    AddContact("2024-08-17 05:00:00", padded);
    AddContact("2024-08-17 04:00:00", {{"sql_callsign", "VK3AB"}});

    const std::vector<LogRow> rows = ReadLogRows(access());
    EXPECT_EQ(HistoryText(rows),
              ",VK3AB,,,,,,,,,2024-08-17 04:00:00,\r\n"
              "VK3AB,VK3AB,14074,DIG,20 m,14,543/21,1,QF22ab,QF56cd,2024-08-17 05:00:00,\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rptSent + rows[0].nmbSent + rows[0].rptRcvd + rows[0].nmbRcvd, "");
    const std::string reports[] = {rows[1].rptSent, rows[1].nmbSent, rows[1].rptRcvd,
                                   rows[1].nmbRcvd};
    EXPECT_EQ(std::vector<std::string>(std::begin(reports), std::end(reports)),
              (std::vector<std::string>{"-05", "001", "-10", "002"}));

    // The history holds only the callsign asked for, bound as a value.
    AddContact("2024-08-17 06:00:00", {{"sql_callsign", "VK2O'Z"}});
    EXPECT_EQ(HistoryText(ReadHistoryRows(access(), "VK2O'Z")),
              ",VK2O'Z,,,,,,,,,2024-08-17 06:00:00,\r\n");
    EXPECT_TRUE(ReadHistoryRows(access(), "VK3AB' or '1'='1").empty());
    EXPECT_FALSE(conn.Connected());
}

// A comma in a stored value stays inside that value.
TEST_F(ContestDbTest, ValuesWithCommasStayWhole) {
    MakeNewContest();
    AddContact("2024-08-17 05:00:00", {{"sql_callsign", "VK4,COMMA"}, {"sql_nmbSent", "59,042"}});
    const std::vector<LogRow> rows = ReadLogRows(access());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].callSign, "VK4,COMMA");
    EXPECT_EQ(rows[0].nmbSent, "59,042");
    EXPECT_EQ(rows[0].timeText, "2024-08-17 05:00:00");
}

TEST_F(ContestDbTest, NoRowGivesNoRowsAndTheHistoryBoxFiveCommasWithoutLineEnd) {
    MakeNewContest();
    EXPECT_TRUE(ReadLogRows(access()).empty());
    const std::vector<LogRow> history = ReadHistoryRows(access(), "VK3AB");
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(HistoryText(history), ",,,,,");
}

// The companion or an older file may hold the time in other forms.
TEST_F(ContestDbTest, TimeFieldReadsTheStoredForms) {
    MakeNewContest();
    const struct {
        const char* storedSql;  // the literal as stored
        const char* field;
    } cases[] = {
        {"NULL", ""},
        {"''", ""},
        {"'   '", ""},
        {"'2024-03-05 06:07:08'", "2024-03-05 06:07:08"},
        {"'2024-03-05T06:07:08'", "2024-03-05 06:07:08"},
        {"'2024-03-05 06:07:08.250'", "2024-03-05 06:07:08"},
        {"'2024-03-05'", "2024-03-05 00:00:00"},
        {"45356.25", "2024-03-05 06:00:00"},  // days since 1899-12-30
        {"45356", "2024-03-05 00:00:00"},
    };
    for (const auto& c : cases) {
        Run("delete from contLog");
        Run(std::string("insert into contLog (sql_callSign, sql_zDTime) values ('K1A', ") +
            c.storedSql + ")");
        const std::vector<LogRow> rows = ReadLogRows(access());
        ASSERT_EQ(rows.size(), 1u) << c.storedSql;
        EXPECT_EQ(rows[0].timeText, c.field) << c.storedSql;
    }

    Run("delete from contLog");
    Run("insert into contLog (sql_callSign, sql_zDTime) values ('K1A', 'yesterday')");
    EXPECT_EQ(ErrorOf([&] { ReadLogRows(access()); }), "'yesterday' is not a valid date and time");
    EXPECT_THROW(ReadHistoryRows(access(), "K1A"), ConversionError);
}

// A stored row equal to the contact in callsign, frequency, band number,
// worked locator and time marks it as already logged.
TEST_F(ContestDbTest, DuplicateMarkingNeedsEveryKeyFieldEqual) {
    MakeNewContest();
    AddContact("2024-08-17 05:00:00", {{"sql_callsign", "VK3AB"},
                                       {"sql_freq", " 144174 "},
                                       {"sql_iband", "   144"},
                                       {"sql_WLctr", "QF22ab"}});
    AddContact("2024-08-17 06:00:00", {{"sql_callsign", "VK3AB"}});

    const ContactKey same{"VK3AB", " 144174\t", "144", "QF22ab", "2024-08-17 05:00:00"};
    const struct {
        const char* what;
        ContactKey key;
        bool duplicate;
    } cases[] = {
        {"identical", same, true},
        {"callsign", {"VK3AC", same.Freq, same.iBand, same.WLctr, same.timeText}, false},
        {"callsign case", {"vk3ab", same.Freq, same.iBand, same.WLctr, same.timeText}, false},
        {"frequency", {same.callSign, "144175", same.iBand, same.WLctr, same.timeText}, false},
        {"band number", {same.callSign, same.Freq, "14", same.WLctr, same.timeText}, false},
        {"locator", {same.callSign, same.Freq, same.iBand, "QF22ac", same.timeText}, false},
        {"time", {same.callSign, same.Freq, same.iBand, same.WLctr, "2024-08-17 05:00:01"}, false},
    };
    for (const auto& c : cases) {
        const std::vector<LogRow> history = ReadHistoryRows(access(), "VK3AB");
        ASSERT_EQ(history.size(), 2u) << c.what;
        EXPECT_EQ(SameContact(history[0], c.key), c.duplicate) << c.what;
        EXPECT_FALSE(SameContact(history[1], c.key)) << c.what;
    }
}

TEST_F(ContestDbTest, CallbacksFollowTheConnectionAndOperationsEndClosed) {
    int connects = 0, disconnects = 0;
    conn.AfterConnect = [&] { ++connects; };
    conn.AfterDisconnect = [&] { ++disconnects; };

    conn.ConnectCreating();
    conn.Connect();
    EXPECT_EQ(connects, 1);
    CreateContestTable(access());  // reconnects, runs, disconnects
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(disconnects, 2);
    EXPECT_FALSE(conn.Connected());

    ReadContestRow(access());  // closed: the statement connects
    EXPECT_EQ(connects, 3);
    EXPECT_EQ(disconnects, 3);

    conn.Connect();
    conn.Reconnect();
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(connects, 5);
    EXPECT_EQ(disconnects, 4);
    conn.Disconnect();
    conn.Disconnect();
    EXPECT_EQ(disconnects, 5);
}

// The bridge must never leave a new empty database where the contest file
// was; only the manager's new contest creates one.
TEST_F(ContestDbTest, OnlyConnectCreatingMakesAMissingFile) {
    const std::string error = ErrorOf([&] { conn.Connect(); });
    EXPECT_TRUE(StartsWith(error, "unable to open database file")) << error;
    EXPECT_EQ(ErrorOf([&] { CountLogEntries(access()); }), error);
    EXPECT_FALSE(std::filesystem::exists(file));

    MakeNewContest();
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
    EXPECT_TRUE(StartsWith(ErrorOf([&] { ReadContestRow(access()); }), "unable to open"));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ContestDbTest, SlotWaitSleepsOnceWhenOpenAndSixTimesWhenClosed) {
    WaitForDbSlot(platform, slotOpen);
    EXPECT_EQ(platform.sleeps, 1);

    slotOpen = false;
    platform.sleeps = 0;
    WaitForDbSlot(platform, slotOpen);
    EXPECT_EQ(platform.sleeps, 6);

    // Each operation waits once, the seven indexes included.
    conn.ConnectCreating();
    CreateLogTable(access());
    platform.sleeps = 0;
    CreateLogIndexes(access());
    EXPECT_EQ(platform.sleeps, 6);
}

class MadeContestTest : public ContestDbTest {
protected:
    void SetUp() override {
        MakeNewContest();
        conn.SetBusyTimeout(50);
    }
};

TEST_F(MadeContestTest, LockHeldPastTheBusyTimeoutFailsWithSQLitesMessage) {
    SqliteDb other(file);
    other.Execute("begin exclusive");
    EXPECT_EQ(ErrorOf([&] { CountLogEntries(access()); }), "database is locked");
    EXPECT_EQ(ErrorOf([&] { AddContact("2024-01-01 00:00:00", kFullContact); }),
              "database is locked");
    other.Execute("rollback");
    EXPECT_EQ(CountLogEntries(access()), "");
}

// A lock held for a moment by another program delays the contact instead of
// losing it.
TEST_F(MadeContestTest, LockReleasedWithinTheBusyTimeoutOnlyDelays) {
    conn.SetBusyTimeout(kBusyTimeoutMs);
    std::promise<void> locked;
    std::thread holder([&] {
        SqliteDb other(file);
        other.Execute("begin exclusive");
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.Execute("commit");
    });
    locked.get_future().wait();
    EXPECT_EQ(ErrorOf([&] { AddContact("2024-01-01 00:00:00", kFullContact); }), "no error");
    holder.join();
    EXPECT_EQ(CountLogEntries(access()), "1");
}

// Run in a child process as an unprivileged user: root may write anywhere.
TEST_F(MadeContestTest, ReadOnlyFileFailsWithSQLitesMessage) {
    SKIP_ON_WINDOWS(
        "the test forks a child that gives up root; Wine also ignores the read-only "
        "attribute when run as root");
    using std::filesystem::perms;
    // The folder stays readable for the unprivileged user; the file is not writable.
    std::filesystem::permissions(dir.path(), perms::owner_all | perms::group_read |
                                                 perms::group_exec | perms::others_read |
                                                 perms::others_exec);
    std::filesystem::permissions(file, perms::owner_read | perms::group_read | perms::others_read);
    EXPECT_EXIT(
        {
            if (!testing_support::DropRootPrivileges()) std::_Exit(3);
            const std::string error =
                ErrorOf([&] { AddContact("2024-01-01 00:00:00", kFullContact); });
            std::fprintf(stderr, "%s\n", error.c_str());
            std::_Exit(error == "attempt to write a readonly database" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "attempt to write a readonly database");
}

TEST_F(ContestDbTest, FileWithoutTheTablesFailsWithSQLitesMessage) {
    SqliteDb(file, OpenMode::CreateIfMissing).Execute("create table other (x)");
    EXPECT_EQ(ErrorOf([&] { CountLogEntries(access()); }), "no such table: sqlite_sequence");
    EXPECT_EQ(ErrorOf([&] { ReadContestRow(access()); }), "no such table: contest");
    EXPECT_EQ(ErrorOf([&] { ReadLogRows(access()); }), "no such table: contlog");
    EXPECT_EQ(ErrorOf([&] { AddContact("2024-01-01 00:00:00", {}); }), "no such table: contlog");
}

TEST_F(ContestDbTest, FileThatIsNoDatabaseFailsWithSQLitesMessage) {
    std::ofstream(file, std::ios::binary) << std::string(2048, 'x');
    EXPECT_EQ(ErrorOf([&] { CountLogEntries(access()); }), "file is not a database");
    EXPECT_EQ(ErrorOf([&] { CreateContestTable(access()); }), "file is not a database");
}

// The wrapper itself: one statement per preparation, parameters by name,
// NULL read as empty text, columns found whatever their case.
TEST_F(ContestDbTest, StatementBindsByNameAndReadsNullAsEmpty) {
    SqliteDb db(file, OpenMode::CreateIfMissing);
    db.Execute("create table t (Name TEXT, v TEXT); insert into t values ('a', NULL);");
    EXPECT_TRUE(StartsWith(ErrorOf([&] { SqliteStatement(db, "select 1; select 2"); }),
                           "Only one statement"));
    EXPECT_EQ(ErrorOf([&] { SqliteStatement(db, "select * from nowhere"); }),
              "no such table: nowhere");

    SqliteStatement rows(db, "select name, v from t where name = :who");
    EXPECT_EQ(ErrorOf([&] { rows.BindText(":nobody", "a"); }), "Parameter :nobody not found");
    rows.BindText("who", "a");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.ColumnText("NAME"), "a");
    EXPECT_EQ(rows.ColumnText("v"), "");
    EXPECT_EQ(rows.ColumnType(1), SqliteStatement::ValueType::Null);
    EXPECT_THROW(rows.ColumnText("missing"), std::runtime_error);
    EXPECT_FALSE(rows.Step());

    rows.Reset();
    rows.BindText(1, "b");
    EXPECT_FALSE(rows.Step());
}

}  // namespace
}  // namespace contest
