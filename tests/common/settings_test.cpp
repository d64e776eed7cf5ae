#include "settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "fake_platform.h"
#include "ini_file.h"
#include "shortcuts.h"
#include "system_env.h"
#include "temp_dir.h"

namespace contest {
namespace {

namespace fs = std::filesystem;
using testing_support::FakePlatform;
using testing_support::ReadFile;
using testing_support::TempDir;

void WriteBytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// The text with every "@" replaced by the folder (without its final "/").
std::string At(const std::string& text, const TempDir& dir) {
    std::string out;
    for (char c : text) out += c == '@' ? dir.path().string() : std::string(1, c);
    return out;
}

// A working folder and a companion folder with the companion's file.
class SettingsFiles : public ::testing::Test {
protected:
    TempDir dir;
    Settings s;
    std::string companion = dir.str() + "pellix/";

    void SetUp() override {
        s.WorkDir = dir.str() + "work/";
        fs::create_directories(s.WorkDir);
        fs::create_directories(companion);
    }
    fs::path Work(const char* name) const { return s.WorkDir + name; }
};

// ---- The companion's file, as the bridge imports it ----

TEST_F(SettingsFiles, ImportWithoutCompanionFileChangesNothing) {
    s.CompanionFolder = companion;
    s.MyCall = "VK3OLD";
    EXPECT_FALSE(ImportCompanionSettings(s));
    EXPECT_EQ(s.MyCall, "VK3OLD");
    EXPECT_FALSE(fs::exists(Work("Pellix4.ini")));
}

TEST_F(SettingsFiles, ImportReadsAWorkingCopyOfTheCompanionFile) {
    const std::string file =
        "[Global]\r\nCallSign=VK3ABC\r\nMy_Grid=QF22mf\r\nOther=kept\r\n"
        "[Config]\r\ndbPath=C:\\\\Contests\\\\Spring\\\\Pellix.db3\r\n"
        "[General]\r\nPellix_Contest=Spring VHF-UHF\r\nPellix_Folder=/opt/pellix/\r\n";
    WriteBytes(companion + "Pellix4.ini", file);
    s.CompanionFolder = companion;
    ASSERT_TRUE(ImportCompanionSettings(s));
    EXPECT_EQ(ReadFile(Work("Pellix4.ini")), file);
    EXPECT_EQ(s.MyCall, "VK3ABC");
    EXPECT_EQ(s.MyGrid, "QF22mf");
    EXPECT_EQ(s.DbPath, "C:\\Contests\\Spring\\Pellix.db3");
    EXPECT_EQ(s.ContestName, "Spring VHF-UHF");
    EXPECT_EQ(s.CompanionFolder, "/opt/pellix/");
}

TEST_F(SettingsFiles, ImportTakesCompanionValuesEvenWhenEmptyButKeepsAFoundFolder) {
    WriteBytes(companion + "Pellix4.ini", "[Global]\r\nCallSign=\r\n");
    s.CompanionFolder = companion;
    s.MyCall = "VK3OLD";
    s.DbPath = "/old/Pellix.db3";
    s.ContestName = "Old";
    ASSERT_TRUE(ImportCompanionSettings(s));
    EXPECT_EQ(s.MyCall, "");
    EXPECT_EQ(s.DbPath, "");
    EXPECT_EQ(s.ContestName, "");
    EXPECT_EQ(s.CompanionFolder, companion);
}

TEST_F(SettingsFiles, ImportUndoublesBackslashesAndDropsAFolderSeparator) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\\\Contests\\\\Spring\\\\Pellix.db3", "C:\\Contests\\Spring\\Pellix.db3"},
        {"/srv/Contests/Spring/", "/srv/Contests/Spring"},
        {"/srv/Contests/Spring/Pellix.db3/", "/srv/Contests/Spring/Pellix.db3/"},
        {"/srv/My\\\\Logs\\\\/Pellix.db3", "/srv/My\\Logs\\/Pellix.db3"},
        {"", ""},
    };
    s.CompanionFolder = companion;
    for (const auto& [stored, expected] : cases) {
        WriteBytes(companion + "Pellix4.ini", "[Config]\r\ndbPath=" + stored + "\r\n");
        ASSERT_TRUE(ImportCompanionSettings(s));
        EXPECT_EQ(s.DbPath, expected) << stored;
    }
}

