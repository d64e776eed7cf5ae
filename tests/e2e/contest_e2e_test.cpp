// A whole contest as an operator runs it: the manager makes the contest and
// points the companion's settings at it, the bridge (the built program) finds
// it through them and logs WSJT-X's contacts, the manager's view follows,
// and the exports and the archive are made from what the bridge wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "child_process.h"
#include "ini_file.h"
#include "manager_form.h"
#include "platform.h"
#include "sqlite_db.h"
#include "temp_dir.h"
#include "text.h"
#include "udp_sender.h"
#include "wsjtx_datagram.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WaitFor;

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The real machine, with the start-menu entries of this test.
class TestPlatform : public contest::SystemPlatform {
public:
    explicit TestPlatform(fs::path apps) : apps_(std::move(apps)) {}
    fs::path CompanionShortcut() override { return apps_ / "Pellix4.desktop"; }
    fs::path BridgeShortcut() override { return apps_ / "Tarvex.desktop"; }

private:
    fs::path apps_;
};

std::string Record(const std::string& call, const std::string& time, bool ft4 = false) {
    auto field = [](const std::string& tag, const std::string& v) {
        return "<" + tag + ":" + std::to_string(v.size()) + ">" + v + " ";
    };
    // WSJT-X names FT4 as ADIF does: mode MFSK, submode FT4.
    const std::string mode =
        ft4 ? field("mode", "MFSK") + field("submode", "FT4") : field("mode", "FT8");
    return field("call", call) + field("gridsquare", "QF22LC") + mode + field("rst_sent", "-10") +
           field("rst_rcvd", "-12") + field("qso_date", "20240615") + field("time_on", time) +
           field("freq", "14.074512") + field("station_callsign", "VK2XY") +
           field("my_gridsquare", "QF56OD") + "<eor>";
}

bool Has7z() {
    return std::system("command -v 7z >/dev/null 2>&1") == 0;
}

// The manager makes the contest "Field Day 2024" and points the companion's
// settings at it; the bridge (the built program) finds it through them.
class ContestE2E : public ::testing::Test {
protected:
    ContestE2E() {
        WriteText(companion / "Pellix4.ini", "[Global]\r\nCallSign=OLD\r\nTheme=dark\r\n");
        WriteText(bridge / "Tarvex.ini", "[General]\r\nUDP_In=" + std::to_string(port) + "\r\n");
        WriteText(apps / "Pellix4.desktop",
                  "[Desktop Entry]\nExec=pellix4\nPath=" + companion.string() + "\n");
        WriteText(apps / "Tarvex.desktop",
                  "[Desktop Entry]\nExec=tarvex\nPath=" + bridge.string() + "\n");
        setenv("XDG_DATA_HOME", (dir.path() / "share").c_str(), 1);  // for the bridge's lookup
        manager.setErrorSink([&](const std::string& e) { errors.push_back(e); });
        manager.setInfoSink([&](const std::string& n) { notes.push_back(n); });
    }

    void MakeContestAndStartTheBridge() {
        manager.FormActivate();
        manager.DirectoryListBox1.select((dir.path() / "Contests").string());
        manager.Edit4.set("Field Day 2024");
        manager.ComboBox4.set("Remembrance Day");
        manager.Edit6.set("2024-06-15");
        manager.Edit1.set("VK2XY");
        manager.Edit7.set("QF56OD");
        manager.Button3.click();
        ASSERT_TRUE(errors.empty()) << errors.front();
        ASSERT_TRUE(fs::exists(contestFolder / "Pellix.db3"));
        EXPECT_TRUE(contest::Contains(ReadFile(companion / "Pellix4.ini"), "Theme=dark"));

        bridgeProgram = std::make_unique<ChildProcess>(
            TARVEX_PROGRAM, std::vector<std::string>{"--headless"}, bridge);
        ASSERT_TRUE(WaitFor([&] {
            return contest::Contains(ReadFile(bridge / "stdout.txt"), "Contest database");
        })) << ReadFile(bridge / "stderr.txt");
        EXPECT_TRUE(contest::Contains(ReadFile(bridge / "stdout.txt"), "\"Remembrance Day\""));
    }

