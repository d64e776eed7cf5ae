// The bridge's window logic driven as the shell drives it: datagrams handed
// to the intake, timers fired, boxes set.
#include "bridge_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "band_plan.h"
#include "bridge_status.h"
#include "contest_fixture.h"
#include "fake_platform.h"
#include "fake_udp.h"
#include "ini_file.h"
#include "sqlite_db.h"
#include "submission_archive.h"
#include "system_env.h"
#include "temp_dir.h"
#include "text.h"
#include "version.h"
#include "wsjtx_datagram.h"

namespace tarvex {
namespace {

using contest::Colour;
using testing_support::ReadFile;

const std::string kRecord =
    "<call:5>VK3AB <gridsquare:6>QF22LC <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
    "<qso_date:8>20240427 <time_on:6>010203 <qso_date_off:8>20240427 <time_off:6>010245 "
    "<band:3>20m <freq:9>14.075234 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD <eor>";

// Reads every contLog row as "column=value" texts, NULL as "NULL".
std::vector<std::map<std::string, std::string>> Rows(const std::filesystem::path& db) {
    contest::SqliteDb conn(db);
    contest::SqliteStatement q(conn, "select * from contLog order by sql_rowId");
    std::vector<std::map<std::string, std::string>> rows;
    while (q.Step()) {
        auto& row = rows.emplace_back();
        for (int i = 0; i < q.ColumnCount(); ++i)
            row[q.ColumnName(i)] = q.ColumnType(i) == contest::SqliteStatement::ValueType::Null
                                       ? "NULL"
                                       : q.ColumnText(i);
    }
    return rows;
}

class BridgeForm : public ::testing::Test {
protected:
    BridgeForm() {
        form.setErrorSink([this](const std::string& e) { errors.push_back(e); });
        testing_support::MakeContest(dir.path() / "Pellix.db3", "Winter Sprint");
        form.Settings.DbPath = dir.str() + "Pellix.db3";
        form.FormCreate({});
        form.FormActivate();
        errors.clear();
    }
    std::string File(const char* name) const { return ReadFile(dir.path() / name); }

    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    TForm1 form{platform, udp};
    std::vector<std::string> errors;
};

TEST_F(BridgeForm, StartUpBindsTheListenerAndEmptiesTheRecordBox) {
    EXPECT_EQ(udp.bound, (std::vector<std::uint16_t>{2333}));
    EXPECT_EQ(form.Edit7.text(), "");
    EXPECT_TRUE(form.Timer3.enabled());
    EXPECT_TRUE(form.WriteEnabled());
    EXPECT_EQ(form.Label39.caption(), "Tarvex Version : " + contest::GetVersionText());
    EXPECT_FALSE(form.Button4.visible());  // debug controls hidden without the switch
}

// Two bridges look different: the title names the port, and a second
// bridge (its port taken, or another bridge's fresh status in the contest's
// folder) opens offset from the first, not exactly over it.
TEST(BridgeStart, TitleNamesThePortAndASecondBridgeOpensOffset) {
    const struct {
        const char* what;
        bool portTaken;
        double otherStatusAge;  // seconds; below 0: no other bridge's status
        bool offset;
        const char* title;
    } cases[] = {
        {"alone", false, -1, false, "Tarvex on port 2333 : "},
        {"its port taken", true, -1, true, "Tarvex, not listening on port 2333 : "},
        {"another bridge writes in the folder", false, 1, true, "Tarvex on port 2333 : "},
        {"a bridge that stopped long ago", false, 600, false, "Tarvex on port 2333 : "},
    };
    for (const auto& c : cases) {
        testing_support::TempDir dir;
        testing_support::CurrentDir cwd{dir.path()};
        testing_support::FakePlatform platform;
        testing_support::FakeUdp udp;
        udp.failBind = c.portTaken;
        testing_support::MakeContest(dir.path() / "Pellix.db3", "Winter Sprint");
        if (c.otherStatusAge >= 0) {
            contest::BridgeStatus other;
            other.port = 2333;
            other.writtenUtc = platform.utc - c.otherStatusAge / 86400;
            contest::WriteBridgeStatus(dir.path(), other);
        }
        TForm1 form{platform, udp};
        form.setErrorSink([](const std::string&) {});
        form.Settings.DbPath = dir.str() + "Pellix.db3";
        form.FormCreate({});
        form.FormActivate();
        const int shift = c.offset ? 1 : 0;
        EXPECT_EQ(form.Form1.place().left > contest::kBridgeDefaultLeft, shift == 1) << c.what;
        EXPECT_EQ(form.Form1.place().top > contest::kBridgeDefaultTop, shift == 1) << c.what;
        EXPECT_TRUE(contest::StartsWith(form.Form1.title(), c.title))
            << c.what << ": " << form.Form1.title();
    }
}

TEST_F(BridgeForm, DatagramIsShownAndLogged) {
    form.IdUDPServer1UDPRead(kRecord);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.Edit12.text(), "2024-04-27 01:02:45");  // the end of the contact
    EXPECT_EQ(form.Edit13.text(), "VK3AB");
    EXPECT_EQ(form.Edit10.text(), "14075");
    EXPECT_EQ(form.Edit9.text(), "20 m");
    EXPECT_EQ(form.Edit24.text(), "14");
    EXPECT_EQ(form.Edit16.text(), "DIG");
    EXPECT_EQ(form.Edit15.text(), "QF22LC");
    EXPECT_EQ(form.Edit29.text(), "QF56OD");
    EXPECT_FALSE(form.Edit34.text().empty());
    EXPECT_EQ(form.Station.MyCall, "VK2XY");
    EXPECT_EQ(form.Shape2.colour(), Colour::Green);
    EXPECT_EQ(File("udp_log.txt"), kRecord + "\r\n");
    // The band as the log writer padded it for the database.
    EXPECT_EQ(File("calc_log.txt"),
              "27/04/2024 01:02:45,VK3AB,14075, 20 m ,DIG,QF22LC,-10 ,-12 ," + form.Qso.Heading +
                  "," + form.Qso.Heading.substr(0, form.Qso.Heading.find('/')) + ",\r\n");
    // The record box text goes to the pipeline untouched: still lower case.
    EXPECT_EQ(form.Edit7.text(), kRecord);
}

TEST_F(BridgeForm, ShowContactWritesTheBoxesInItsOrder) {
    std::vector<std::string> order;
    for (const char* name : {"Edit12", "Edit16", "Edit9", "Edit24", "Edit10", "Edit13", "Edit17",
                             "Edit19", "Edit18", "Edit20", "Edit15", "Edit29", "Edit34"})
        form.find(name)->setObserver([&order, name] { order.push_back(name); });
    form.IdUDPServer1UDPRead(kRecord);
    // Edit24 is written by ShowContact and again by the frequency box's
    // handler only if it differs; here it is written once, before Edit10.
    EXPECT_EQ(order,
              (std::vector<std::string>{"Edit12", "Edit16", "Edit9", "Edit24", "Edit10", "Edit13",
                                        "Edit17", "Edit18", "Edit15", "Edit29", "Edit34"}));
}

TEST_F(BridgeForm, SameTextTwiceRunsThePipelineOnceButIsLoggedTwice) {
    form.IdUDPServer1UDPRead(kRecord);
    form.Timer1Timer();
    EXPECT_EQ(form.Shape2.colour(), Colour::White);
    form.IdUDPServer1UDPRead(kRecord);
    EXPECT_EQ(form.Shape2.colour(), Colour::Green);
    EXPECT_EQ(contest::SplitLines(File("udp_log.txt")).size(), 2u);
    EXPECT_EQ(contest::SplitLines(File("calc_log.txt")).size(), 1u);
}

TEST_F(BridgeForm, HighBytesBecomeQuestionMarksAndNulEndsOnlyTheRecordBox) {
    const std::string bytes = "<call:3>a\xe9" + std::string(1, '\0') + "cd";
    form.CheckBox4.setChecked(true);
    form.IdUDPServer1UDPRead(bytes);
    EXPECT_EQ(form.Edit7.text(), "<call:3>a?");
    const std::string full = "<call:3>a?" + std::string(1, '\0') + "cd";
    EXPECT_EQ(File("udp_log.txt"), full + "\r\n");
    ASSERT_EQ(udp.echoes.size(), 1u);
    EXPECT_EQ(udp.echoes[0], std::make_pair(std::uint16_t{2334}, full));
    EXPECT_TRUE(errors.empty());  // no contact: listed with its reason, no box
    ASSERT_EQ(form.Memo3.lines().size(), 1u);
    EXPECT_EQ(form.StatusContact.tone(), contest::Tone::Warning);
}

// A contact the bridge cannot log is refused with a message that names it
// and says so, in the list and the status block, never in a box that would
// stand over the next contact; the datagram stays in the reception log.
TEST_F(BridgeForm, ContactsNotLoggedAreReportedAndListed) {
    platform.utc = contest::EncodeDate(2024, 4, 27) + contest::EncodeTime(1, 3, 10);
    struct Case {
        const char* what;
        std::string record, message;
    } cases[] = {
        {"no frequency", "<call:5>VK3AB <qso_date:8>20240427 <time_on:6>010203 <mode:3>SSB <eor>",
         "2024-04-27 01:02:03 VK3AB SSB: the record has no frequency; not logged"},
        {"630 m, below the band plan",
         "<call:6>VK2XYZ <mode:4>MFSK <submode:4>FST4 <qso_date:8>20240427 <time_on:6>113000 "
         "<freq:8>0.475700 <eor>",
         "2024-04-27 11:30:00 VK2XYZ 0.4757 MHz FST4: 630 m is outside the band plan; not "
         "logged"},
        {"length past the record", "<call:5>VK3AB <freq:6>14.074 <comment:99>tnx <eor>",
         "Record received 2024-04-27 01:03:10 UTC, VK3AB: comment 'tnx <eor>' is shorter than "
         "its length of 99: the record is cut short or its length is wrong; not logged"},
        {"no call", "<freq:6>14.074 <mode:3>FT8 <qso_date:8>20240427 <time_on:6>010203 <eor>",
         "Record received 2024-04-27 01:03:10 UTC: call '' is missing: a contact needs the other "
         "station's call; not logged"},
        {"time that is none",
         "<call:5>VK3AB <qso_date:8>20240427 <time_on:6>016100 <freq:6>14.074 <mode:3>FT8",
         "Record received 2024-04-27 01:03:10 UTC, VK3AB 14.074 MHz 20 m FT8: time_on '016100' "
         "is not a time (HHMMSS); not logged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form.IdUDPServer1UDPRead(c.record);
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(form.Memo3.lines().front(), c.message);  // newest first
        EXPECT_TRUE(contest::Contains(form.StatusContact.caption(), "not logged"));
    }
    EXPECT_EQ(form.Memo3.lines().size(), std::size(cases));
    EXPECT_EQ(contest::SplitLines(File("udp_log.txt")).size(), std::size(cases));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "calc_log.txt"));
    EXPECT_EQ(Rows(dir.path() / "Pellix.db3").size(), 0u);