// ---- The bridge's start-up: companion, own file, switch, database file ----

TEST_F(SettingsFiles, BridgeTakesCompanionFirstThenFillsWhatIsEmptyFromItsOwnFile) {
    WriteBytes(companion + "Pellix4.ini",
               "[Global]\r\nCallSign=VK3ABC\r\nMy_Grid=\r\n"
               "[Config]\r\ndbPath=" +
                   dir.str() +
                   "Contests/Spring/\r\n"
                   "[General]\r\nPellix_Contest=Spring VHF-UHF\r\n");
    WriteBytes(Work("Tarvex.ini"),
               "[General]\r\nLeft=10\r\nTop=x\r\nMy_Call=VK9OWN\r\nMy_Grid=QF22\r\n"
               "Pellix_DB=/other/Pellix.db3\r\nPellix_Contest=Other\r\n"
               "Pellix_Folder=/elsewhere/\r\nUDP_In=2400\r\n");
    s.CompanionFolder = companion;
    ASSERT_TRUE(ImportCompanionSettings(s));
    LoadBridgeSettings(s);
    EXPECT_EQ(s.MyCall, "VK3ABC");
    EXPECT_EQ(s.MyGrid, "QF22");
    EXPECT_EQ(s.DbPath, dir.str() + "Contests/Spring");
    EXPECT_EQ(s.ContestName, "Spring VHF-UHF");
    EXPECT_EQ(s.CompanionFolder, companion);
    EXPECT_EQ(s.UdpIn, "2400");
    EXPECT_EQ(s.Left, 10);
    EXPECT_EQ(s.Top, -1);
    EXPECT_EQ(s.Width, -1);

    // The folder without its separator leads to the parent folder.
    ResolveDbFile(s);
    EXPECT_EQ(s.DbFile, dir.str() + "Contests/Pellix.db3");

    // The switch has the last word.
    ApplyDbFolderSwitch(s, {"/debug", "/dbfolder=/data/Spring/Pellix.db3/"});
    ResolveDbFile(s);
    EXPECT_EQ(s.DbPath, "/data/Spring/Pellix.db3");
    EXPECT_EQ(s.DbFile, "/data/Spring/Pellix.db3");
}

TEST_F(SettingsFiles, BridgeOwnFileAloneGivesDefaultsOrItsValues) {
    LoadBridgeSettings(s);
    EXPECT_EQ(s.UdpIn, "2333");
    EXPECT_EQ(s.DbPath, "");
    EXPECT_EQ(s.Height, -1);
    WriteBytes(Work("Tarvex.ini"), "[general]\r\npellix_db=/c/Spring/\r\n");
    LoadBridgeSettings(s);
    EXPECT_EQ(s.DbPath, "/c/Spring");
}

TEST(ResolveDbFile, NamesPellixDb3InTheFolderOfTheDatabasePath) {
    const struct {
        const char *dbPath, *expectedPath, *dbFile;
    } cases[] = {
        {"/c/Spring/Pellix.db3", "/c/Spring/Pellix.db3", "/c/Spring/Pellix.db3"},
        {"/c/Spring/Pellix.db3/", "/c/Spring/Pellix.db3", "/c/Spring/Pellix.db3"},
        {"/c/Spring/", "/c/Spring/", "/c/Spring/Pellix.db3"},
        {"/c/Spring", "/c/Spring", "/c/Pellix.db3"},
        {"/c/Spring/other.db3", "/c/Spring/other.db3", "/c/Spring/Pellix.db3"},
        {"", "", "/work/Pellix.db3"},
    };
    for (const auto& c : cases) {
        Settings s;
        s.WorkDir = "/work/";
        s.DbPath = c.dbPath;
        ResolveDbFile(s);
        EXPECT_EQ(s.DbPath, c.expectedPath) << c.dbPath;
        EXPECT_EQ(s.DbFile, c.dbFile) << c.dbPath;
    }
}