    // Runs the manager's clock until its entry count reads `count`.
    bool ManagerSees(const std::string& count) {
        return WaitFor([&] {
            manager.Timer3Timer();
            manager.Timer1Timer();
            return manager.Edit35.text() == count;
        });
    }

    TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    const fs::path companion = dir.path() / "Pellix Program";
    const fs::path bridge = dir.path() / "Tarvex Program";
    const fs::path apps = dir.path() / "share" / "applications";
    const fs::path contestFolder = dir.path() / "Contests" / "Field Day 2024";
    const int port = 20000 + static_cast<int>(getpid() % 20000);
    TestPlatform platform{apps};
    morvel::TForm1 manager{platform};
    std::vector<std::string> errors, notes;
    std::unique_ptr<ChildProcess> bridgeProgram;
};

TEST_F(ContestE2E, ManagerMakesTheContestBridgeLogsItAndTheSubmissionIsBuilt) {
    MakeContestAndStartTheBridge();
    testing_support::UdpSender sender(port);
    sender.Send(Record("VK3AB", "043000"));
    sender.Send(Record("ZL1XYZ", "043100"));
    sender.Send(Record("VK4DEF", "043200", true));

    // The manager's count, view and totals follow within its clock ticks.
    ASSERT_TRUE(ManagerSees("3")) << manager.Edit35.text() << " "
                                  << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(manager.Edit14.text(), "3");
    EXPECT_EQ(manager.Edit15.text(), "3");  // RD: one point each on 20 m
    std::size_t viewed = 0;
    for (const auto& line : manager.Memo5.lines())
        if (contest::Contains(line, "VK3AB") || contest::Contains(line, "ZL1XYZ") ||
            contest::Contains(line, "VK4DEF"))
            ++viewed;
    EXPECT_EQ(viewed, 3u);
    EXPECT_EQ(bridgeProgram->Stop(), 0);

    // The operator's submission.
    manager.Button4.click();
    manager.Button5.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    const std::string cabrillo = ReadFile(contestFolder / "VK2XY_LogToSubmit.log");
    EXPECT_EQ(std::count(cabrillo.begin(), cabrillo.end(), '\n'),
              std::count(cabrillo.begin(), cabrillo.end(), '\r'));
    std::size_t qsoLines = 0;
    for (const auto& line : contest::SplitLines(cabrillo))
        qsoLines += contest::StartsWith(line, "QSO:");
    EXPECT_EQ(qsoLines, 3u);
    EXPECT_TRUE(fs::exists(contestFolder / "VK2XY.adi"));
    EXPECT_TRUE(fs::exists(contestFolder / "OpDetails.txt"));

    // The operator's own logbook: each contact in the mode WSJT-X named.
    manager.ButtonLogbook.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    const std::string logbook = ReadFile(contestFolder / "VK2XY_logbook.adi");
    EXPECT_TRUE(contest::Contains(logbook, "<EOH>\r\n")) << logbook;
    EXPECT_TRUE(contest::Contains(logbook,
                                  "<CALL:5>VK3AB <QSO_DATE:8>20240615 "
                                  "<TIME_ON:6>043000 <FREQ:6>14.074 <BAND:3>20m "
                                  "<MODE:3>FT8 <RST_SENT:3>-10 <RST_RCVD:3>-12 "))
        << logbook;
    EXPECT_TRUE(contest::Contains(logbook,
                                  "<CALL:6>VK4DEF <QSO_DATE:8>20240615 "
                                  "<TIME_ON:6>043200 <FREQ:6>14.074 <BAND:3>20m "
                                  "<MODE:4>MFSK <SUBMODE:3>FT4 "))
        << logbook;

    if (!Has7z()) GTEST_SKIP() << "7z is not installed";
    manager.Button1.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_TRUE(WaitFor([&] {
        manager.Timer1Timer();
        return !notes.empty() || !errors.empty();
    }));
    ASSERT_TRUE(errors.empty()) << errors.front();
    const fs::path archive = contestFolder / "VK2XY~RemembranceDay~Morvel.zip";
    ASSERT_TRUE(fs::exists(archive)) << notes.front();
    const std::string listing = dir.str() + "listing.txt";
    ASSERT_EQ(std::system(("7z l -slt '" + archive.string() + "' > '" + listing + "'").c_str()), 0);
    const std::string entries = ReadFile(listing);
    for (const char* name :
         {"Path = Pellix.db3", "Path = Pellix.dbk", "Path = VK2XY_LogToSubmit.log",
          "Path = VK2XY.adi", "Path = OpDetails.txt", "Path = udp_log.txt", "Path = calc_log.txt"})
        EXPECT_TRUE(contest::Contains(entries, name)) << name << "\n" << entries;
}