    // The list keeps the newest 50 until the operator clears it.
    for (int i = 0; i < 60; ++i)
        form.IdUDPServer1UDPRead("<call:5>VK3AB <freq:6>14.074 <n:" + std::to_string(i) + ">");
    EXPECT_EQ(form.Memo3.lines().size(), 50u);
    form.Button19.click();
    EXPECT_TRUE(form.Memo3.lines().empty());
}

TEST_F(BridgeForm, MalformedRecordsAreReportedAndTheNextOneWorks) {
    struct Case {
        std::string record, error;
    } cases[] = {
        {"<call:100>VK3AB <qso_date:8>20240427 <time_on:6>010203", "is shorter than its length"},
        {"<call:5>VK3AB <qso_date:8>20240427 <time_on:4>0161 <freq:6>14.074",
         "time_on '0161' is not a time"},
        {"<call:5>VK3AB <time_on:6>010203 <freq:6>14.074", "qso_date '' is missing"},
        {"<call:5>VK3AB <qso_date:8>20240427 <time_on:6>010203 <freq:5>14,07",
         "freq '14,07' is not a frequency in MHz"},
    };
    for (const auto& c : cases) {
        form.IdUDPServer1UDPRead(c.record);
        const std::string& listed = form.Memo3.lines().front();
        EXPECT_TRUE(contest::Contains(listed, c.error)) << listed;
        EXPECT_TRUE(contest::EndsWith(listed, "; not logged")) << listed;
        EXPECT_TRUE(contest::Contains(form.StatusContact.caption(), c.error))
            << form.StatusContact.caption();
    }
    form.IdUDPServer1UDPRead(kRecord);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(contest::SplitLines(File("udp_log.txt")).size(), 5u);
    EXPECT_EQ(contest::SplitLines(File("calc_log.txt")).size(), 1u);
}

// WSJT-X's main server sends its binary messages: the "Logged ADIF" one is
// the contact, the others come every few seconds and leave no trace.
TEST_F(BridgeForm, WsjtxBinaryMessagesLogTheirContactAndNothingElse) {
    const std::string record =
        "<call:5>VK3AB <gridsquare:6>QF22LC <mode:3>FT8 <qso_date:8>20240427 "
        "<time_on:6>010203 <freq:9>14.075234 <my_gridsquare:6>QF56OD";
    form.CheckBox4.setChecked(true);
    form.IdUDPServer1UDPRead(testing_support::WsjtxHeartbeat(), 50000);
    form.IdUDPServer1UDPRead(testing_support::WsjtxMessage(2), 50000);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "udp_log.txt"));
    EXPECT_EQ(form.Edit7.text(), "");
    EXPECT_EQ(form.Shape2.colour(), Colour::White);

    const std::string logged = testing_support::WsjtxLoggedAdif(record);
    form.IdUDPServer1UDPRead(logged, 50000);
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.Edit13.text(), "VK3AB");
    EXPECT_EQ(Rows(dir.path() / "Pellix.db3").size(), 1u);
    EXPECT_EQ(File("udp_log.txt"),
              " <adif_ver:5>3.1.0 <programid:6>WSJT-X <EOH> " + record + " <EOR>\r\n");
    // Echoed unchanged, every message, so that the next program reads them too.
    ASSERT_EQ(udp.echoes.size(), 3u);
    EXPECT_EQ(udp.echoes[2].second, logged);
    EXPECT_EQ(udp.echoes[0].second, testing_support::WsjtxHeartbeat());
}

// Datagrams of no known kind are logged as received, and reported once a
// minute at most, naming the port they came from.
TEST_F(BridgeForm, StrayDatagramsAreReportedAtMostOnceAMinute) {
    platform.utc = 45000.25;
    form.IdUDPServer1UDPRead("hello there", 50123);
    form.IdUDPServer1UDPRead("\x01\x02", 50124);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "A datagram from port 50123 was ignored: it is neither an ADIF record nor a WSJT-X "
              "message. (Such datagrams are reported at most once a minute.)");
    platform.utc += 59.0 / 86400;
    form.IdUDPServer1UDPRead("hello", 50125);
    EXPECT_EQ(errors.size(), 1u);
    platform.utc += 1.0 / 86400;
    form.IdUDPServer1UDPRead("hello", 50126);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(contest::Contains(errors[1], "port 50126")) << errors[1];
    EXPECT_EQ(form.Edit7.text(), "");  // no pipeline ran
    EXPECT_TRUE(form.Memo3.lines().empty());
    EXPECT_EQ(contest::SplitLines(File("udp_log.txt")).size(), 4u);
}