TEST(ApplyDbFolderSwitch, TakesTheFirstSwitchTextAfterItsFirstEquals) {
    const std::string longPath = "/" + std::string(300, 'a');
    const struct {
        std::vector<std::string> parameters;
        std::string expected;
    } cases[] = {
        {{"/debug", "/dbfolder=/data/Spring/"}, "/data/Spring/"},
        {{"/DbFolder= /data/a=b/ \t"}, "/data/a=b/"},
        {{"--DBFOLDER=/data/Spring/"}, "/data/Spring/"},
        {{"/DBFOLDER=/first/", "/DBFOLDER=/second/"}, "/first/"},
        {{"/DBFOLDER=" + longPath}, longPath.substr(0, 255)},
        // A path is no switch, even when it holds the switch's text.
        {{"x/DBFOLDER"}, "unchanged"},
        {{"/home/op/dbfolder=old/", "--dbfolder=/data/"}, "/data/"},
        {{"/dbfolders=/data/"}, "unchanged"},
        // A switch without a path names no folder: the working folder's
        // database, never the root folder's.
        {{"/dbfolder"}, ""},
        {{"--dbfolder="}, ""},
        {{"/udp_echo"}, "unchanged"},
        {{}, "unchanged"},
    };
    for (const auto& c : cases) {
        Settings s;
        s.DbPath = "unchanged";
        ApplyDbFolderSwitch(s, c.parameters);
        EXPECT_EQ(s.DbPath, c.expected) << (c.parameters.empty() ? "" : c.parameters[0]);
    }
}

// A folder named without its final separator means that folder when it
// exists; a path that is not a folder stays as given.
TEST_F(SettingsFiles, DbFolderSwitchNamingAnExistingFolderMeansThatFolder) {
    fs::create_directories(dir.path() / "Spring");
    ApplyDbFolderSwitch(s, {"/DBFOLDER=" + dir.str() + "Spring"});
    ResolveDbFile(s);
    EXPECT_EQ(s.DbFile, dir.str() + "Spring" + PathSeparator() + "Pellix.db3");
    ApplyDbFolderSwitch(s, {"/DBFOLDER=" + dir.str() + "Autumn"});
    ResolveDbFile(s);
    EXPECT_EQ(s.DbFile, dir.str() + "Pellix.db3");
}

// ---- Saving the bridge's own file ----

TEST_F(SettingsFiles, BridgeSaveWritesTheKeysInOrderWithoutAFinalSeparator) {
    s.Left = 5, s.Top = 6, s.Width = 625, s.Height = 400;
    s.MyCall = "VK3ABC", s.MyGrid = "QF22", s.DbPath = "/c/Spring/";
    s.ContestName = "Spring VHF-UHF", s.CompanionFolder = "/opt/pellix/", s.UdpIn = "2400";
    s.HighlightWsjtx = false;
    s.WsjtxLog = "/home/op/.local/share/WSJT-X - IC7300/wsjtx_log.adi";
    SaveBridgeSettings(s);
    EXPECT_EQ(s.DbPath, "/c/Spring");
    EXPECT_EQ(ReadFile(Work("Tarvex.ini")),
              "[General]\r\nLeft=5\r\nTop=6\r\nWidth=625\r\nHeight=400\r\nMy_Call=VK3ABC\r\n"
              "My_Grid=QF22\r\nPellix_DB=/c/Spring\r\nPellix_Contest=Spring VHF-UHF\r\n"
              "Pellix_Folder=/opt/pellix/\r\nUDP_In=2400\r\nHighlight_WSJTX=0\r\n"
              "WSJTX_Log=/home/op/.local/share/WSJT-X - IC7300/wsjtx_log.adi\r\n");

    Settings back;
    back.WorkDir = s.WorkDir;
    LoadBridgeSettings(back);
    EXPECT_EQ(back.DbPath, s.DbPath);
    EXPECT_EQ(back.UdpIn, "2400");
    EXPECT_FALSE(back.HighlightWsjtx);
    EXPECT_EQ(back.WsjtxLog, s.WsjtxLog);
    EXPECT_EQ(back.Width, 625);
}