// A newcomer without the companion application: the manager makes the
// contest, and the bridge started next, without any switch, finds it
// through the settings the manager wrote and logs into it. The bridge's
// folder comes from its start-menu entry (its settings file not yet made),
// or without an entry is the manager's own folder.
TEST(NewcomerE2E, WithoutTheCompanionTheBridgeLogsIntoTheContestTheManagerMade) {
    for (const bool bridgeEntry : {true, false}) {
        SCOPED_TRACE(bridgeEntry ? "bridge found through its entry" : "bridge beside the manager");
        TempDir dir;
        testing_support::CurrentDir cwd{dir.path()};
        const fs::path apps = dir.path() / "share" / "applications";
        const fs::path bridge = bridgeEntry ? dir.path() / "Tarvex" : dir.path();
        fs::create_directories(bridge);
        if (bridgeEntry)
            WriteText(apps / "Tarvex.desktop",
                      "[Desktop Entry]\nExec=tarvex\nPath=" + bridge.string() + "\n");
        setenv("XDG_DATA_HOME", (dir.path() / "share").c_str(), 1);
        setenv("XDG_DATA_DIRS", (dir.path() / "none").c_str(), 1);  // no companion anywhere

        TestPlatform platform(apps);
        morvel::TForm1 manager(platform);
        std::vector<std::string> errors;
        manager.setErrorSink([&](const std::string& e) { errors.push_back(e); });
        manager.FormActivate();
        manager.DirectoryListBox1.select((dir.path() / "Contests").string());
        manager.Edit4.set("Sprint");
        manager.ComboBox4.set("Spr/Sum/Win VHF-UHF");
        manager.Edit1.set("VK2XY");
        manager.Edit7.set("QF56OD");
        manager.Button3.click();
        ASSERT_TRUE(errors.empty()) << errors.front();
        const fs::path db = dir.path() / "Contests" / "Sprint" / "Pellix.db3";
        ASSERT_TRUE(fs::exists(db));
        ASSERT_FALSE(fs::exists(dir.path() / "Pellix4.ini"));  // no companion was touched

        // The bridge's port, set as an operator would in its settings.
        const int port = 20000 + static_cast<int>((getpid() + (bridgeEntry ? 7 : 0)) % 20000);
        contest::IniFile(bridge / "Tarvex.ini")
            .WriteString("General", "UDP_In", std::to_string(port));
        ChildProcess tarvex(TARVEX_PROGRAM, {"--headless"}, bridge);
        ASSERT_TRUE(WaitFor([&] {
            return contest::Contains(ReadFile(bridge / "stdout.txt"), "Contest database");
        })) << ReadFile(bridge / "stderr.txt");
        testing_support::UdpSender sender(port);
        sender.Send(Record("VK3AB", "043000"));
        ASSERT_TRUE(WaitFor([&] {
            manager.Timer3Timer();
            manager.Timer1Timer();
            return manager.Edit35.text() == "1";
        })) << ReadFile(bridge / "stderr.txt");
        EXPECT_EQ(tarvex.Stop(), 0);
        ASSERT_EQ(manager.Memo5.lines().size(), 1u);
        EXPECT_TRUE(contest::Contains(manager.Memo5.lines()[0], "VK3AB"));
    }
}

// A record of the given fields, as WSJT-X writes them.
std::string Fields(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string r;
    for (const auto& [tag, v] : fields)
        r += "<" + tag + ":" + std::to_string(v.size()) + ">" + v + " ";
    return r;
}