// The plain-text logs are the operator's copies: one that cannot be written
// stops no contact and takes no box; the calculation log's failure is told
// in the status block, once.
TEST_F(BridgeForm, UnwritableLogsStopNoContact) {
    std::filesystem::create_directory(dir.path() / "udp_log.txt");
    std::filesystem::create_directory(dir.path() / "calc_log.txt");
    form.CheckBox4.setChecked(true);
    form.IdUDPServer1UDPRead(kRecord);
    EXPECT_TRUE(udp.echoes.empty());  // an echo follows the reception log's line
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Rows(dir.path() / "Pellix.db3").size(), 1u);
    EXPECT_TRUE(contest::Contains(form.StatusWaiting.caption(), "calc_log.txt"))
        << form.StatusWaiting.caption();
}

TEST_F(BridgeForm, IdleTimerClosesWritingAfterFiveTicks) {
    form.IdUDPServer1UDPRead(kRecord);
    form.Shape1.setColour(Colour::Red);
    EXPECT_TRUE(form.Timer2.enabled());
    for (int i = 0; i < 4; ++i) form.Timer2Timer();
    EXPECT_TRUE(form.WriteEnabled());
    form.Timer2Timer();
    EXPECT_FALSE(form.WriteEnabled());
    EXPECT_FALSE(form.Timer2.enabled());
    EXPECT_EQ(form.IdleTicks, 0);
    EXPECT_EQ(form.Shape1.colour(), Colour::White);
}

TEST_F(BridgeForm, ClockAndSlotFollowThePlatformClock) {
    platform.utc = contest::EncodeDate(2024, 4, 27) + contest::EncodeTime(3, 4, 5);
    form.Timer1Timer();
    EXPECT_EQ(form.Edit38.text(), "2024-04-27 03:04:05");
    // Slot 1 of a block (0.864 s to 1.728 s into it) belongs to the bridge.
    platform.local = 45000 + 1.0 / 86400;
    form.Timer3Timer();
    EXPECT_TRUE(form.DbSlotOpen);
    platform.local = 45000 + 2.0 / 86400;
    form.Timer3Timer();
    EXPECT_FALSE(form.DbSlotOpen);
}

// A port that cannot be used leaves the listener where it was: the label
// and the box keep naming the port held, and that is the one saved.
TEST_F(BridgeForm, PortBoxRebindsOrReportsAndKeepsTheListener) {
    form.Edit3.set("3000");
    EXPECT_EQ(udp.bound.back(), 3000);
    EXPECT_EQ(form.Label4.caption(), "Listens UDP port 3000");
    for (const char* bad : {"abc", "99999", "0", "3001"}) {
        errors.clear();
        udp.failBind = std::string(bad) == "3001";  // taken by another program
        form.Edit3.set(bad);
        ASSERT_EQ(errors.size(), 1u) << bad;
        EXPECT_TRUE(contest::EndsWith(errors[0], "Still listening on port 3000.")) << errors[0];
        EXPECT_EQ(form.Edit3.text(), "3000") << bad;
        EXPECT_EQ(form.Label4.caption(), "Listens UDP port 3000") << bad;
    }
    EXPECT_EQ(udp.bound.back(), 3000);
    EXPECT_EQ(form.Warnings(), "");
    form.FormClose();
    EXPECT_TRUE(contest::Contains(File("Tarvex.ini"), "UDP_In=3000"));
}

// A port taken at start-up: the bridge says it listens nowhere, reports it
// once, and takes the port when it comes free.
TEST(BridgeStart, PortTakenAtStartUpIsTriedAgainUntilItIsFree) {
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::MakeContest(dir.path() / "Pellix.db3", "Winter Sprint");
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    udp.failBind = true;
    TForm1 form{platform, udp};
    std::vector<std::string> errors;
    form.setErrorSink([&](const std::string& e) { errors.push_back(e); });
    form.FormCreate({});
    form.FormActivate();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Not listening on port 2333: Address already in use. The bridge tries again every "
              "few seconds.");
    EXPECT_EQ(form.Label4.caption(), "Not listening");
    EXPECT_EQ(form.Warnings(), "Not listening on port 2333: Address already in use");
    EXPECT_TRUE(form.ContestOpen);  // the rest of the start-up ran
    for (int i = 0; i < 6; ++i) form.Timer5Timer();
    EXPECT_EQ(errors.size(), 1u);  // the tries do not report again
    udp.failBind = false;
    for (int i = 0; i < 3; ++i) form.Timer5Timer();
    EXPECT_EQ(udp.bound, (std::vector<std::uint16_t>{2333}));
    EXPECT_EQ(form.Label4.caption(), "Listens UDP port 2333");
    EXPECT_EQ(form.Warnings(), "");
    EXPECT_FALSE(form.Timer5.enabled());
}

// The echo port is only sent to: a port change names the new one, the
// listener alone is bound, and the echo follows the port.
TEST_F(BridgeForm, EchoSwitchNamesTheEchoPortAndEchoesThere) {
    form.FormCreate({"/udp_echo"});
    EXPECT_TRUE(form.Label3.visible());
    form.Edit3.set("3000");
    EXPECT_EQ(udp.bound.back(), 3000);
    EXPECT_EQ(std::count(udp.bound.begin(), udp.bound.end(), 3001), 0);
    EXPECT_EQ(form.Label3.caption(), "Echos UDP on port 3001");
    form.CheckBox4.setChecked(true);
    form.IdUDPServer1UDPRead(kRecord);
    ASSERT_EQ(udp.echoes.size(), 1u);
    EXPECT_EQ(udp.echoes[0].first, 3001);
}

TEST_F(BridgeForm, FrequencyBoxTypedByHandSetsTheBandNumber) {
    form.Edit10.set("144174");
    EXPECT_EQ(form.Edit24.text(), "144");
    form.Edit10.set("14.0");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(form.Edit24.text(), "144");  // keeps its text
}

TEST_F(BridgeForm, SwitchesMatchOnlyAtTheStartOfAParameter) {
    form.FormCreate({"/DBFOLDER=/home/op/debug/", "--Udp_Echo", "/debugger"});
    EXPECT_FALSE(form.HasSwitch("DEBUG"));
    EXPECT_TRUE(form.HasSwitch("UDP_ECHO"));
    EXPECT_TRUE(form.HasSwitch("DBFOLDER"));
}