TEST_F(SettingsFiles, BridgeSaveKeepsTheManagersKeysAndAnEmptyDbPath) {
    const std::string before =
        "[General]\r\nMy_Call=VK3OLD\r\nExtra=1\r\n\r\n"
        "[Config]\r\ndbPath=/c/Spring/Pellix.db3\r\ncfPath=/c/Spring/\r\n";
    WriteBytes(Work("Tarvex.ini"), before);
    s.MyCall = "VK3NEW";
    SaveBridgeSettings(s);
    EXPECT_EQ(ReadFile(Work("Tarvex.ini")),
              "[General]\r\nMy_Call=VK3NEW\r\nExtra=1\r\nLeft=-1\r\nTop=-1\r\nWidth=-1\r\n"
              "Height=-1\r\nMy_Grid=\r\nPellix_DB=\r\nPellix_Contest=\r\nPellix_Folder=\r\n"
              "UDP_In=2333\r\nHighlight_WSJTX=1\r\n\r\n"
              "[Config]\r\ndbPath=/c/Spring/Pellix.db3\r\ncfPath=/c/Spring/\r\n");
}

// One owner per key: the bridge, saving, writes only what it changed since
// it read the file, so that the manager's newer hand-off stands. Each case:
// the file as the bridge read it, what the manager wrote meanwhile, what the
// bridge changed in its window, and the file after the bridge's save.
TEST_F(SettingsFiles, BridgeSaveLetsTheManagersNewerHandOffStand) {
    const std::string read =
        "[General]\r\nLeft=5\r\nTop=6\r\nWidth=625\r\nHeight=400\r\nMy_Call=VK3ABC\r\n"
        "My_Grid=QF22\r\nPellix_DB=/c/Spring/Pellix.db3\r\nPellix_Contest=Spring\r\n"
        "Pellix_Folder=/opt/pellix/\r\nUDP_In=2333\r\nHighlight_WSJTX=1\r\nTheme=dark\r\n"
        "\r\n[Config]\r\ndbPath=/c/Spring/Pellix.db3\r\n";
    const std::vector<IniEntry> handOff{{"General", "My_Call", "VK3XYZ"},
                                        {"General", "Pellix_DB", "/c/Autumn/Pellix.db3"},
                                        {"General", "Pellix_Contest", "Autumn"},
                                        {"Config", "dbPath", "/c/Autumn/Pellix.db3"}};
    struct Case {
        const char* name;
        bool managerWrites;
        std::function<void(Settings&)> bridgeChanges;
        std::string after;                // the file after the bridge's save
        std::optional<std::string> told;  // the hand-off the bridge is told of
    };
    const std::string handedOver =
        "[General]\r\nLeft=5\r\nTop=6\r\nWidth=625\r\nHeight=400\r\nMy_Call=VK3XYZ\r\n"
        "My_Grid=QF22\r\nPellix_DB=/c/Autumn/Pellix.db3\r\nPellix_Contest=Autumn\r\n"
        "Pellix_Folder=/opt/pellix/\r\nUDP_In=2333\r\nHighlight_WSJTX=1\r\nTheme=dark\r\n"
        "\r\n[Config]\r\ndbPath=/c/Autumn/Pellix.db3\r\n";
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const Case cases[] = {
        {"the bridge closes after the manager handed over a new contest", true, [](Settings&) {},
         handedOver, "Autumn"},
        {"the bridge's own port change is saved beside the hand-off", true,
         [](Settings& b) { b.UdpIn = "2400"; }, replaced(handedOver, "UDP_In=2333", "UDP_In=2400"),
         "Autumn"},
        {"a window moved is saved, the manager's keys kept", true, [](Settings& b) { b.Left = 40; },
         replaced(handedOver, "Left=5", "Left=40"), "Autumn"},
        {"without a hand-off the bridge's change alone is written", false,
         [](Settings& b) { b.UdpIn = "2400"; }, replaced(read, "UDP_In=2333", "UDP_In=2400"),
         std::nullopt},
        {"a save that changes nothing writes nothing", false, [](Settings&) {}, read, std::nullopt},
    };
    for (const Case& c : cases) {
        WriteBytes(Work("Tarvex.ini"), read);
        Settings bridge;
        bridge.WorkDir = s.WorkDir;
        LoadBridgeSettings(bridge);
        ResolveDbFile(bridge);
        ASSERT_EQ(bridge.DbPath, "/c/Spring/Pellix.db3") << c.name;
        if (c.managerWrites) IniFile(Work("Tarvex.ini")).WriteStrings(handOff);
        EXPECT_EQ(HandedOverContest(bridge), c.told) << c.name;
        c.bridgeChanges(bridge);
        const std::vector<IniEntry> theirs = SaveBridgeSettings(bridge);
        EXPECT_EQ(ReadFile(Work("Tarvex.ini")), c.after) << c.name;
        EXPECT_EQ(theirs.size(), c.managerWrites ? 3u : 0u) << c.name;
        // Told once: the save has seen the manager's keys, and a second
        // save leaves the file as it is.
        EXPECT_EQ(HandedOverContest(bridge), std::nullopt) << c.name;
        SaveBridgeSettings(bridge);
        EXPECT_EQ(ReadFile(Work("Tarvex.ini")), c.after) << c.name;
    }
}