std::string Contact(const std::string& call, const std::string& time,
                    std::vector<std::pair<std::string, std::string>> more = {}) {
    std::vector<std::pair<std::string, std::string>> fields = {{"call", call},
                                                               {"gridsquare", "QF22LC"},
                                                               {"mode", "FT8"},
                                                               {"rst_sent", "-10"},
                                                               {"rst_rcvd", "-12"},
                                                               {"qso_date", "20240615"},
                                                               {"time_on", time},
                                                               {"freq", "14.074512"},
                                                               {"station_callsign", "VK2XY"},
                                                               {"my_gridsquare", "QF56OD"},
                                                               {"stx", "001"},
                                                               {"srx", "002"}};
    for (auto& [tag, value] : more) {
        auto it = std::find_if(fields.begin(), fields.end(),
                               [&](const auto& f) { return f.first == tag; });
        if (it != fields.end())
            it->second = value;
        else
            fields.emplace_back(tag, value);
    }
    return Fields(fields);
}

std::vector<std::string> Tokens(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    return tokens;
}

// Hostile values through the built bridge, one row written as another
// program could write it, and then every output of the manager: each stored
// contact is in the log view, the Cabrillo log and the ADIF log, each field
// whole and in its own column.
TEST_F(ContestE2E, HostileValuesReachEveryOutputWhole) {
    MakeContestAndStartTheBridge();
    testing_support::UdpSender sender(port);
    // Stored: a comma in the exchange, a quote in the report, a WSJT-X
    // "Logged ADIF" message with a long comment, a locator that is none,
    // control bytes inside a locator.
    sender.Send(Contact("VK4CM", "043000", {{"srx", "59,042"}}) + "<eor>");
    sender.Send(Contact("VK3QT", "043100", {{"rst_sent", "5'9"}}) + "<eor>");
    sender.Send(testing_support::WsjtxHeartbeat());
    sender.Send(testing_support::WsjtxLoggedAdif(
        Contact("VK5LOG", "043200", {{"comment", std::string(117, 'c') + ", \"tnx\""}})));
    sender.Send(Contact("VK6ZZ", "043300", {{"gridsquare", "zz99zz"}}) + "<eor>");
    sender.Send(Contact("VK7CTL", "043400",
                        {{"gridsquare",
                          "QF\x01"
                          "22LC"}}) +
                "<eor>");
    // Refused: calls that are none (a comma, a quote, SQL), no call, an
    // empty call, a negative length, a length past the record, 630 m, a time
    // that is none, and bytes of no protocol.
    sender.Send(Contact("VK4,COMMA", "043000", {{"srx", "59,042"}}) + "<eor>");
    sender.Send(Contact("VK3\"Q", "043100") + "<eor>");
    sender.Send(Contact("X'); DROP TABLE contLog;--", "043100") + "<eor>");
    sender.Send(Contact("VK1NO", "043500", {{"call", ""}}) + "<eor>");
    sender.Send("<call:-5>VK1NO " + Contact("", "043500").substr(8) + "<eor>");
    sender.Send(Contact("VK1NO", "043500").substr(14) + "<eor>");
    sender.Send("<call:99>VK1NO <eor>");
    sender.Send(Contact("VK1NO", "043500", {{"freq", "0.475700"}}) + "<eor>");
    sender.Send(Contact("VK1NO", "046100") + "<eor>");
    sender.Send("hello there");
    ASSERT_TRUE(ManagerSees("5")) << manager.Edit35.text() << "\n"
                                  << ReadFile(bridge / "stderr.txt");
    // The refusals come after the stored contacts: wait for all of them.
    // Each is printed with its reason; only the stray datagram is an error.
    const auto notLogged = [&] {
        std::size_t n = 0;
        for (const auto& line : contest::SplitLines(ReadFile(bridge / "stdout.txt")))
            n += contest::EndsWith(line, "; not logged");
        return n;
    };
    EXPECT_TRUE(WaitFor([&] {
        return notLogged() == 9 &&
               contest::Contains(ReadFile(bridge / "stderr.txt"), "neither an ADIF record");
    })) << ReadFile(bridge / "stderr.txt");

    // A row with line breaks, as another program writing the log could leave.
    {
        contest::SqliteDb db(contestFolder / "Pellix.db3");
        db.Execute(
            "insert into contLog (sql_homeSign, sql_callSign, sql_Freq, sql_Mode, sql_Band, "
            "sql_iBand, sql_Points, sql_zDTime, sql_rptSent, sql_nmbSent, sql_rptRcvd, "
            "sql_nmbRcvd) values ('VK2XY', 'VK8' || char(13, 10) || 'LB', '14074', 'DIG', "
            "'20 m', '14', '1', '2024-06-15 04:40:00', '-10', '009', '-12', '01' || char(10) || "
            "'0')");
    }
    ASSERT_TRUE(ManagerSees("6"));
    EXPECT_EQ(bridgeProgram->Stop(), 0);

    struct Stored {
        std::string call, nmbRcvd, shownCall, shownNmbRcvd;  // shown: where a line cannot hold it
    } stored[] = {
        {"VK4CM", "59,042", "VK4CM", "59,042"}, {"VK3QT", "002", "VK3QT", "002"},
        {"VK5LOG", "002", "VK5LOG", "002"},     {"VK6ZZ", "002", "VK6ZZ", "002"},
        {"VK7CTL", "002", "VK7CTL", "002"},     {"VK8\r\nLB", "01\n0", "VK8  LB", "01 0"},
    };

    // The log view: one line per contact, none broken.
    ASSERT_EQ(manager.Memo5.lines().size(), std::size(stored));
    EXPECT_EQ(manager.Edit14.text(), "6");
    for (std::size_t i = 0; i < std::size(stored); ++i) {
        const std::string& line = manager.Memo5.lines()[i];
        EXPECT_TRUE(contest::Contains(line, stored[i].shownCall)) << line;
        EXPECT_TRUE(contest::Contains(line, stored[i].shownNmbRcvd)) << line;
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }

    // The Cabrillo log: every column of every QSO line in its place.
    manager.Button4.click();
    manager.Button5.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    std::vector<std::string> qsoLines;
    for (const auto& line : contest::SplitLines(ReadFile(contestFolder / "VK2XY_LogToSubmit.log")))
        if (contest::StartsWith(line, "QSO:")) qsoLines.push_back(line);
    ASSERT_EQ(qsoLines.size(), std::size(stored));
    for (std::size_t i = 0; i < std::size(stored); ++i) {
        SCOPED_TRACE(qsoLines[i]);
        const std::string call = Tokens(stored[i].shownCall).front();
        const std::vector<std::string> t = Tokens(qsoLines[i]);
        ASSERT_GE(t.size(), 11u);
        EXPECT_EQ(t[2], "DG");
        EXPECT_EQ(t[5], "VK2XY");
        EXPECT_EQ(t[8], call);
        if (i < 5) {
            EXPECT_EQ(t[10], stored[i].nmbRcvd);
        }
        EXPECT_TRUE(contest::Contains(qsoLines[i], stored[i].shownCall + " "));
    }
    EXPECT_EQ(Tokens(qsoLines[1])[6], "5'9");

    // The ADIF log: each value whole behind its length, a line break a blank.
    const std::string adif = ReadFile(contestFolder / "VK2XY.adi");
    std::size_t records = 0;
    for (std::size_t at = adif.find("<EOR>"); at != std::string::npos;
         at = adif.find("<EOR>", at + 1))
        ++records;
    EXPECT_EQ(records, std::size(stored));
    for (const Stored& c : stored) {
        EXPECT_TRUE(contest::Contains(adif, "<CALL:" + std::to_string(c.shownCall.size()) + ">" +
                                                c.shownCall + " <QSO_DATE:"))
            << c.call;
        EXPECT_TRUE(contest::Contains(adif, "<SRX:" + std::to_string(c.shownNmbRcvd.size()) + ">" +
                                                c.shownNmbRcvd + " <BAND:"))
            << c.call;
    }
}

}  // namespace