TEST_F(BridgeForm, ContactBecomesOneRowWithItsExactValues) {
    EXPECT_TRUE(form.ContestOpen);
    EXPECT_EQ(form.Label2.caption(), "Contest");
    EXPECT_EQ(form.Edit2.text(), "Winter Sprint");
    EXPECT_EQ(form.Edit1.text(), "VK2XY");
    EXPECT_EQ(form.Edit35.text(), "");  // no contLog entry yet
    form.IdUDPServer1UDPRead(kRecord);
    ASSERT_TRUE(errors.empty()) << errors.front();
    const auto rows = Rows(dir.path() / "Pellix.db3");
    ASSERT_EQ(rows.size(), 1u);
    const auto& r = rows[0];
    EXPECT_EQ(r.at("sql_zDTime"), "2024-04-27 01:02:45");
    EXPECT_EQ(r.at("sql_Band"), " 20 m ");
    EXPECT_EQ(r.at("sql_iBand"), "    14");
    EXPECT_EQ(r.at("sql_Freq"), "14075");
    EXPECT_EQ(r.at("sql_callSign"), "VK3AB");
    EXPECT_EQ(r.at("sql_homeSign"), "VK3AB");
    EXPECT_EQ(r.at("sql_Mode"), "DIG");
    EXPECT_EQ(r.at("sql_WLctr"), "QF22LC");
    EXPECT_EQ(r.at("sql_WLctr4"), "QF22");
    EXPECT_EQ(r.at("sql_ALctr"), "QF56OD");
    EXPECT_EQ(r.at("sql_Seq"), "1714179765");
    EXPECT_EQ(r.at("sql_pcMode"), "FT8");   // the mode as WSJT-X named it
    EXPECT_EQ(r.at("sql_Points"), "NULL");  // no scoring rule for this contest
    EXPECT_EQ(r.at("sql_nmbSent"), "NULL");
    EXPECT_EQ(r.at("sql_Name"), "NULL");
    EXPECT_EQ(form.Edit35.text(), "1");
    EXPECT_EQ(form.Shape3.colour(), Colour::Green);  // the database took the contact
    for (int i = 0; i < 5; ++i) form.Timer2Timer();
    EXPECT_EQ(form.Shape3.colour(), Colour::White);  // idle: the lamp goes out
    const std::string sqlwr = ReadFile(dir.path() / "sqlwr.txt");
    EXPECT_TRUE(contest::StartsWith(
        sqlwr, "Insert into contlog ( sql_zDTime,sql_Mode,sql_band,sql_iband,"));
    EXPECT_TRUE(contest::EndsWith(sqlwr, "'1714179765','FT8' )\r\n")) << sqlwr;
    EXPECT_EQ(contest::SplitLines(sqlwr).size(), 1u);
}

TEST_F(BridgeForm, WritingStopsWhenTheIdleTimerHasClosedIt) {
    for (int i = 0; i < 5; ++i) form.Timer2Timer();  // the auto-close after start-up
    EXPECT_FALSE(form.WriteEnabled());
    form.IdUDPServer1UDPRead(kRecord);  // connects again and enables writing
    EXPECT_EQ(Rows(dir.path() / "Pellix.db3").size(), 1u);
}

// Under JM a second contact with the station on the same band within the
// same two-hour period scores 0 and the contact light turns red; the same
// contact received again (WSJT-X's two servers both on) is logged once: not
// written again, not listed as not logged, the light yellow.
TEST_F(BridgeForm, ReworkInsideThePeriodScoresZeroAndDuplicatesAreNotWritten) {
    form.RadioGroup1.select(2);  // JM
    const std::string second =
        "<call:5>VK3AB <gridsquare:6>QF22LC <mode:2>CW <qso_date:8>20240427 "
        "<time_on:6>014500 <freq:6>14.030 <my_gridsquare:6>QF56OD";
    form.IdUDPServer1UDPRead(kRecord);
    EXPECT_EQ(form.Edit27.text(), "1");
    form.IdUDPServer1UDPRead(second);
    EXPECT_EQ(form.Edit27.text(), "0");
    EXPECT_EQ(form.Shape1.colour(), Colour::Red);
    EXPECT_EQ(form.Qso.RejectNote, "VK3AB Re-work time fail, ");
    EXPECT_EQ(form.Edit4.text(), "1");
    EXPECT_EQ(form.Memo2.lines().size(), 1u);  // the first contact, listed

    form.IdUDPServer1UDPRead(second + " ");  // the same contact again
    EXPECT_FALSE(form.Qso.WriteAllowed);
    EXPECT_TRUE(form.Memo3.lines().empty());
    EXPECT_EQ(form.Shape1.colour(), Colour::Yellow);
    EXPECT_EQ(form.Edit4.text(), "1");
    EXPECT_EQ(contest::SplitLines(File("calc_log.txt")).size(), 2u);  // no line for the copy
    const auto rows = Rows(dir.path() / "Pellix.db3");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("sql_Points"), "1");
    EXPECT_EQ(rows[1].at("sql_Points"), "0");
    form.Timer2Timer();
    for (int i = 0; i < 5; ++i) form.Timer2Timer();
    EXPECT_EQ(form.Shape1.colour(), Colour::White);
}

// A locator that is no Maidenhead square is stored as received, with no
// distance, scores as a contact without a locator, and is named in a warning.
TEST_F(BridgeForm, DoubtfulLocatorEarnsNoDistancePoints) {
    std::vector<std::string> infos;
    form.setInfoSink([&](const std::string& t) { infos.push_back(t); });
    form.RadioGroup1.select(1);  // VHF: points by distance
    const auto record = [](const std::string& grid, const char* time) {
        return "<call:5>VK3AB " + grid + "<mode:3>FT8 <qso_date:8>20240427 <time_on:6>" + time +
               " <freq:7>144.174 <my_gridsquare:6>QF56OD <eor>";
    };
    form.IdUDPServer1UDPRead(record("<gridsquare:6>QF22LC ", "010000"));
    const std::string valid = form.Edit27.text();
    form.IdUDPServer1UDPRead(record("", "020000"));
    const std::string none = form.Edit27.text();
    form.IdUDPServer1UDPRead(record("<gridsquare:6>zz99zz ", "030000"));
    EXPECT_EQ(form.Edit27.text(), none);
    EXPECT_NE(form.Edit27.text(), valid);
    EXPECT_EQ(form.Edit34.text(), "");
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(infos.empty());  // the status block tells it, under the contact
    EXPECT_TRUE(contest::EndsWith(form.StatusContact.caption(),
                                  "\nlocator ZZ99ZZ is no locator, so no distance"))
        << form.StatusContact.caption();
    const auto rows = Rows(dir.path() / "Pellix.db3");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].at("sql_WLctr"), "ZZ99ZZ");
    EXPECT_EQ(rows[2].at("sql_Heading"), "NULL");
    EXPECT_EQ(rows[2].at("sql_Points"), rows[1].at("sql_Points"));
}

// The status line follows the contacts of the case above and a record
// that cannot be read: each line stays until the next contact.
TEST_F(BridgeForm, StatusLineTellsWhatBecameOfTheLastContact) {
    const std::string listening = "Listening on 127.0.0.1 and ::1 port 2333";
    EXPECT_EQ(form.StatusBlockText(), listening);
    form.RadioGroup1.select(2);  // JM
    const std::string second =
        "<call:5>VK3AB <gridsquare:6>QF22LC <mode:2>CW <qso_date:8>20240427 "
        "<time_on:6>014500 <freq:6>14.030 <my_gridsquare:6>QF56OD";
    using contest::Tone;
    // Each outcome in its own part and tone; the listener's part stays plain.
    // A copy shows the stored contact's points and entry, in the line and
    // the Points box, as its first arrival did.
    const struct {
        std::string datagram, line;
        Tone tone;
        const char* pointsBox;  // nullptr: not looked at
    } steps[] = {
        {kRecord, "01:02 VK3AB 20 m DIG: logged, 1 point, #1", Tone::Good, "1"},
        {second, "01:45 VK3AB 20 m CW: re-work of 01:02, 0 points, #2", Tone::Caution, "0"},
        {kRecord + " ", "01:02 VK3AB 20 m DIG: received twice, logged once, 1 point, #1",
         Tone::Good, "1"},
        {second + " ", "01:45 VK3AB 20 m CW: received twice, logged once, 0 points, #2", Tone::Good,
         "0"},
        {"<call:5>VK9ZZ <mode:3>FT8 <eor>",
         "VK9ZZ DIG: not logged: qso_date '' is missing: the record has no date", Tone::Warning,
         nullptr},
    };
    for (const auto& step : steps) {
        form.IdUDPServer1UDPRead(step.datagram);
        EXPECT_EQ(form.StatusBlockText(), listening + "\n" + step.line) << step.datagram;
        if (step.pointsBox) {
            EXPECT_EQ(form.Edit27.text(), step.pointsBox) << step.datagram;
        }
        EXPECT_EQ(form.StatusContact.caption(), step.line);
        EXPECT_EQ(form.StatusContact.tone(), step.tone) << step.datagram;
        EXPECT_EQ(form.StatusLine.tone(), Tone::Plain) << step.datagram;
        for (int i = 0; i < 6; ++i) form.Timer2Timer();  // the lights go out, the line stays
        form.Timer1Timer();
        EXPECT_EQ(form.StatusBlockText(), listening + "\n" + step.line) << step.datagram;
    }

    // A port that cannot be bound leaves the bridge where it listens, and
    // the line says so; the next one that can be bound is told.
    udp.failBind = true;
    form.Edit3.set("3000");
    EXPECT_TRUE(contest::StartsWith(form.StatusBlockText(), listening + "\n"))
        << form.StatusBlockText();
    udp.failBind = false;
    form.Edit3.set("3001");
    EXPECT_TRUE(
        contest::StartsWith(form.StatusBlockText(), "Listening on 127.0.0.1 and ::1 port 3001\n"));
}