// The manager's hand-off naming the contest the bridge runs is no news.
TEST_F(SettingsFiles, AHandOffOfTheRunningContestIsNotTold) {
    WriteBytes(Work("Tarvex.ini"), "[General]\r\nUDP_In=2333\r\n");
    LoadBridgeSettings(s);
    ApplyDbFolderSwitch(s, {"/DBFOLDER=/c/Spring/Pellix.db3"});
    ResolveDbFile(s);
    IniFile(Work("Tarvex.ini")).WriteString("General", "Pellix_DB", "/c/Spring/Pellix.db3");
    EXPECT_EQ(HandedOverContest(s), std::nullopt);
    IniFile(Work("Tarvex.ini")).WriteString("General", "Pellix_DB", "/c/Autumn/Pellix.db3");
    EXPECT_EQ(HandedOverContest(s), "/c/Autumn/Pellix.db3");  // no name written: the file
}

// ---- The manager's own file ----

TEST_F(SettingsFiles, ManagerFirstStartReadsAllDefaults) {
    LoadManagerSettings(s);
    EXPECT_EQ(s.Left, -1);
    EXPECT_EQ(s.Width, -1);
    EXPECT_EQ(s.MyCall + s.MyGrid + s.DbPath + s.ContestName + s.CompanionFolder + s.Name + s.Add1 +
                  s.Add4 + s.Email + s.ContDate,
              "");
}

TEST_F(SettingsFiles, ManagerSaveTakesTheFieldsForEmptyValuesAndLoadsBack) {
    s.MyGrid = "QF22";
    s.DbPath = "/c/Spring/Pellix.db3";
    s.ContestName = "carried";
    s.CompanionFolder = "/c/Spring/";
    s.Name = "A. Operator", s.Add1 = "1 Road", s.Add4 = "3000", s.Email = "a@b.c";
    s.ContDate = "2024-03-16";
    s.Left = 1, s.Top = 2, s.Width = 640, s.Height = 426;
    SaveManagerSettings(s, "VK3FLD", "QF99");
    EXPECT_EQ(s.MyCall, "VK3FLD");
    EXPECT_EQ(s.MyGrid, "QF22");
    EXPECT_EQ(ReadFile(Work("Morvel.ini")),
              "[General]\r\nLeft=1\r\nTop=2\r\nWidth=640\r\nHeight=426\r\nMy_Call=VK3FLD\r\n"
              "My_Grid=QF22\r\nPellix_DB=/c/Spring/Pellix.db3\r\nPellix_Contest=carried\r\n"
              "Pellix_Folder=/c/Spring/\r\nName=A. Operator\r\nAdd1=1 Road\r\nAdd2=\r\nAdd3=\r\n"
              "Add4=3000\r\nEmail=a@b.c\r\nContDate=2024-03-16\r\n");

    // Contest values fill only what is empty; the details are always read.
    Settings back;
    back.WorkDir = s.WorkDir;
    back.MyCall = "VK3MEM";
    back.Name = "stale";
    LoadManagerSettings(back);
    EXPECT_EQ(back.MyCall, "VK3MEM");
    EXPECT_EQ(back.MyGrid, "QF22");
    EXPECT_EQ(back.DbPath, "/c/Spring/Pellix.db3");
    EXPECT_EQ(back.ContestName, "carried");
    EXPECT_EQ(back.Name, "A. Operator");
    EXPECT_EQ(back.ContDate, "2024-03-16");
    EXPECT_EQ(back.Height, 426);
}

// ---- The manager's writes into the companion's and the bridge's files ----

