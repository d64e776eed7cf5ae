// Recovering contacts from WSJT-X's log through the bridge's window: the
// panel lists what the contest log lacks, "Recover" sends each through the
// intake as a received contact, marked as recovered.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge_form.h"
#include "contest_fixture.h"
#include "fake_platform.h"
#include "fake_udp.h"
#include "log_recovery.h"
#include "settings.h"
#include "sqlite_db.h"
#include "temp_dir.h"
#include "text.h"

namespace tarvex {
namespace {

using testing_support::ReadFile;

const std::string kFixture = std::string(TEST_FIXTURES) + "/wsjtx_log.adi";

// The fixture's records by call and hhmm of the contact's end.
std::string FixtureRecord(const std::string& call, const std::string& timeOff) {
    for (const AdifFileRecord& r : SplitAdifFile(ReadFile(kFixture)))
        if (contest::Contains(r.text, ">" + call + " ") &&
            contest::Contains(r.text, "<time_off:6>" + timeOff))
            return r.text;
    throw std::logic_error("no record " + call + " " + timeOff);
}

using Row = std::map<std::string, std::string>;

// Every contLog column but the row number, NULL as "NULL", in time order.
std::vector<Row> Rows(const std::filesystem::path& db) {
    contest::SqliteDb conn(db);
    contest::SqliteStatement q(conn, "select * from contLog order by sql_zDTime, sql_callSign");
    std::vector<Row> rows;
    while (q.Step()) {
        Row& row = rows.emplace_back();
        for (int i = 0; i < q.ColumnCount(); ++i)
            if (q.ColumnName(i) != "sql_rowId")
                row[q.ColumnName(i)] = q.ColumnType(i) == contest::SqliteStatement::ValueType::Null
                                           ? "NULL"
                                           : q.ColumnText(i);
    }
    return rows;
}

// A bridge on a contest of its own folder, started on 15 June 2024.
class Bridge {
public:
    explicit Bridge(const std::string& contestName,
                    const std::vector<std::string>& parameters = {}) {
        form.setErrorSink([this](const std::string& e) { errors.push_back(e); });
        form.setInfoSink([this](const std::string& i) { infos.push_back(i); });
        testing_support::MakeContest(db(), contestName, "VK2XY", "2024-06-15");
        platform.utc = contest::EncodeDate(2024, 6, 16) + contest::EncodeTime(1, 0, 0);
        platform.wsjtxLog = kFixture;
        form.Settings.DbPath = db().string();
        form.FormCreate(parameters);
        form.FormActivate();
    }
    std::filesystem::path db() const { return dir.path() / "Pellix.db3"; }
    std::string File(const char* name) const { return ReadFile(dir.path() / name); }

    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    TForm1 form{platform, udp};
    std::vector<std::string> errors, infos;

