// A whole contest as an operator runs it: the manager makes the contest and
// points the companion's settings at it, the bridge (the built program) finds
// it through them and logs WSJT-X's contacts, the manager's view follows,
// and the exports and the archive are made from what the bridge wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "child_process.h"
#include "ini_file.h"
#include "manager_form.h"
#include "platform.h"
#include "temp_dir.h"
#include "text.h"
#include "udp_sender.h"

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

std::string Record(const std::string& call, const std::string& time) {
    auto field = [](const std::string& tag, const std::string& v) {
        return "<" + tag + ":" + std::to_string(v.size()) + ">" + v + " ";
    };
    return field("call", call) + field("gridsquare", "QF22LC") + field("mode", "FT8") +
           field("rst_sent", "-10") + field("rst_rcvd", "-12") + field("qso_date", "20240615") +
           field("time_on", time) + field("freq", "14.074512") +
           field("station_callsign", "VK2XY") + field("my_gridsquare", "QF56OD") + "<eor>";
}

bool Has7z() {
    return std::system("command -v 7z >/dev/null 2>&1") == 0;
}

TEST(ContestE2E, ManagerMakesTheContestBridgeLogsItAndTheSubmissionIsBuilt) {
    TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    const fs::path companion = dir.path() / "Pellix Program";
    const fs::path bridge = dir.path() / "Tarvex Program";
    const fs::path apps = dir.path() / "share" / "applications";
    const int port = 20000 + static_cast<int>(getpid() % 20000);
    WriteText(companion / "Pellix4.ini", "[Global]\r\nCallSign=OLD\r\nTheme=dark\r\n");
    WriteText(bridge / "Tarvex.ini", "[General]\r\nUDP_In=" + std::to_string(port) + "\r\n");
    WriteText(apps / "Pellix4.desktop",
              "[Desktop Entry]\nExec=pellix4\nPath=" + companion.string() + "\n");
    WriteText(apps / "Tarvex.desktop",
              "[Desktop Entry]\nExec=tarvex\nPath=" + bridge.string() + "\n");
    setenv("XDG_DATA_HOME", (dir.path() / "share").c_str(), 1);  // for the bridge's own lookup

    // The manager makes the contest.
    TestPlatform platform(apps);
    morvel::TForm1 manager(platform);
    std::vector<std::string> errors, notes;
    manager.setErrorSink([&](const std::string& e) { errors.push_back(e); });
    manager.setInfoSink([&](const std::string& n) { notes.push_back(n); });
    manager.FormActivate();
    manager.DirectoryListBox1.select((dir.path() / "Contests").string());
    manager.Edit4.set("Field Day 2024");
    manager.ComboBox4.set("Remembrance Day");
    manager.Edit6.set("2024-06-15");
    manager.Edit1.set("VK2XY");
    manager.Edit7.set("QF56OD");
    manager.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    const fs::path contestFolder = dir.path() / "Contests" / "Field Day 2024";
    ASSERT_TRUE(fs::exists(contestFolder / "Pellix.db3"));
    EXPECT_TRUE(contest::Contains(ReadFile(companion / "Pellix4.ini"), "Theme=dark"));

    // The bridge finds it through the companion's settings and logs contacts.
    auto tarvex = std::make_unique<ChildProcess>(TARVEX_PROGRAM,
                                                 std::vector<std::string>{"--headless"}, bridge);
    ASSERT_TRUE(WaitFor([&] {
        return contest::Contains(ReadFile(bridge / "stdout.txt"), "Contest database");
    })) << ReadFile(bridge / "stderr.txt");
    EXPECT_TRUE(contest::Contains(ReadFile(bridge / "stdout.txt"), "\"Remembrance Day\""));
    testing_support::UdpSender sender(port);
    sender.Send(Record("VK3AB", "043000"));
    sender.Send(Record("ZL1XYZ", "043100"));
    sender.Send(Record("VK4DEF", "043200"));

    // The manager's count, view and totals follow within its clock ticks.
    ASSERT_TRUE(WaitFor([&] {
        manager.Timer3Timer();
        manager.Timer1Timer();
        return manager.Edit35.text() == "3";
    })) << manager.Edit35.text()
        << " " << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(manager.Edit14.text(), "3");
    EXPECT_EQ(manager.Edit15.text(), "3");  // RD: one point each on 20 m
    std::size_t viewed = 0;
    for (const auto& line : manager.Memo5.lines())
        if (contest::Contains(line, "VK3AB") || contest::Contains(line, "ZL1XYZ") ||
            contest::Contains(line, "VK4DEF"))
            ++viewed;
    EXPECT_EQ(viewed, 3u);
    EXPECT_EQ(tarvex->Stop(), 0);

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
TEST(ContestE2E, WithoutTheCompanionTheBridgeLogsIntoTheContestTheManagerMade) {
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

}  // namespace