TEST_F(SettingsFiles, ExportWithoutCompanionFileWritesNothing) {
    s.CompanionFolder = companion;
    EXPECT_FALSE(ExportCompanionSettings(s, "Spring"));
    EXPECT_FALSE(fs::exists(Work("Pellix4.ini")));
    EXPECT_FALSE(fs::exists(companion + "Pellix4.ini"));
}

TEST_F(SettingsFiles, ExportDoublesBackslashesAndKeepsTheCompanionsOtherLines) {
    const std::string before =
        "[Global]\nCallSign=VK3OLD\nTheme=dark\n"
        "[Config]\ndbPath=C:\\\\Old\\\\Pellix.db3\nFont=Arial\n";
    WriteBytes(companion + "Pellix4.ini", before);
    s.CompanionFolder = companion;
    s.MyCall = "VK3ABC", s.MyGrid = "QF22";
    s.DbPath = "/srv/My\\Logs/Pellix.db3";
    ASSERT_TRUE(ExportCompanionSettings(s, " Spring VHF "));
    const std::string expected =
        "[Global]\nCallSign=VK3ABC\nTheme=dark\nMy_Grid=QF22\r\n"
        "[Config]\ndbPath=/srv/My\\\\Logs/Pellix.db3\nFont=Arial\ncfPath=/srv/My\\\\Logs/\r\n"
        "[Select]\r\ncfPath=/srv/My\\\\Logs/\r\n"
        "[General]\r\nPellix_Contest= Spring VHF \r\nPellix_Folder=" +
        companion + "\r\n";
    EXPECT_EQ(ReadFile(companion + "Pellix4.ini"), expected);
    EXPECT_EQ(ReadFile(Work("Pellix4.ini")), expected);

    // A stale working copy is never carried back over the companion's own
    // keys: only the manager's keys are written into its file.
    WriteBytes(Work("Pellix4.ini"), "[Global]\nTheme=light\n");
    ASSERT_TRUE(ExportCompanionSettings(s, " Spring VHF "));
    EXPECT_EQ(ReadFile(companion + "Pellix4.ini"), expected);
    EXPECT_EQ(ReadFile(Work("Pellix4.ini")), expected);

    // The bridge reads back what the manager wrote.
    Settings bridge;
    bridge.WorkDir = s.WorkDir;
    bridge.CompanionFolder = companion;
    ASSERT_TRUE(ImportCompanionSettings(bridge));
    EXPECT_EQ(bridge.DbPath, s.DbPath);
}

TEST_F(SettingsFiles, ExportWithEmptyDbPathLeavesThePathKeysAlone) {
    WriteBytes(companion + "Pellix4.ini", "[Config]\r\ndbPath=C:\\\\Old\\\\Pellix.db3\r\n");
    s.CompanionFolder = companion;
    ASSERT_TRUE(ExportCompanionSettings(s, "Spring"));
    EXPECT_EQ(ReadFile(companion + "Pellix4.ini"),
              "[Config]\r\ndbPath=C:\\\\Old\\\\Pellix.db3\r\n[Global]\r\nCallSign=\r\n"
              "My_Grid=\r\n[General]\r\nPellix_Contest=Spring\r\nPellix_Folder=" +
                  companion + "\r\n");
}

TEST(DoubleBackslashes, GoesBothWaysAsTheCompanionKeepsPaths) {
    EXPECT_EQ(DoubleBackslashes("C:\\Contests\\Spring\\Pellix.db3"),
              "C:\\\\Contests\\\\Spring\\\\Pellix.db3");
    EXPECT_EQ(DoubleBackslashes("C:\\Contests\\Spring\\"), "C:\\\\Contests\\\\Spring\\\\");
    EXPECT_EQ(UndoubleBackslashes("C:\\\\Contests\\\\Spring\\\\"), "C:\\Contests\\Spring\\");
    // Pairs are taken from the left; a lone backslash stays.
    EXPECT_EQ(UndoubleBackslashes("a\\\\\\b\\c"), "a\\\\b\\c");
}