TEST_F(BridgeForm, DatabaseFaultsAreReportedAndTheNextDatagramGoesOn) {
    // A file that is not a database any more.
    { std::ofstream(dir.path() / "Pellix.db3", std::ios::trunc) << std::string(4096, 'x'); }
    form.IdUDPServer1UDPRead(kRecord);
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(contest::Contains(errors.back(), "not a database")) << errors.back();
    EXPECT_TRUE(contest::Contains(errors.back(), "The contact waits")) << errors.back();
    form.IdUDPServer1UDPRead(kRecord + " ");
    EXPECT_EQ(contest::SplitLines(File("udp_log.txt")).size(), 2u);
    EXPECT_EQ(form.Waiting(), 2u);            // behind the first, not lost
    EXPECT_TRUE(form.Memo3.lines().empty());  // waiting is not "not logged"
}

std::vector<std::string> CallsOf(const std::filesystem::path& db) {
    std::vector<std::string> calls;
    for (const auto& row : Rows(db)) calls.push_back(row.at("sql_callSign"));
    return calls;
}

std::string RecordOf(const std::string& call, const std::string& time) {
    return "<call:" + std::to_string(call.size()) + ">" + call +
           " <gridsquare:6>QF22LC <mode:3>FT8 <qso_date:8>20240427 <time_on:6>" + time +
           " <freq:9>14.075234 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD <eor>";
}

// Contacts that meet a locked database wait, in order, visibly, with one
// box for the cause; the timer writes them once the lock is gone, each
// once, and says so once. The points are counted once, not per try.
TEST_F(BridgeForm, LockedDatabaseMakesContactsWaitAndTheTimerWritesThem) {
    form.RadioGroup1.select(2);  // JM: a rule check reads the log first
    std::vector<std::string> infos;
    form.setInfoSink([&](const std::string& t) { infos.push_back(t); });
    {
        contest::SqliteDb holder(dir.path() / "Pellix.db3");
        holder.Execute("begin exclusive");
        form.IdUDPServer1UDPRead(RecordOf("VK3ABC", "041200"));
        form.IdUDPServer1UDPRead(RecordOf("VK4DEF", "041500"));
        form.IdUDPServer1UDPRead(RecordOf("VK4DEF", "041500"));  // the same again: already waiting
        form.Timer5Timer();                                      // still locked
        form.IdUDPServer1UDPRead(RecordOf("ZL1XYZ", "042000"));
        EXPECT_EQ(form.Waiting(), 3u);
        EXPECT_EQ(form.Warnings(),
                  "3 contacts not yet in the database (database is locked): VK3ABC 0412, VK4DEF "
                  "0415, ZL1XYZ 0420");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "The contest database \"" + dir.str() +
                                 "Pellix.db3\" cannot be written: database is locked. The contact "
                                 "waits, with those received after it, and is written as soon as "
                                 "the database can be written.");
        EXPECT_TRUE(form.Timer5.enabled());
        holder.Execute("rollback");
    }
    form.Timer5Timer();
    // The copy of VK4DEF is received twice and logged once.
    EXPECT_EQ(CallsOf(dir.path() / "Pellix.db3"),
              (std::vector<std::string>{"VK3ABC", "VK4DEF", "ZL1XYZ"}));
    EXPECT_EQ(form.Waiting(), 0u);
    EXPECT_EQ(form.Warnings(), "");
    EXPECT_TRUE(infos.empty());  // good news needs no box: the status line tells it
    EXPECT_TRUE(contest::Contains(form.StatusBlockText(),
                                  "All contacts that waited for the database are done: 3 written."))
        << form.StatusBlockText();
    EXPECT_EQ(form.Edit4.text(), "3");  // one point each, counted once
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(contest::SplitLines(File("udp_log.txt")).size(), 4u);  // every copy received
    EXPECT_EQ(contest::SplitLines(File("calc_log.txt")).size(), 3u);
    EXPECT_EQ(form.intake.Journal().Unfinished(), 0u);

    // Sent again once it is stored: received twice, logged once, no fault.
    // A record that is no contact is not stored: a copy of it is one entry
    // of the not-logged list all the same; neither takes a box.
    form.IdUDPServer1UDPRead(RecordOf("ZL1XYZ", "042000"));
    EXPECT_EQ(form.Shape1.colour(), Colour::Yellow);
    EXPECT_TRUE(contest::Contains(form.StatusBlockText(), "received twice, logged once"))
        << form.StatusBlockText();
    const std::string bad = "<call:5>VK3AB <time_on:6>010203 <freq:6>14.074";
    form.IdUDPServer1UDPRead(bad);
    form.IdUDPServer1UDPRead(bad);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(form.Memo3.lines().size(), 1u);
    EXPECT_EQ(Rows(dir.path() / "Pellix.db3").size(), 3u);
}

// Refusals sorted by who is at fault: a row the database refuses for itself
// (a trigger another program added) is not logged with the database's
// reason and the queue goes on; a table that lacks a column is the file's
// fault: contacts wait, and once it is put right all are written, once, in
// order.
TEST_F(BridgeForm, RefusalsOfTheRowAndFaultsOfTheFileAreToldApart) {
    const auto db = dir.path() / "Pellix.db3";
    contest::SqliteDb(db).Execute(
        "create trigger no_vk9 before insert on contLog when new.sql_callSign like 'VK9%' "
        "begin select raise(abort, 'no VK9 in this contest'); end;");
    form.IdUDPServer1UDPRead(RecordOf("VK9XX", "040000"));
    for (const char* call : {"VK3AA", "VK3AB", "VK3AC", "VK3AD", "VK3AE"})
        form.IdUDPServer1UDPRead(RecordOf(call, "041000"));
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_FALSE(form.Memo3.lines().empty());
    EXPECT_TRUE(contest::Contains(form.Memo3.lines().back(), "no VK9 in this contest"))
        << form.Memo3.lines().back();
    EXPECT_EQ(CallsOf(db), (std::vector<std::string>{"VK3AA", "VK3AB", "VK3AC", "VK3AD", "VK3AE"}));
    EXPECT_EQ(form.Waiting(), 0u);

    contest::SqliteDb(db).Execute("alter table contLog drop column sql_Heading");
    form.IdUDPServer1UDPRead(RecordOf("ZL1AA", "042000"));
    form.IdUDPServer1UDPRead(RecordOf("ZL1AB", "042100"));
    EXPECT_EQ(form.Waiting(), 2u);
    EXPECT_EQ(errors.size(), 1u);  // one box for the cause
    EXPECT_TRUE(contest::Contains(form.Warnings(), "sql_Heading")) << form.Warnings();
    form.Timer5Timer();
    EXPECT_EQ(form.Waiting(), 2u);  // still wrong: still waiting, not dropped
    contest::SqliteDb(db).Execute("alter table contLog add column sql_Heading TEXT");
    form.Timer5Timer();
    EXPECT_EQ(form.Waiting(), 0u);
    EXPECT_EQ(CallsOf(db), (std::vector<std::string>{"VK3AA", "VK3AB", "VK3AC", "VK3AD", "VK3AE",
                                                     "ZL1AA", "ZL1AB"}));
    EXPECT_EQ(errors.size(), 1u);
}