    // The intake's plan and recovery, as the panel asks for them.
    RecoveryPlan Plan(const std::filesystem::path& file, const RecoveryRange& range) {
        RecoveryPlan result;
        form.intake.PlanRecovery(file, range, [&](RecoveryPlan plan, const std::string& error) {
            EXPECT_EQ(error, "");
            result = std::move(plan);
        });
        return result;
    }
    std::string Recover(RecoveryPlan plan) {
        std::string result;
        form.intake.Recover(std::move(plan), [&](const std::string& summary) { result = summary; });
        return result;
    }
};

const char* const kVhfContest = "Spring VHF-UHF Contest";

// Contacts already received; the rest of the fixture's contacts of 15 June
// are recovered, in time order, scored as they were when all arrived live.
TEST(Recovery, WritesExactlyTheMissingContactsScoredAsLive) {
    const std::vector<std::pair<const char*, const char*>> received = {
        {"VK2DEF", "004500"}, {"VK4GHI", "014000"}, {"VK3ABC", "031500"}, {"VK1ZZ", "050100"}};
    const std::vector<std::pair<const char*, const char*>> all = {
        {"VK3ABC", "003100"}, {"VK2DEF", "004500"}, {"VK1ZZ", "010500"},  {"VK4GHI", "014000"},
        {"ZL1AB", "020200"},  {"VK4STU", "023100"}, {"VK3ABC", "031500"}, {"VK2PQR", "034100"},
        {"VK2DEF", "041100"}, {"VK1ZZ", "050100"}};

    auto a = std::make_unique<Bridge>(kVhfContest);
    for (const auto& [call, time] : received)
        a->form.IdUDPServer1UDPRead(FixtureRecord(call, time));
    ASSERT_TRUE(a->errors.empty()) << a->errors.front();

    a->form.Button20Click();
    EXPECT_TRUE(a->form.Panel1.visible());
    EXPECT_EQ(a->form.Edit40.text(), kFixture);
    EXPECT_EQ(a->form.Edit41.text(), "2024-06-15 00:00");
    EXPECT_EQ(a->form.Edit42.text(), "2024-06-16 01:00");
    const std::vector<std::string> listed = a->form.Memo4.lines();
    ASSERT_GE(listed.size(), 7u);
    EXPECT_EQ(listed[0],
              "WSJT-X's log from 2024-06-15 00:00 to 2024-06-16 01:00 UTC: 10 contacts, 4 already "
              "logged, 6 contacts to recover:");
    EXPECT_EQ(listed[1], "  2024-06-15 00:31:00 VK3ABC 50.31345 MHz 6 m FT8");
    EXPECT_EQ(listed[6], "  2024-06-15 04:11:00 VK2DEF 50.31345 MHz 6 m FT8");
    EXPECT_EQ(a->form.Button23.caption(), "Recover 6 contacts");
    EXPECT_TRUE(a->form.Button23.enabled());
    EXPECT_EQ(Rows(a->db()).size(), 4u);  // nothing is written before the confirmation

    a->form.Button23Click();
    EXPECT_TRUE(a->errors.empty()) << a->errors.front();
    const std::string summary =
        "10 contacts in WSJT-X's log for this contest, 4 already logged, 6 recovered: VK3ABC "
        "0031, VK1ZZ 0105, ZL1AB 0202, VK4STU 0231, VK2PQR 0341, VK2DEF 0411.";
    ASSERT_FALSE(a->form.Memo4.lines().empty());
    EXPECT_EQ(a->form.Memo4.lines()[0], summary);
    EXPECT_EQ(a->form.Memo4.lines()[1], "2 records cannot be used:");
    EXPECT_FALSE(a->form.Button23.enabled());

    // The reception log holds what came over the network; the calculation
    // log marks what was recovered.
    EXPECT_EQ(contest::SplitLines(a->File("udp_log.txt")).size(), 4u);
    const std::vector<std::string> calc = contest::SplitLines(a->File("calc_log.txt"));
    ASSERT_EQ(calc.size(), 10u);
    EXPECT_EQ(
        std::count_if(calc.begin(), calc.end(),
                      [](const std::string& l) { return contest::EndsWith(l, ",recovered"); }),
        6);
    EXPECT_TRUE(contest::StartsWith(calc[4], "15/06/2024 00:31:00,VK3ABC,50313,  6 m ,DIG,QF22,"));

    // The same contacts all received live, in time order.
    Bridge b(kVhfContest);
    for (const auto& [call, time] : all) b.form.IdUDPServer1UDPRead(FixtureRecord(call, time));
    const std::vector<Row> recovered = Rows(a->db()), live = Rows(b.db());
    ASSERT_EQ(recovered.size(), live.size());
    for (std::size_t i = 0; i < live.size(); ++i)
        EXPECT_EQ(recovered[i], live[i]) << live[i].at("sql_callSign");
    // VK3ABC at 00:31 scores, though a later VK3ABC was stored before it.
    EXPECT_NE(recovered[0].at("sql_Points"), "0");
    EXPECT_EQ(a->form.PointsTotal, b.form.PointsTotal);

    // A second recovery of the same file finds nothing.
    a->form.Button22Click();
    EXPECT_TRUE(contest::EndsWith(a->form.Memo4.lines()[0],
                                  "10 contacts, 10 already logged, nothing to recover."));
    EXPECT_FALSE(a->form.Button23.enabled());
    a->infos.clear();
    a->form.RecoverFromSwitches();
    ASSERT_EQ(a->infos.size(), 1u);
    EXPECT_EQ(a->infos[0],
              "10 contacts in WSJT-X's log for this contest, 10 already logged, nothing to "
              "recover.\n2 records cannot be used:\nline 8: VK5JKL: time_off '026175' is not a "
              "time (HHMMSS)\nline 9: 2024-06-15 02:17:00 VK7MNO 0.4757 MHz JT9: 630 m is outside "
              "the band plan");
    EXPECT_EQ(Rows(a->db()).size(), 10u);
}

// A recovered contact earlier than a stored one of the same station, inside
// one re-work period: the stored row stays as it is and the recovered
// contact takes the zero that live order would have given the later one.
TEST(Recovery, EarlierContactInsideTheReworkPeriodTakesTheZero) {
    struct Case {
        const char* contest;
        std::string stored, recovered;
    } cases[] = {
        // RD: three-hour periods on the same band; 02:50 and 03:15 share one.
        {"Remembrance Day", FixtureRecord("VK3ABC", "031500"),
         "<call:6>VK3ABC <gridsquare:4>QF22 <mode:3>FT8 <qso_date:8>20240615 "
         "<time_on:6>025000 <freq:10>144.174210 <my_gridsquare:6>QF56OD <eor>"},
        // VHF: two hours on any band.
        {kVhfContest, FixtureRecord("VK3ABC", "031500"),
         "<call:6>VK3ABC <gridsquare:4>QF22 <mode:3>FT8 <qso_date:8>20240615 "
         "<time_on:6>013000 <freq:9>50.313450 <my_gridsquare:6>QF56OD <eor>"},
    };
    for (const Case& c : cases) {
        Bridge bridge(c.contest);
        bridge.form.IdUDPServer1UDPRead(c.stored);
        const std::vector<Row> before = Rows(bridge.db());
        ASSERT_EQ(before.size(), 1u) << c.contest;
        EXPECT_NE(before[0].at("sql_Points"), "0") << c.contest;

        const std::filesystem::path file = bridge.dir.path() / "wsjtx_log.adi";
        std::ofstream(file) << "WSJT-X ADIF Export<eoh>\n" << c.recovered << "\n";
        bridge.form.Edit40.set(file.string());
        bridge.form.Edit41.set("2024-06-15");
        bridge.form.Edit42.set("2024-06-15");
        bridge.form.Button22Click();
        bridge.form.Button23Click();
        EXPECT_TRUE(bridge.errors.empty()) << c.contest << ": " << bridge.errors.front();

        const std::vector<Row> after = Rows(bridge.db());
        ASSERT_EQ(after.size(), 2u) << c.contest << "\n" << bridge.form.Memo4.text();
        EXPECT_EQ(after[0].at("sql_Points"), "0") << c.contest;  // the recovered, earlier one
        EXPECT_EQ(after[1], before[0]) << c.contest;             // the stored row as it was
        EXPECT_EQ(bridge.form.Qso.RejectNote, "VK3ABC Re-work time fail, ") << c.contest;
    }
}

// The switch recovers at start-up without asking, in the range it names.
TEST(Recovery, SwitchRecoversTheRangeAtStartUp) {
    Bridge bridge(kVhfContest, {"--recover=" + kFixture, "--recover-from=2024-06-15T02:00",
                                "--recover-to=2024-06-15 04:00"});
    ASSERT_EQ(bridge.infos.size(), 1u);
    EXPECT_TRUE(contest::StartsWith(bridge.infos[0],
                                    "4 contacts in WSJT-X's log for this contest, 0 already "
                                    "logged, 4 recovered: ZL1AB 0202, VK4STU 0231, VK3ABC 0315, "
                                    "VK2PQR 0341.\n2 records cannot be used:"))
        << bridge.infos[0];
    EXPECT_EQ(Rows(bridge.db()).size(), 4u);
    EXPECT_TRUE(bridge.errors.empty()) << bridge.errors.front();
}

// A database that stays locked fails the first contact; the others are not
// tried, and a recovery once it is free writes them all.
TEST(Recovery, LockedDatabaseStopsTheRecoveryAndALaterOneFinishesIt) {
    Bridge bridge(kVhfContest);
    const RecoveryRange range = ParseRecoveryRange("2024-06-15 04:00", "2024-06-15");
    const RecoveryPlan plan = bridge.Plan(kFixture, range);
    ASSERT_EQ(plan.missing.size(), 2u);
    {
        contest::SqliteDb other(bridge.db());
        other.Execute("begin exclusive");
        const std::string summary = bridge.Recover(plan);
        EXPECT_TRUE(contest::StartsWith(summary,
                                        "2 contacts in WSJT-X's log for this contest, 0 already "
                                        "logged, 0 recovered; 2 not recovered: VK2DEF 0411 ("))
            << summary;
        EXPECT_TRUE(contest::Contains(summary, "database is locked")) << summary;
        EXPECT_TRUE(contest::Contains(summary, "VK1ZZ 0501 (not tried after that)")) << summary;
        EXPECT_EQ(bridge.errors.size(), 1u);  // the failure is reported as for a received one
        other.Execute("rollback");
    }
    EXPECT_TRUE(Rows(bridge.db()).empty());
    // The 630 m record lies before the range; the one whose time is none
    // only has a day, and that day is in it.
    EXPECT_EQ(bridge.Recover(bridge.Plan(kFixture, range)),
              "2 contacts in WSJT-X's log for this contest, 0 already logged, 2 recovered: "
              "VK2DEF 0411, VK1ZZ 0501.\n1 record cannot be used:\nline 8: VK5JKL: time_off "
              "'026175' is not a time (HHMMSS)");
    EXPECT_EQ(Rows(bridge.db()).size(), 2u);
}

// What the panel says when it has nothing to work on; nothing is written.
TEST(Recovery, MissingFileAndBadRangeWriteNothing) {
    Bridge bridge(kVhfContest);
    bridge.platform.wsjtxLog = bridge.dir.path() / "WSJT-X" / "wsjtx_log.adi";
    bridge.form.Button20Click();
    ASSERT_FALSE(bridge.form.Memo4.lines().empty());
    EXPECT_EQ(bridge.form.Memo4.lines()[0],
              "There is no file " + bridge.platform.wsjtxLog.string() + ".");
    EXPECT_FALSE(bridge.form.Button23.enabled());

    // Browse answers with the fixture, which is listed at once.
    bridge.form.Button21Click();
    EXPECT_EQ(bridge.form.OpenDialog1.requests(), 1);
    // WSJT-X's data folder is not there: the dialog opens in the folder
    // that would hold it, not in the bridge's working folder.
    EXPECT_EQ(bridge.form.OpenDialog1.start(),
              contest::TextOfPath(bridge.platform.wsjtxLog.parent_path().parent_path()));
    bridge.form.OpenDialog1.choose(kFixture);
    EXPECT_EQ(bridge.form.Button23.caption(), "Recover 10 contacts");

    bridge.form.Edit41.set("15 June");
    bridge.form.Button22.click();
    ASSERT_EQ(bridge.errors.size(), 1u);
    EXPECT_TRUE(contest::StartsWith(bridge.errors[0], "'15 June' is not a time of the range"));
    EXPECT_FALSE(bridge.form.Button23.enabled());
    bridge.form.Button23Click();
    EXPECT_TRUE(Rows(bridge.db()).empty());

    bridge.form.Button24Click();
    EXPECT_FALSE(bridge.form.Panel1.visible());
}

// WSJT-X started with --rig-name keeps its log in "WSJT-X - <rig>": the
// panel offers those logs beside the default one, starts with one that is
// there, opens "Browse..." in WSJT-X's data folder and keeps the log chosen
// in Tarvex.ini for the next start.
TEST(Recovery, PanelOffersTheRigLogsAndKeepsTheChosenOne) {
    namespace fs = std::filesystem;
    Bridge bridge(kVhfContest);
    const fs::path data = bridge.dir.path() / "share";
    bridge.platform.wsjtxLog = data / "WSJT-X" / "wsjtx_log.adi";
    fs::create_directories(data / "WSJT-X");
    for (const char* rig : {"WSJT-X - IC7300", "WSJT-X - FT991"}) {
        fs::create_directories(data / rig);
        fs::copy_file(kFixture, data / rig / "wsjtx_log.adi");
    }
    fs::create_directories(data / "WSJT-Y - other");  // no WSJT-X folder
    EXPECT_EQ(
        WsjtxLogFiles(bridge.platform.wsjtxLog),
        (std::vector<fs::path>{bridge.platform.wsjtxLog, data / "WSJT-X - FT991" / "wsjtx_log.adi",
                               data / "WSJT-X - IC7300" / "wsjtx_log.adi"}));

    // The default log is missing: the first rig's is taken and listed, the
    // other offered by name.
    bridge.form.Button20Click();
    const fs::path ft991 = data / "WSJT-X - FT991" / "wsjtx_log.adi";
    EXPECT_EQ(bridge.form.Edit40.text(), contest::TextOfPath(ft991));
    EXPECT_EQ(bridge.form.Button23.caption(), "Recover 10 contacts");
    const std::vector<std::string> lines = bridge.form.Memo4.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "  " + contest::TextOfPath(data / "WSJT-X - IC7300" / "wsjtx_log.adi")),
              lines.end());
    bridge.form.Button21Click();
    EXPECT_EQ(bridge.form.OpenDialog1.start(), contest::TextOfPath(ft991.parent_path()));

    // The other one chosen is kept, and offered first at the next start.
    const fs::path ic7300 = data / "WSJT-X - IC7300" / "wsjtx_log.adi";
    bridge.form.OpenDialog1.choose(contest::TextOfPath(ic7300));
    EXPECT_TRUE(contest::Contains(bridge.File("Tarvex.ini"),
                                  "WSJTX_Log=" + contest::TextOfPath(ic7300) + "\r\n"))
        << bridge.File("Tarvex.ini");
    bridge.form.Edit40.set("");
    bridge.form.Settings.WsjtxLog.clear();
    contest::LoadBridgeSettings(bridge.form.Settings);
    bridge.form.Button20Click();
    EXPECT_EQ(bridge.form.Edit40.text(), contest::TextOfPath(ic7300));
    // With no folder there, Browse opens in the WSJT-X data folder.
    bridge.form.Edit40.set("/nowhere/wsjtx_log.adi");
    bridge.form.Button21Click();
    EXPECT_EQ(bridge.form.OpenDialog1.start(), contest::TextOfPath(data / "WSJT-X"));
}

}  // namespace
}  // namespace tarvex