// The manager hands the contest to the bridge whether or not the companion
// or an earlier "Tarvex.ini" is there: beside the bridge's program when its
// shortcut leads there, else in the manager's own folder. The bridge reads
// the database back from "Pellix_DB".
TEST_F(SettingsFiles, UpdateBridgeWritesTheContestWhereTheBridgeReadsIt) {
    SKIP_ON_WINDOWS("the bridge's shortcut here is a symbolic link, which Wine cannot make");
    const std::string bridgeFolder = dir.str() + "tarvex/";
    WriteBytes(bridgeFolder + "tarvex", "program");
    FakePlatform platform;
    s.MyCall = "VK3ABC", s.MyGrid = "QF22", s.DbPath = "/srv/My\\Logs/Pellix.db3";
    s.CompanionFolder = "/opt/pellix/";

    // No shortcut: the manager's folder, the file made there.
    EXPECT_EQ(UpdateBridgeSettings(s, platform, "Spring"), s.WorkDir + "Tarvex.ini");
    EXPECT_EQ(BridgeDatabaseFile(s.WorkDir + "Tarvex.ini"), "/srv/My\\Logs/Pellix.db3");

    // A shortcut: the file beside the program, made when missing.
    fs::create_symlink(bridgeFolder + "tarvex", dir.path() / "Tarvex.desktop");
    platform.bridgeShortcut = dir.path() / "Tarvex.desktop";
    EXPECT_EQ(UpdateBridgeSettings(s, platform, "Spring"), bridgeFolder + "Tarvex.ini");
    EXPECT_EQ(BridgeDatabaseFile(bridgeFolder + "Tarvex.ini"), s.DbPath);

    // An existing file keeps the keys the manager does not write.
    WriteBytes(bridgeFolder + "Tarvex.ini", "[General]\r\nUDP_In=2400\r\nMy_Call=VK3OLD\r\n");
    UpdateBridgeSettings(s, platform, "Spring");
    EXPECT_EQ(ReadFile(bridgeFolder + "Tarvex.ini"),
              "[General]\r\nUDP_In=2400\r\nMy_Call=VK3ABC\r\nMy_Grid=QF22\r\n"
              "Pellix_DB=/srv/My\\Logs/Pellix.db3\r\n"
              "Pellix_Contest=Spring\r\nPellix_Folder=/opt/pellix/\r\n"
              "[Config]\r\ndbPath=/srv/My\\Logs/Pellix.db3\r\ncfPath=/srv/My\\Logs/\r\n"
              "[Select]\r\ncfPath=/srv/My\\Logs/\r\n");
}