// After a crash the journal may hold a contact whose row was committed
// just before: at the next start it is found stored and not written again,
// while the one after it is written.
TEST(BridgeStart, ContactsLeftInTheJournalAreWrittenOnceAtStartUp) {
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::MakeContest(dir.path() / "Pellix.db3", "Winter Sprint");
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    {
        TForm1 first{platform, udp};
        first.FormCreate({});
        first.FormActivate();
        first.IdUDPServer1UDPRead(RecordOf("VK3ABC", "041200"));
        first.FormClose();
    }
    {
        PendingStore crashed;  // as the crash left it: committed, not yet finished
        crashed.Open(dir.path() / "Tarvex.pending");
        crashed.Take({RecordOf("VK3ABC", "041200"), RecordOf("VK4DEF", "041500")}, 0);
    }
    TForm1 form{platform, udp};
    std::vector<std::string> errors;
    form.setErrorSink([&](const std::string& e) { errors.push_back(e); });
    form.FormCreate({});
    form.FormActivate();  // writes what the journal holds
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(CallsOf(dir.path() / "Pellix.db3"), (std::vector<std::string>{"VK3ABC", "VK4DEF"}));
    EXPECT_EQ(form.Waiting(), 0u);
}

// The list of contacts not logged is the operator's to-do list: a restart
// keeps it (below what the new run lists) until "Clear" empties it.
TEST(BridgeStart, ContactsNotLoggedSurviveARestartUntilCleared) {
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::MakeContest(dir.path() / "Pellix.db3", "Winter Sprint");
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    const std::string noFrequency =
        "<call:5>VK3AB <qso_date:8>20240427 <time_on:6>010203 <mode:3>SSB <eor>";
    {
        TForm1 first{platform, udp};
        first.FormCreate({});
        first.FormActivate();
        first.IdUDPServer1UDPRead(noFrequency);
        ASSERT_EQ(first.Memo3.lines().size(), 1u);
        first.FormClose();
    }
    TForm1 form{platform, udp};
    form.FormCreate({});
    form.FormActivate();
    ASSERT_EQ(form.Memo3.lines().size(), 1u);
    EXPECT_TRUE(contest::Contains(form.Memo3.lines()[0], "the record has no frequency"));
    form.Button19.click();
    form.FormClose();
    TForm1 third{platform, udp};
    third.FormCreate({});
    third.FormActivate();
    EXPECT_TRUE(third.Memo3.lines().empty());
}

// A contest database that cannot be used at start-up is named with its
// fault; the bridge still listens, keeps what it receives, and writes it
// once the file is put right.
TEST(BridgeStart, UnusableDatabaseAtStartUpKeepsContactsUntilItIsRight) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
        std::string message;  // after the file's name
        std::string cause;    // in the warning
    } cases[] = {
        {"not a database",
         [](const auto& db) { std::ofstream(db, std::ios::trunc) << std::string(4096, 'x'); },
         "\" cannot be read: file is not a database", "file is not a database"},
        {"no contest tables", [](const auto& db) { std::ofstream(db, std::ios::trunc); },
         "\" is not a contest database: it has no table Contest", "it has no table Contest"},
        {"no log table",
         [](const auto& db) { contest::SqliteDb(db).Execute("drop table contLog"); },
         "\" is not a contest database: it has no table contLog", "it has no table contLog"},
    };
    for (const auto& c : cases) {
        testing_support::TempDir dir;
        testing_support::CurrentDir cwd{dir.path()};
        const auto db = dir.path() / "Pellix.db3";
        testing_support::MakeContest(db, "Winter Sprint");
        std::filesystem::copy_file(db, dir.path() / "good.db3");
        c.spoil(db);
        testing_support::FakePlatform platform;
        testing_support::FakeUdp udp;
        TForm1 form{platform, udp};
        std::vector<std::string> errors;
        form.setErrorSink([&](const std::string& e) { errors.push_back(e); });
        form.FormCreate({});
        form.FormActivate();
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_TRUE(contest::StartsWith(errors[0], "The contest database \"" + db.string() +
                                                       c.message + ". Contacts received are kept"))
            << errors[0];
        EXPECT_EQ(udp.bound, (std::vector<std::uint16_t>{2333})) << c.name;
        form.IdUDPServer1UDPRead(RecordOf("VK3ABC", "041200"));
        form.IdUDPServer1UDPRead(RecordOf("VK4DEF", "041500"));
        EXPECT_EQ(form.Warnings(),
                  "2 contacts not yet in the database (" + c.cause + "): VK3ABC 0412, VK4DEF 0415")
            << c.name;
        form.Timer5Timer();
        EXPECT_EQ(errors.size(), 1u) << c.name;  // one box for the cause
        std::filesystem::remove(db);             // (overwriting copies fail with MinGW's library)
        std::filesystem::copy_file(dir.path() / "good.db3", db);
        {
            // Put right, but locked now: a new cause, told once, then gone.
            contest::SqliteDb holder(db);
            holder.Execute("begin exclusive");
            form.Timer5Timer();
            form.Timer5Timer();
            ASSERT_EQ(errors.size(), 2u) << c.name;
            EXPECT_TRUE(contest::Contains(errors[1], "\" cannot be read: database is locked"))
                << errors[1];
            EXPECT_TRUE(contest::StartsWith(form.Warnings(),
                                            "2 contacts not yet in the database (database is "
                                            "locked)"))
                << form.Warnings();
            holder.Execute("rollback");
        }
        form.Timer5Timer();
        EXPECT_EQ(CallsOf(db), (std::vector<std::string>{"VK3ABC", "VK4DEF"})) << c.name;
        EXPECT_EQ(form.Edit2.text(), "Winter Sprint") << c.name;
        EXPECT_EQ(form.Warnings(), "") << c.name;
    }
}

TEST_F(BridgeForm, DroppedDatagramsAreShown) {
    udp.drops = 7;
    form.Timer1Timer();
    EXPECT_EQ(form.Warnings(),
              "7 datagrams were dropped by the system before the bridge could read them");
}

// The status file the manager reads follows the bridge: where it listens,
// the last contact, its end. A second bridge on the contest, refused the
// journal, leaves the running bridge's file alone, at its ticks and its end.
TEST_F(BridgeForm, StatusFileFollowsTheBridgeAndNotASecondOne) {
    form.Timer1Timer();
    std::optional<contest::BridgeStatus> status = contest::ReadBridgeStatus(dir.path());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->port, 2333);
    EXPECT_FALSE(status->last);
    EXPECT_FALSE(status->stopped);

    form.IdUDPServer1UDPRead(kRecord);
    form.Timer1Timer();
    status = contest::ReadBridgeStatus(dir.path());
    ASSERT_TRUE(status && status->last);
    EXPECT_EQ(status->last->callSign, "VK3AB");
    EXPECT_EQ(status->last->band, "20 m");
    EXPECT_EQ(status->last->outcome, contest::BridgeStatus::Outcome::Logged);
    // The same contact again (WSJT-X's other server): in the log already,
    // which is no contact refused.
    form.IdUDPServer1UDPRead(kRecord);
    form.Timer1Timer();
    status = contest::ReadBridgeStatus(dir.path());
    ASSERT_TRUE(status && status->last);
    EXPECT_EQ(status->last->outcome, contest::BridgeStatus::Outcome::AlreadyLogged);
    EXPECT_EQ(contest::BridgeStatusLine(status, status->writtenUtc).text,
              "Bridge: listening on 2333 - last 01:02 VK3AB 20 m already logged - 0 waiting");
    const std::string running = File("Tarvex.status");

    {
        testing_support::FakeUdp otherUdp;
        TForm1 second{platform, otherUdp};
        second.setErrorSink([](const std::string&) {});
        second.Settings.DbPath = dir.str() + "Pellix.db3";
        second.FormCreate({});
        second.FormActivate();
        second.Timer1Timer();
        second.FormClose();
    }
    EXPECT_EQ(File("Tarvex.status"), running);

    form.FormClose();
    status = contest::ReadBridgeStatus(dir.path());
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->stopped);
}