TEST_F(SettingsFiles, BridgeDatabaseFileResolvesAsTheBridgeDoes) {
    const struct {
        const char *ini, *file;
    } cases[] = {
        {"[General]\r\nPellix_DB=/c/Spring/Pellix.db3\r\n", "/c/Spring/Pellix.db3"},
        {"[General]\r\nPellix_DB=/c/Spring/\r\n", "/c/Pellix.db3"},  // saved without the "/"
        {"[General]\r\nUDP_In=2333\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        WriteBytes(Work("Tarvex.ini"), c.ini);
        EXPECT_EQ(BridgeDatabaseFile(s.WorkDir + "Tarvex.ini"), c.file) << c.ini;
    }
    EXPECT_EQ(BridgeDatabaseFile(s.WorkDir + "none.ini"), "");
}

// ---- Shortcuts ----

// Two program folders, one with a blank in its name, and the shortcut's place.
class Shortcuts : public ::testing::Test {
protected:
    TempDir dir;
    FakePlatform platform;
    fs::path shortcut = dir.path() / "apps" / "Pellix4.desktop";

    void SetUp() override {
        WriteBytes(dir.path() / "Pellix Program" / "pellix4", "program");
        WriteBytes(dir.path() / "bin" / "pellix4", "program");
        platform.companionShortcut = shortcut;
    }
};

TEST_F(Shortcuts, DesktopEntryGivesTheFolderOfItsProgram) {
    SKIP_ON_WINDOWS(
        "desktop entries hold POSIX paths (a backslash starts an escape); Windows "
        "shortcuts are shell links");
    const struct {
        const char* name;
        std::string entry, folder;
    } cases[] = {
        {"Path= names the folder",
         "[Desktop Entry]\nType=Application\nExec=wine \"C:\\\\\\\\Pellix4.exe\"\n"
         "Path=@/Pellix Program\n",
         "@/Pellix Program/"},
        {"Exec= program with a field code", "[Desktop Entry]\r\nExec=@/bin/pellix4 %f\r\n",
         "@/bin/"},
        {"escaped blank in an unquoted Exec= still ends the program",
         "[Desktop Entry]\nExec=@/Pellix\\sProgram/pellix4\n", ""},
        {"quoted Exec= program",
         "# made by hand\n[Desktop Entry]\nName=Pellix\nExec=\"@/Pellix Program/pellix4\" %U\n"
         "[Desktop Action log]\nExec=/usr/bin/other\n",
         "@/Pellix Program/"},
        {"only the Desktop Entry group counts",
         "[Desktop Action log]\nExec=@/Pellix Program/pellix4\n[Desktop Entry]\nName=x\n", ""},
        {"program that does not exist", "[Desktop Entry]\nExec=@/gone/pellix4\n", ""},
        {"program without a folder", "[Desktop Entry]\nExec=pellix4\n", ""},
        {"Path= folder that does not exist",
         "[Desktop Entry]\nExec=@/Pellix Program/pellix4\nPath=@/gone\n", ""},
        {"not a desktop entry", "Exec=@/Pellix Program/pellix4\n", ""},
    };
    for (const auto& c : cases) {
        WriteBytes(shortcut, At(c.entry, dir));
        EXPECT_EQ(FindCompanionFolder(platform), At(c.folder, dir)) << c.name;
    }
    EXPECT_EQ(ResolveShortcut(shortcut), "");
}

TEST_F(Shortcuts, LinkGivesItsTargetAndAMissingShortcutGivesNothing) {
    SKIP_ON_WINDOWS(
        "symbolic links need a privilege there and Wine has none; a shortcut there "
        "is a shell link");
    EXPECT_EQ(FindCompanionFolder(platform), "");

    fs::create_directories(shortcut.parent_path());
    fs::create_symlink("../Pellix Program/pellix4", shortcut);
    EXPECT_EQ(ResolveShortcut(shortcut), dir.str() + "Pellix Program/pellix4");
    EXPECT_EQ(FindCompanionFolder(platform), dir.str() + "Pellix Program/");

    // A link to a desktop entry leads on to that entry's program.
    const fs::path entry = dir.path() / "share" / "pellix4.desktop";
    WriteBytes(entry, At("[Desktop Entry]\nPath=@/Pellix Program\n", dir));
    fs::remove(shortcut);
    fs::create_symlink(entry, shortcut);
    EXPECT_EQ(FindCompanionFolder(platform), dir.str() + "Pellix Program/");

    fs::remove(shortcut);
    fs::create_symlink(dir.path() / "nowhere", shortcut);
    EXPECT_EQ(ResolveShortcut(shortcut), "");
    EXPECT_EQ(FindCompanionFolder(platform), "");
}

using testing_support::EnvScope;

TEST(SystemShortcuts, UserEntryFirstThenSystemFoldersAndABrokenLinkGivesNothing) {
    SKIP_ON_WINDOWS("the start menu there is the shell's folders, not the desktop's entries");
    TempDir dir;
    const EnvScope data("XDG_DATA_HOME", dir.str() + "user");
    const EnvScope dirs("XDG_DATA_DIRS", dir.str() + "sys1:" + dir.str() + "sys2");
    SystemPlatform platform;
    const fs::path user = dir.path() / "user" / "applications" / "Pellix4.desktop";
    EXPECT_EQ(platform.CompanionShortcut(), user);
    EXPECT_EQ(FindCompanionFolder(platform), "");

    WriteBytes(dir.path() / "prog" / "pellix4", "program");
    WriteBytes(dir.path() / "sys2" / "applications" / "Pellix4.desktop",
               At("[Desktop Entry]\nExec=@/prog/pellix4\n", dir));
    EXPECT_EQ(FindCompanionFolder(platform), dir.str() + "prog/");

    // A user's entry that is a link to itself: no folder, and the start-up
    // that looks for it goes on.
    fs::remove(dir.path() / "sys2" / "applications" / "Pellix4.desktop");
    fs::create_directories(user.parent_path());
    fs::create_symlink("Pellix4.desktop", user);
    std::string folder = "not looked up";
    EXPECT_NO_THROW(folder = FindCompanionFolder(platform));
    EXPECT_EQ(folder, "");
    EXPECT_EQ(FindBridgeFolder(platform), "");
}

}  // namespace
}  // namespace contest