TEST_F(BridgeForm, CloseSavesSettingsAndTheRejectNote) {
    form.Qso.RejectNote = "VK3AB Re-work time fail, ";
    form.Form1.moved({40, 50, 625, 400});  // moved by the user, never resized
    form.FormClose();
    EXPECT_EQ(File("Rejects.txt"), "VK3AB Re-work time fail, \r\n");
    const std::string ini = File("Tarvex.ini");
    EXPECT_TRUE(contest::Contains(ini, "UDP_In=2333")) << ini;
    EXPECT_TRUE(contest::Contains(ini, "Pellix_DB=" + dir.str() + "Pellix.db3")) << ini;
    EXPECT_TRUE(contest::Contains(ini, "Left=40\r\nTop=50\r\n")) << ini;
}

// "Finalise data to ZIP" starts the archiver and returns; the clock tick
// that finds it ended tells the user how it went.
TEST_F(BridgeForm, ArchiverOutcomeIsReportedWhenItEnds) {
    std::vector<std::string> infos;
    form.setInfoSink([&](const std::string& t) { infos.push_back(t); });
    form.Button1.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(platform.startedScripts.size(), 1u);
    EXPECT_EQ(platform.startedScripts[0],
              std::filesystem::path(dir.str() + contest::ArchiveScriptName()));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Pellix.dbk"));
    form.Timer1Timer();
    EXPECT_TRUE(infos.empty() && errors.empty());  // still running
    form.Button1.click();                          // not a second one meanwhile
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contest::Contains(errors[0], "still building")) << errors[0];
    EXPECT_EQ(platform.startedScripts.size(), 1u);
    errors.clear();
    platform.scriptsFinished = true;
    platform.scriptExitStatus = 127;
    form.Timer1Timer();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contest::Contains(errors[0], "7z was not found")) << errors[0];
    form.Timer1Timer();
    EXPECT_EQ(errors.size(), 1u);  // reported once

    platform.scriptExitStatus = 0;
    form.Button1.click();
    form.Timer1Timer();
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_TRUE(contest::Contains(infos[0], "VK2XY~WinterSprint~Tarvex.zip")) << infos[0];
}

// Showing the contest name at start-up is no change of contest: the
// contest's calculation log survives a restart; a new name typed later, or
// "Zero Pts", deletes it.
TEST_F(BridgeForm, CalculationLogSurvivesARestartButNotAChangeOfContest) {
    form.IdUDPServer1UDPRead(kRecord);
    ASSERT_EQ(contest::SplitLines(File("calc_log.txt")).size(), 1u);
    form.FormClose();
    TForm1 again{platform, udp};
    again.setErrorSink([this](const std::string& e) { errors.push_back(e); });
    again.FormCreate({});
    again.FormActivate();
    EXPECT_EQ(again.Edit2.text(), "Winter Sprint");
    EXPECT_EQ(contest::SplitLines(File("calc_log.txt")).size(), 1u);
    again.Edit2.set("Remembrance Day");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "calc_log.txt"));
    EXPECT_EQ(again.ScoringBasis, TScoringBasis::sbRD);
    again.IdUDPServer1UDPRead(kRecord);
    again.Button4.click();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "calc_log.txt"));
    EXPECT_EQ(again.Edit4.text(), "");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The contest name chooses the scoring basis; the radio group's walk makes
// the second candidate win when the first one's item was already selected.
TEST_F(BridgeForm, ContestNameChoosesTheScoringBasis) {
    using B = TScoringBasis;
    struct Case {
        int selectedBefore;
        const char* name;
        B basis;
        int selectedAfter;
    } cases[] = {
        {4, "Remembrance Day", B::sbRD, 0},           {4, "R D Contest", B::sbRD, 0},
        {4, "Spring VHF-UHF Field Day", B::sbRD, 0},   // " DAY" and "VHF": RD first
        {1, "Spring VHF-UHF Field Day", B::sbRD, 0},   // VHF's item selected before: RD
        {0, "Spring VHF-UHF Field Day", B::sbVHF, 1},  // RD's item selected before: VHF
        {4, "Winter VHF Sprint", B::sbVHF, 1},        {4, "John Moyle Field Day", B::sbRD, 0},
        {0, "John Moyle Field Day", B::sbJM, 2},      {4, "JM Memorial", B::sbJM, 2},
        {0, "Anzac Day", B::sbAnzacDay, 3},  // ANZAC wins over " DAY"
        {3, "anzac day", B::sbAnzacDay, 3},  // already selected: the single candidate
        {2, "Summer Sprint", B::sbNone, 2},  // nothing: None, the group keeps its item
    };
    std::string previous = form.Edit2.text();
    for (const auto& c : cases) {
        form.Edit2.set("");
        form.RadioGroup1.select(c.selectedBefore);
        form.PointsTotal = 7;
        form.Edit2.set(c.name);
        EXPECT_EQ(form.ScoringBasis, c.basis) << c.name << " after item " << c.selectedBefore;
        EXPECT_EQ(form.RadioGroup1.itemIndex(), c.selectedAfter) << c.name;
        // A change of contest resets the total; the same name again (after
        // an empty box) is no change.
        EXPECT_EQ(form.PointsTotal, c.name == previous ? 7 : 0) << c.name;
        previous = c.name;
    }
    form.PointsTotal = 7;
    form.RadioGroup1.select(1);  // a click on the group keeps the total
    EXPECT_EQ(form.ScoringBasis, TScoringBasis::sbVHF);
    EXPECT_EQ(form.PointsTotal, 7);
}

// The forms of the database switch: a folder with or without its final
// separator, the file itself (also with a stray separator after it), and the
// switch in any case. Each saves the path of the file it found, so that the
// next start without the switch finds it again.
TEST(BridgeStart, DatabaseSwitchForms) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "contest");
    testing_support::MakeContest(dir.path() / "contest" / "Pellix.db3", "Winter Sprint");
    testing_support::CurrentDir cwd{dir.path()};
    const std::string folder = dir.str() + "contest";
    struct Case {
        std::string parameter;
        bool found;
    } cases[] = {
        {"/DBFOLDER=" + folder + "/", true},
        {"/dbfolder=" + folder + "/Pellix.db3", true},
        {"/DbFolder=" + folder + "/Pellix.db3/", true},
        {"--dbfolder=  " + folder + "/  ", true},
        {"/DBFOLDER=" + folder, true},
        {"/DBFOLDER=" + dir.str() + "nowhere/", false},
        {"/DBFOLDER=" + dir.str() + "loop/", false},  // a link to itself: no database, no crash
    };
    // Wine makes no symbolic links; there "loop/" is only a missing folder.
    if (!testing_support::kWindows)
        std::filesystem::create_directory_symlink(dir.path() / "loop", dir.path() / "loop");
    for (const auto& c : cases) {
        std::filesystem::remove(dir.path() / "Tarvex.ini");
        testing_support::FakePlatform platform;
        testing_support::FakeUdp udp;
        TForm1 form{platform, udp};
        bool ended = false;
        form.Terminate = [&](const std::string&, const std::string&, int) { ended = true; };
        form.FormCreate({c.parameter});
        form.FormActivate();
        EXPECT_EQ(!ended, c.found) << c.parameter;
        EXPECT_EQ(form.ContestOpen, c.found) << c.parameter;
        // Either separator names the file: Windows writes its own after a
        // folder named without one.
        const auto isTheFile = [&](const std::string& file) {
            return std::filesystem::path(file) == std::filesystem::path(folder + "/Pellix.db3");
        };
        if (c.found) {
            EXPECT_TRUE(isTheFile(form.Settings.DbFile)) << c.parameter << form.Settings.DbFile;
            form.FormClose();
            const std::string saved =
                contest::IniFile(dir.path() / "Tarvex.ini").ReadString("General", "Pellix_DB", "");
            EXPECT_TRUE(isTheFile(saved)) << c.parameter << saved;
        }
    }
}

// A contest folder named beyond ASCII (the switch's text is UTF-8, as the
// shells hand it over): the database is opened and written, and the text
// logs land beside it.
TEST(BridgeStart, ContestFolderNamedBeyondAsciiIsOpenedAndWritten) {
    testing_support::TempDir dir;
    const std::string folder =
        dir.str() + "Fr\xC3\xBChling \xD0\x9A\xD0\xBE\xD0\xBD" + testing_support::kSep;
    const std::filesystem::path onDisk = dir.path() / u8"Fr\u00fchling \u041a\u043e\u043d";
    std::filesystem::create_directories(onDisk);
    testing_support::MakeContest(onDisk / "Pellix.db3", "Winter Sprint");
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    TForm1 form{platform, udp};
    std::vector<std::string> errors;
    form.setErrorSink([&](const std::string& e) { errors.push_back(e); });
    form.FormCreate({"/DBFOLDER=" + folder});
    form.FormActivate();
    ASSERT_TRUE(form.ContestOpen);
    form.IdUDPServer1UDPRead(kRecord);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Rows(onDisk / "Pellix.db3").size(), 1u);
    for (const char* log : {"udp_log.txt", "calc_log.txt"})
        EXPECT_TRUE(std::filesystem::exists(onDisk / log)) << log;
}

TEST(BridgeStart, MissingDatabaseEndsWithTheDatabaseError) {
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    TForm1 form{platform, udp};
    std::string caption, text;
    int status = 0;
    form.Terminate = [&](const std::string& c, const std::string& t, int s) {
        caption = c;
        text = t;
        status = s;
    };
    form.FormCreate({"/dbfolder=" + dir.str() + "nowhere/"});
    form.FormActivate();
    EXPECT_EQ(caption, "Database error");
    // The message names the file looked for and both cures.
    EXPECT_TRUE(contest::StartsWith(
        text,
        "The selected Pellix contest database must exist before you can utilise this "
        "software.  Terminating."))
        << text;
    EXPECT_TRUE(contest::Contains(text, dir.str() + "nowhere/Pellix.db3")) << text;
    EXPECT_TRUE(contest::Contains(text, "Make or open the contest in Morvel")) << text;
    EXPECT_TRUE(contest::Contains(text, "/DBFOLDER=")) << text;
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Tarvex.ini"));  // saved first
}

// A database file without the contest tables (here an empty file, which
// SQLite reads as an empty database) fails the start-up's check. The failure
// is reported once, naming the file, and the connection is closed: the clock
// timer must not find it open and repeat the failing count four times a
// second, nor may a failed "Extract Matches" leave it open for that.
TEST(BridgeStart, DatabaseWithoutTablesIsReportedOnceAndClosed) {
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    { std::ofstream(dir.path() / "Pellix.db3"); }
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    TForm1 form{platform, udp};
    std::vector<std::string> errors;
    form.setErrorSink([&](const std::string& e) { errors.push_back(e); });
    form.FormCreate({});
    form.guard([&] { form.FormActivate(); });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(contest::Contains(errors[0], "\"" + dir.str() +
                                                 "Pellix.db3\" is not a contest "
                                                 "database: it has no table Contest"))
        << errors[0];
    EXPECT_EQ(form.Shape3.colour(), Colour::Red);  // the database cannot be used
    for (int i = 0; i < 8; ++i) form.Timer1.fire();
    EXPECT_EQ(errors.size(), 1u);

    for (int i = 0; i < 5; ++i) form.Timer2.fire();  // the auto-close has run
    form.Edit13.set("VK3AB");
    form.Button18.click();
    for (int i = 0; i < 8; ++i) form.Timer1.fire();
    EXPECT_LE(errors.size(), 3u);  // the lookup's failure, at most one more from the clock
    EXPECT_FALSE(form.ZConn.Connected());
}

// A stored port that cannot be used is reported, but the contest database is
// still opened: once the operator types a good port the contacts are written,
// instead of being received for the rest of the run and never stored.
TEST(BridgeStart, BadStoredPortIsReportedAndContactsAreStillWritten) {
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::MakeContest(dir.path() / "Pellix.db3", "Winter Sprint");
    { std::ofstream(dir.path() / "Tarvex.ini", std::ios::binary) << "[General]\r\nUDP_In=abc\r\n"; }
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    TForm1 form{platform, udp};
    std::vector<std::string> errors;
    form.setErrorSink([&](const std::string& e) { errors.push_back(e); });
    form.FormCreate({});
    form.guard([&] { form.FormActivate(); });
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(),
              "Not listening: 'abc' is not a UDP port number (a whole number from 1 to 65535, "
              "such as 2333). Type a port number in the UDP box.");
    EXPECT_EQ(form.Label4.caption(), "Not listening");
    EXPECT_TRUE(udp.bound.empty());
    EXPECT_TRUE(form.ContestOpen);
    EXPECT_EQ(form.Edit2.text(), "Winter Sprint");

    form.Edit3.set("2333");
    EXPECT_EQ(udp.bound, (std::vector<std::uint16_t>{2333}));
    form.IdUDPServer1UDPRead(kRecord);
    EXPECT_EQ(Rows(dir.path() / "Pellix.db3").size(), 1u);
}

// Exit before the start-up has read the settings (it failed early, or has
// not run) ends the program without writing defaults over the saved ones.
TEST(BridgeStart, ExitBeforeTheSettingsWereReadKeepsTheSettingsFile) {
    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    const std::string saved =
        "[General]\r\nPellix_DB=/contests/spring/Pellix.db3\r\nUDP_In=2400\r\n";
    { std::ofstream(dir.path() / "Tarvex.ini", std::ios::binary) << saved; }
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    TForm1 form{platform, udp};
    bool ended = false;
    form.Terminate = [&](const std::string&, const std::string&, int) { ended = true; };
    form.FormCreate({});
    form.Button3.click();
    EXPECT_TRUE(ended);
    EXPECT_EQ(ReadFile(dir.path() / "Tarvex.ini"), saved);
}

TEST(BridgeStart, DbFolderSwitchWithTrailingSeparatorFindsTheSameFileNextTime) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "contest");
    testing_support::MakeContest(dir.path() / "contest" / "Pellix.db3", "Winter Sprint");
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::FakePlatform platform;
    testing_support::FakeUdp udp;
    for (int run = 0; run < 2; ++run) {
        TForm1 form{platform, udp};
        bool ended = false;
        form.Terminate = [&](const std::string&, const std::string&, int) { ended = true; };
        form.FormCreate(run == 0 ? std::vector<std::string>{"--dbfolder=" + dir.str() + "contest/"}
                                 : std::vector<std::string>{});
        form.FormActivate();
        EXPECT_FALSE(ended) << "run " << run;
        EXPECT_EQ(form.ContestFolder(), dir.str() + "contest/");
        form.FormResize(10, 20, 625, 400);
        form.FormClose();
    }
}

}  // namespace
}  // namespace tarvex
