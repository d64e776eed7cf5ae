// The manager's window logic driven as the shell drives it: start-up,
// buttons pressed, timers fired, and the files and database read back.
#include "manager_form.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <fstream>
#include <map>

#include "bridge_status.h"
#include "companion_config.h"
#include "contest_db.h"
#include "contest_fixture.h"
#include "fake_platform.h"
#include "ini_file.h"
#include "log_view.h"
#include "platform.h"
#include "settings.h"
#include "sqlite_db.h"
#include "system_env.h"
#include "temp_dir.h"
#include "text.h"
#include "version.h"

namespace morvel {
namespace {

namespace fs = std::filesystem;
using contest::Colour;
using contest::IniFile;
using testing_support::kSep;
using testing_support::ReadFile;

// A path as a desktop entry's value, where a backslash starts an escape.
std::string EntryValue(const fs::path& p) {
    std::string v;
    for (const char c : p.string()) {
        if (c == '\\') v += '\\';
        v += c;
    }
    return v;
}

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// All values of one column of a query, in row order.
std::vector<std::string> Column(const fs::path& db, const std::string& sql) {
    contest::SqliteDb conn(db);
    contest::SqliteStatement rows(conn, sql);
    std::vector<std::string> values;
    while (rows.Step()) values.push_back(rows.ColumnText(0));
    return values;
}

void Execute(const fs::path& db, const std::string& sql) {
    fs::create_directories(db.parent_path());
    contest::SqliteDb conn(db, contest::OpenMode::CreateIfMissing);
    conn.Execute(sql);
}

// One contact as the bridge stores it.
std::string ContactInsert(const std::string& call, const std::string& freq,
                          const std::string& points, const std::string& time) {
    return "insert into contLog (sql_zDTime, sql_Mode, sql_Freq, sql_callSign, sql_rptSent, "
           "sql_nmbSent, sql_rptRcvd, sql_nmbRcvd, sql_Points, sql_WLctr, sql_Heading) values ('" +
           time + "','DIG','" + freq + "','" + call + "','-10','001','-12','005','" + points +
           "','QF22LC','712/45');";
}

class ManagerForm : public ::testing::Test {
protected:
    ManagerForm() {
        form.setErrorSink([this](const std::string& e) { errors.push_back(e); });
        form.setQuestionSink([this](const std::string& text, std::function<void()> onYes) {
            questions.push_back(text);
            if (answerYes) onYes();
        });
    }

    void Start() {
        form.FormActivate();
        ASSERT_TRUE(errors.empty()) << errors.front();
    }

    // The companion's and the bridge's program folders with their settings
    // files, found through desktop entries as on a real desktop.
    void InstallCompanionAndBridge() {
        WriteText(companion / "Pellix4.ini",
                  "[Global]\r\nCallSign=OLD\r\nOther=kept\r\n[Config]\r\ndbPath=old\r\n");
        WriteText(bridge / "Tarvex.ini", "[General]\r\nUDP_In=2444\r\n");
        WriteText(dir.path() / "apps" / "Pellix4.desktop",
                  "[Desktop Entry]\nExec=pellix4\nPath=" + EntryValue(companion) + "\n");
        WriteText(dir.path() / "apps" / "Tarvex.desktop",
                  "[Desktop Entry]\nExec=tarvex\nPath=" + EntryValue(bridge) + "\n");
        platform.companionShortcut = dir.path() / "apps" / "Pellix4.desktop";
        platform.bridgeShortcut = dir.path() / "apps" / "Tarvex.desktop";
    }

    void FillSetup(const std::string& newFolder) {
        form.DirectoryListBox1.select(contests.string());
        form.Edit4.set(newFolder);
        form.ComboBox4.set("Remembrance Day");
        form.Edit6.set("2024-06-15");
        form.Edit1.set("VK2XY/P");
        form.ComboBox3.set(" Single band Single Operator ");
        form.ComboBox2.set("Digital");
        form.Edit7.set("QF56OD");
    }

    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    const fs::path contests = dir.path() / "Contests";
    const fs::path companion = dir.path() / "Pellix Program";
    const fs::path bridge = dir.path() / "Tarvex Program";
    testing_support::FakePlatform platform;
    TForm1 form{platform};
    std::vector<std::string> errors;
    std::vector<std::string> questions;  // asked of the user, in order
    bool answerYes = true;
};

// ---- Start-up and the window ----

TEST_F(ManagerForm, FirstStartWithoutSettings) {
    Start();
    EXPECT_EQ(form.Button3.caption(), "Make new Contest");
    EXPECT_TRUE(fs::is_directory(contests));
    EXPECT_FALSE(form.Panel1.visible());
    EXPECT_FALSE(form.Panel2.visible());
    EXPECT_EQ(form.ScreenMode, 1);
    EXPECT_EQ(form.Label26.caption(), "Morvel Version : " + contest::GetVersionText());
    EXPECT_EQ(form.DirectoryListBox1.folder(), dir.path().string());
    EXPECT_EQ(form.Edit1.text(), "");
    EXPECT_EQ(form.ComboBox4.text(), "John Moyle Field Day");
    EXPECT_EQ(form.ComboBox3.text(), "All Band/All Mode");
    EXPECT_EQ(form.ComboBox2.text(), "Digital");
    EXPECT_TRUE(form.CheckBox1.checked());
    EXPECT_FALSE(form.CheckBox1.enabled());
    EXPECT_FALSE(form.Memo2.visible());
    EXPECT_TRUE(form.DbSlotOpen);
}

// Where the window opens: its saved place; else, at a first start, beside
// the bridge's saved window; and wherever it is, the settings keep it,
// also after Delete took the settings file away.
TEST_F(ManagerForm, WindowOpensBesideTheBridgeAndItsPlaceIsNeverForgotten) {
    WriteText(dir.path() / "Tarvex.ini", "[General]\r\nLeft=10\r\nTop=20\r\nWidth=625\r\n");
    form.Form1.resized({300, 300, 640, 426});  // where the desktop first put it
    Start();
    EXPECT_EQ(form.Form1.place(), (contest::Window::Place{10 + 625 + 16, 20, 640, 426}));

    answerYes = true;
    form.Button9.click();  // Delete: no settings file, the window stays
    ASSERT_FALSE(fs::exists(dir.path() / "Morvel.ini"));
    EXPECT_EQ(form.Form1.place().left, 651);
    form.FormClose();
    const IniFile saved(dir.path() / "Morvel.ini");
    for (const auto& [key, value] : std::map<std::string, std::string>{
             {"Left", "651"}, {"Top", "20"}, {"Width", "640"}, {"Height", "426"}})
        EXPECT_EQ(saved.ReadString("General", key, ""), value) << key;

    // Without the bridge's place: beside where the bridge opens without one.
    TForm1 fresh{platform};
    fs::remove(dir.path() / "Tarvex.ini");
    fs::remove(dir.path() / "Morvel.ini");
    fresh.FormActivate();
    EXPECT_EQ(fresh.Form1.place().left, contest::kBridgeDefaultLeft + 625 + 16);
    EXPECT_EQ(fresh.Form1.place().top, contest::kBridgeDefaultTop);
    form.FormClose();

    // A place of its own wins over the bridge's.
    TForm1 again{platform};
    again.Form1.resized({0, 0, 640, 426});
    again.FormActivate();
    EXPECT_EQ(again.Form1.place().left, 651);
    EXPECT_EQ(again.Form1.place().top, 20);
}

TEST_F(ManagerForm, StartWithSettingsOpensAtTheSavedContest) {
    const fs::path logs = dir.path() / "Logs";
    Execute(logs / "Pellix.db3", "create table t(x);");  // created with its folder below
    WriteText(
        dir.path() / "Morvel.ini",
        "[General]\r\nLeft=40\r\nTop=50\r\nMy_Call=VK2XY\r\nMy_Grid=QF56OD\r\nPellix_DB=" +
            (logs / "Pellix.db3").string() +
            "\r\nName=Ann Operator\r\nAdd1=1 Main St\r\nEmail=a@b.c\r\nContDate=2024-06-15\r\n");
    Start();
    EXPECT_EQ(form.Edit1.text(), "VK2XY");
    EXPECT_EQ(form.Edit7.text(), "QF56OD");
    EXPECT_EQ(form.Edit3.text(), "Ann Operator");
    EXPECT_EQ(form.Edit8.text(), "1 Main St");
    EXPECT_EQ(form.Edit12.text(), "a@b.c");
    EXPECT_EQ(form.Edit6.text(), "2024-06-15");
    EXPECT_EQ(form.Config.Left, 40);
    EXPECT_EQ(form.Button3.caption(), "Open contest");
    EXPECT_EQ(form.DirectoryListBox1.folder(), logs.string());
    EXPECT_FALSE(fs::exists(logs / "Contests"));  // nothing is made inside a contest's folder
    EXPECT_TRUE(fs::is_directory(contests));
}

// The saved contest is shown as it was made (its name, category and mode
// from its own row), not as the lists' first items: the name chooses the
// rule its re-works are judged by.
TEST_F(ManagerForm, StartShowsTheSavedContestsOwnName) {
    const fs::path db = contests / "Sprint" / "Pellix.db3";
    fs::create_directories(db.parent_path());
    testing_support::MakeContest(db, "Winter VHF Sprint");
    WriteText(dir.path() / "Morvel.ini", "[General]\r\nPellix_DB=" + db.string() + "\r\n");
    Start();
    EXPECT_EQ(form.ComboBox4.text(), "Winter VHF Sprint");
    EXPECT_EQ(form.ComboBox3.text(), "SINGLE-OP");
    EXPECT_EQ(form.ComboBox2.text(), "MIXED");
    EXPECT_EQ(form.Button3.caption(), "Open contest");
    EXPECT_FALSE(form.ZConn.Connected());

    // Another contest's folder picked in the tree: "Open contest" opens
    // that one, under its own name.
    const fs::path other = contests / "Anzac" / "Pellix.db3";
    fs::create_directories(other.parent_path());
    testing_support::MakeContest(other, "Anzac Day Contest");
    form.DirectoryListBox1.select(contest::TextOfPath(other.parent_path()));
    EXPECT_EQ(form.Button3.caption(), "Open contest");
    EXPECT_EQ(form.ComboBox4.text(), "Anzac Day Contest");
}

// The button says what it will do: open the picked folder's contest while
// "New Folder" is empty, make a new one as soon as a name is typed, and
// open again once the name is emptied; a folder without a contest makes one.
TEST_F(ManagerForm, ContestButtonFollowsNewFolderBothWays) {
    const fs::path withContest = contests / "Winter";
    fs::create_directories(withContest);
    testing_support::MakeContest(withContest / "Pellix.db3", "Winter VHF Sprint");
    Start();
    EXPECT_EQ(form.Button3.caption(), "Make new Contest");
    const struct {
        const char* what;
        fs::path folder;
        const char* newFolder;
        const char* caption;
    } steps[] = {
        {"a contest's folder picked", withContest, "", "Open contest"},
        {"a name typed", withContest, "S", "Make new Contest"},
        {"more typed", withContest, "Spring", "Make new Contest"},
        {"the name emptied", withContest, "", "Open contest"},
        {"a folder without a contest", contests, "", "Make new Contest"},
        {"back to the contest's folder", withContest, "", "Open contest"},
    };
    for (const auto& step : steps) {
        form.DirectoryListBox1.select(step.folder.string());
        form.Edit4.set(step.newFolder);
        EXPECT_EQ(form.Button3.caption(), step.caption) << step.what;
    }
    // "Open contest" opens it: nothing new is made.
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.Edit5.text(), (withContest / "Pellix.db3").string());
    EXPECT_EQ(Column(withContest / "Pellix.db3", "select count(*) from Contest"),
              (std::vector<std::string>{"1"}));
}

TEST_F(ManagerForm, SavedContestThatIsGoneKeepsThePathButNotTheBrowser) {
    const fs::path gone = contests / "Spring" / "Pellix.db3";
    WriteText(dir.path() / "Morvel.ini", "[General]\r\nPellix_DB=" + gone.string() + "\r\n");
    Start();
    EXPECT_EQ(form.Config.DbPath, gone.string());
    EXPECT_EQ(form.Button3.caption(), "Make new Contest");
    EXPECT_EQ(form.DirectoryListBox1.folder(), dir.path().string());
    EXPECT_FALSE(fs::exists(contests / "Spring" / "Contests"));  // its folder names "Contests"
}

TEST_F(ManagerForm, ScreenModeCyclesLoggingReportingSetup) {
    Start();
    struct View {
        bool panel1, panel2;
    };
    const View expected[] = {{false, true}, {true, false}, {false, false}, {false, true}};
    for (const View& v : expected) {
        form.Button2.click();
        EXPECT_EQ(form.Panel1.visible(), v.panel1);
        EXPECT_EQ(form.Panel2.visible(), v.panel2);
    }
    EXPECT_EQ(form.ScreenMode, 2);
}

// ---- A new contest ----

TEST_F(ManagerForm, NewContestMakesTheDatabaseAndPointsEveryoneAtIt) {
    InstallCompanionAndBridge();
    Start();
    FillSetup("Spring");
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();

    const fs::path folder = contests / "Spring";
    const fs::path db = folder / "Pellix.db3";
    ASSERT_TRUE(fs::is_regular_file(db));
    EXPECT_EQ(Column(db,
                     "select name from sqlite_master where type='table' and name not like "
                     "'sqlite_%' order by name"),
              (std::vector<std::string>{"Contest", "contLog"}));
    EXPECT_EQ(Column(db, "select name from sqlite_master where type='index' order by name"),
              (std::vector<std::string>{"sql_Band_Idx", "sql_Seq_Idx", "sql_callSign_zDTime",
                                        "sql_nCtry_Band", "sql_nCtry_Mode", "sql_nPref_Band",
                                        "sql_nPref_Mode", "sql_rowID_Idx"}));
    EXPECT_EQ(Column(db,
                     "select cont_Pellixver||'|'||cont_Contest||'|'||cont_Date||'|'||"
                     "cont_CallSign||'|'||cont_Category||'|'||cont_Mode||'|'||cont_ActvLctr "
                     "from Contest"),
              (std::vector<std::string>{"Morvel|Remembrance Day|2024-06-15|VK2XY/P|"
                                        "Single band Single Operator|Digital|QF56OD"}));
    EXPECT_EQ(Column(db, "select count(*) from contLog"), (std::vector<std::string>{"0"}));

    // The companion's configuration block.
    EXPECT_EQ(ReadFile(folder / "Pellix.cf3"),
              CompanionConfigBlock(
                  {"VK2XY/P", "Remembrance Day", " Single band Single Operator ", "2024-06-15"}));

    // The companion's settings, through the working copy.
    const IniFile pellix(companion / "Pellix4.ini");
    EXPECT_EQ(pellix.ReadString("Global", "CallSign", ""), "VK2XY/P");
    EXPECT_EQ(pellix.ReadString("Global", "My_Grid", ""), "QF56OD");
    EXPECT_EQ(pellix.ReadString("Global", "Other", ""), "kept");
    EXPECT_EQ(pellix.ReadString("Config", "dbPath", ""), contest::DoubleBackslashes(db.string()));
    EXPECT_EQ(pellix.ReadString("Config", "cfPath", ""),
              contest::DoubleBackslashes(folder.string() + kSep));
    EXPECT_EQ(pellix.ReadString("Select", "cfPath", ""),
              contest::DoubleBackslashes(folder.string() + kSep));
    EXPECT_EQ(pellix.ReadString("General", "Pellix_Contest", ""), "Remembrance Day");
    EXPECT_EQ(pellix.ReadString("General", "Pellix_Folder", ""), companion.string() + kSep);
    EXPECT_TRUE(fs::exists(dir.path() / "Pellix4.ini"));

    // The bridge's settings.
    const IniFile tarvex(bridge / "Tarvex.ini");
    EXPECT_EQ(tarvex.ReadString("General", "My_Call", ""), "VK2XY/P");
    EXPECT_EQ(tarvex.ReadString("General", "My_Grid", ""), "QF56OD");
    EXPECT_EQ(tarvex.ReadString("General", "UDP_In", ""), "2444");
    EXPECT_EQ(tarvex.ReadString("General", "Pellix_DB", ""), db.string());
    EXPECT_EQ(tarvex.ReadString("Config", "dbPath", ""), db.string());
    EXPECT_EQ(tarvex.ReadString("Config", "cfPath", ""), folder.string() + kSep);
    EXPECT_EQ(tarvex.ReadString("Select", "cfPath", ""), folder.string() + kSep);
    EXPECT_EQ(tarvex.ReadString("General", "Pellix_Contest", ""), "Remembrance Day");

    // The manager's own settings and window.
    const IniFile morvel(dir.path() / "Morvel.ini");
    EXPECT_EQ(morvel.ReadString("General", "Pellix_DB", ""), db.string());
    EXPECT_EQ(morvel.ReadString("General", "Pellix_Folder", ""), folder.string() + kSep);
    EXPECT_EQ(morvel.ReadString("General", "My_Call", ""), "VK2XY/P");
    EXPECT_EQ(morvel.ReadString("General", "ContDate", ""), "2024-06-15");
    EXPECT_EQ(form.Edit5.text(), db.string());
    EXPECT_EQ(form.Edit35.text(), "0");
    EXPECT_EQ(form.Edit14.text(), "0");
    EXPECT_EQ(form.Edit15.text(), "0");
    EXPECT_TRUE(form.Panel2.visible());
    EXPECT_FALSE(form.Panel1.visible());
    EXPECT_EQ(form.ScreenMode, 2);
    EXPECT_TRUE(form.Timer2.enabled());
    EXPECT_FALSE(form.ZConn.Connected());
    EXPECT_EQ(form.Shape3.colour(), Colour::White);
    EXPECT_EQ(form.Button3.caption(), "Make new Contest");  // the caption stays
}

// Without the companion the bridge is still pointed at the contest: in its
// own folder when its start-menu entry is there (the file made when the
// bridge has not run yet), else in the manager's folder.
TEST_F(ManagerForm, WithoutTheCompanionTheBridgeIsStillPointedAtTheContest) {
    Start();
    FillSetup("Spring");
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    const std::string db = (contests / "Spring" / "Pellix.db3").string();
    EXPECT_EQ(IniFile(dir.path() / "Tarvex.ini").ReadString("General", "Pellix_DB", ""), db);

    SKIP_ON_WINDOWS("the bridge's start-menu entry there is a shell link, not a desktop entry");
    WriteText(bridge / "tarvex", "program");
    WriteText(dir.path() / "apps" / "Tarvex.desktop",
              "[Desktop Entry]\nExec=tarvex\nPath=" + bridge.string() + "\n");
    platform.bridgeShortcut = dir.path() / "apps" / "Tarvex.desktop";
    FillSetup("Autumn");
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    const IniFile tarvex(bridge / "Tarvex.ini");
    EXPECT_EQ(tarvex.ReadString("General", "Pellix_DB", ""),
              (contests / "Autumn" / "Pellix.db3").string());
    EXPECT_EQ(tarvex.ReadString("General", "My_Call", ""), "VK2XY/P");
    EXPECT_EQ(tarvex.ReadString("General", "Pellix_Contest", ""), "Remembrance Day");
}

TEST_F(ManagerForm, WithoutTheCompanionTheContestIsMadeButNoConfigurationWritten) {
    Start();
    FillSetup("Spring");
    form.Edit1.set("");
    form.Config.MyCall = "VK1OLD";
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(fs::exists(contests / "Spring" / "Pellix.db3"));
    EXPECT_FALSE(fs::exists(contests / "Spring" / "Pellix.cf3"));
    EXPECT_EQ(form.Config.MyCall, "VK1OLD");  // an empty callsign field keeps it
    EXPECT_EQ(Column(contests / "Spring" / "Pellix.db3", "select cont_CallSign from Contest"),
              (std::vector<std::string>{""}));
    EXPECT_EQ(IniFile(dir.path() / "Morvel.ini").ReadString("General", "Pellix_DB", ""),
              (contests / "Spring" / "Pellix.db3").string());
}

// A new folder named beyond ASCII (the window's text is UTF-8): the
// contest is made in it and its path is kept and shown as that text. On
// Windows a name whose letters the settings files' code page lacks is
// refused before anything is made, naming those letters.
TEST_F(ManagerForm, NewContestInAFolderNamedBeyondAscii) {
    Start();
    const struct {
        std::string name;
        std::string outside;  // its letters outside the settings files' set
    } cases[] = {
        {"Fr\xC3\xBChling \xC3\x9C", ""},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA Sprint",
         contest::LettersOutsideSystemText("\xC5\x81") + ", " +
             contest::LettersOutsideSystemText("\xC5\xBA")},
    };
    for (const auto& c : cases) {
        errors.clear();
        FillSetup(c.name);
        form.Button3.click();
        const std::string folder = contest::TextOfPath(contests) + kSep + c.name;
        const std::string db = folder + kSep + "Pellix.db3";
        if (contest::LettersOutsideSystemText(c.name).empty()) {
            ASSERT_TRUE(errors.empty()) << errors.front();
            EXPECT_EQ(form.Edit5.text(), db);
            EXPECT_TRUE(fs::is_regular_file(contest::PathFromText(db)));
            EXPECT_EQ(Column(contest::PathFromText(db), "select cont_Contest from Contest"),
                      (std::vector<std::string>{"Remembrance Day"}));
            // The bridge is pointed at it, every letter kept.
            EXPECT_EQ(IniFile(dir.path() / "Tarvex.ini").ReadString("General", "Pellix_DB", ""),
                      db);
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_NE(errors[0].find(c.outside), std::string::npos) << errors[0];
            EXPECT_NE(errors[0].find("code page"), std::string::npos) << errors[0];
            EXPECT_FALSE(fs::exists(contest::PathFromText(folder)));
        }
    }
#ifdef _WIN32
    // A Western-European Windows (code page 1252) has no Polish "Ł" or "ź".
    if (GetACP() == 1252) {
        EXPECT_EQ(errors.size(), 1u);
    }
#endif
}

// The programs unzipped into a folder named beyond ASCII: the manager's
// own folder, where it keeps its settings and, without the bridge's entry,
// the bridge's; a contest made there is handed to the bridge whole.
TEST_F(ManagerForm, ProgramFolderNamedBeyondAsciiHandsTheContestOver) {
    const fs::path programs = contest::PathFromText(
        contest::TextOfPath(dir.path()) + kSep + "Contest Logs" + kSep + "Z\xC3\xBCrich \xC3\x9C");
    fs::create_directories(programs);
    fs::create_directories(contests);
    testing_support::CurrentDir inPrograms{programs};
    Start();
    FillSetup("Spring");
    const int shownBefore = form.DirectoryListBox1.refreshes();
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_GT(form.DirectoryListBox1.refreshes(), shownBefore);  // the tree shows it
    const fs::path db = contests / "Spring" / "Pellix.db3";
    EXPECT_EQ(IniFile(programs / "Tarvex.ini").ReadString("General", "Pellix_DB", ""),
              contest::TextOfPath(db));
    EXPECT_EQ(IniFile(programs / "Morvel.ini").ReadString("General", "Pellix_DB", ""),
              contest::TextOfPath(db));
    EXPECT_EQ(IniFile(programs / "Morvel.ini").ReadString("General", "Pellix_Contest", ""),
              "Remembrance Day");
    // The bridge started there finds that database.
    contest::Settings bridgeSettings;
    bridgeSettings.WorkDir = contest::TextOfPath(programs) + kSep;
    contest::LoadBridgeSettings(bridgeSettings);
    contest::ResolveDbFile(bridgeSettings);
    EXPECT_TRUE(fs::is_regular_file(contest::PathFromText(bridgeSettings.DbFile)))
        << bridgeSettings.DbFile;
}

TEST_F(ManagerForm, BadSetupChangesNothingOnDisk) {
    InstallCompanionAndBridge();
    Start();
    WriteText(contests / "Taken" / "keep.txt", "mine");
    WriteText(contests / "a file", "mine");
    const std::string pellixBefore = ReadFile(companion / "Pellix4.ini");
    struct Case {
        const char* what;
        std::string newFolder, date, selected;
        std::string inError;
    };
    const Case cases[] = {
        {"a folder that exists", "Taken", "2024-06-15", contests.string(), "exists already"},
        {"a start date that is not a date", "Spring", "2024-02-30", contests.string(),
         "2024-02-30"},
        {"a name that steps out", "../Elsewhere", "2024-06-15", contests.string(),
         "not a folder name"},
        {"a folder that cannot be made", "Spring", "2024-06-15", (contests / "a file").string(),
         "cannot be made"},
    };
    for (const Case& c : cases) {
        errors.clear();
        FillSetup(c.newFolder);
        form.DirectoryListBox1.select(c.selected);
        form.Edit6.set(c.date);
        form.Button3.click();
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find(c.inError), std::string::npos) << c.what << ": " << errors[0];
        EXPECT_FALSE(fs::exists(contests / "Spring")) << c.what;
        EXPECT_FALSE(fs::exists(dir.path() / "Elsewhere")) << c.what;
        EXPECT_EQ(ReadFile(contests / "Taken" / "keep.txt"), "mine") << c.what;
        EXPECT_FALSE(fs::exists(contests / "Taken" / "Pellix.db3")) << c.what;
        EXPECT_EQ(ReadFile(companion / "Pellix4.ini"), pellixBefore) << c.what;
        EXPECT_FALSE(fs::exists(dir.path() / "Morvel.ini")) << c.what;
        EXPECT_EQ(form.Edit5.text(), "") << c.what;
        EXPECT_FALSE(form.Panel2.visible()) << c.what;
    }
}

TEST_F(ManagerForm, ADatabaseThatCannotBeMadeLeavesNoFolderBehind) {
    Start();
    FillSetup("Spring");
    // A folder named like the database file: the file cannot be created.
    form.Edit4.set("");
    form.DirectoryListBox1.select((contests / "Blocked").string());
    fs::create_directories(contests / "Blocked" / "Pellix.db3");
    form.Button3.click();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(fs::is_directory(contests / "Blocked" / "Pellix.db3"));
    EXPECT_FALSE(form.ZConn.Connected());
    EXPECT_FALSE(fs::exists(dir.path() / "Morvel.ini"));
}

TEST_F(ManagerForm, AFileThatIsNoContestDatabaseIsNamedAndLeftAsItWas) {
    Start();
    const fs::path folder = contests / "Odd";
    const fs::path db = folder / "Pellix.db3";
    const std::string contents[] = {"", "these are notes, not a database; long enough to be read"};
    for (const std::string& bytes : contents) {
        errors.clear();
        WriteText(db, bytes);
        FillSetup("");
        form.DirectoryListBox1.select(folder.string());
        form.Button3.click();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(db.string()), std::string::npos) << errors[0];
        EXPECT_FALSE(form.ZConn.Connected());  // no open file behind a green light
        EXPECT_EQ(form.Shape3.colour(), Colour::White);
        EXPECT_EQ(ReadFile(db), bytes);
        EXPECT_FALSE(fs::exists(dir.path() / "Morvel.ini"));
        EXPECT_EQ(form.Edit5.text(), "");
    }
}

// ---- An opened contest ----

class OpenedContest : public ManagerForm {
protected:
    OpenedContest() {
        Execute(db, std::string(contest::kCreateContestTableSql) + ";" +
                        std::string(contest::kCreateLogTableSql) + ";" +
                        "insert into Contest (cont_Pellixver) values ('Pellix');");
        Start();
        form.DirectoryListBox1.select(folder.string());
    }
    void AddContact(const std::string& call, const std::string& freq, const std::string& points,
                    const std::string& time) {
        Execute(db, ContactInsert(call, freq, points, time));
    }
    const fs::path folder = contests / "Winter";
    const fs::path db = folder / "Pellix.db3";
};

TEST_F(OpenedContest, OpeningAddsNothingAndShowsTheLog) {
    AddContact("VK2XY", "144174", "10", "2024-06-15 01:05:00");
    AddContact("VK3AB", "14074", "2", "2024-06-15 01:02:03");
    // The companion's own rows and columns are no obstacle.
    Execute(db,
            "alter table contLog add column sql_Extra TEXT;"
            "insert into Contest (cont_Pellixver) values ('Pellix');"
            "create table Other (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);"
            "insert into Other (v) values ('x');");
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Column(db, "select count(*) from sqlite_master where type='index'"),
              (std::vector<std::string>{"0"}));
    EXPECT_EQ(Column(db, "select count(*) from Contest"), (std::vector<std::string>{"2"}));
    EXPECT_EQ(form.Edit35.text(), "2");
    ASSERT_EQ(form.Memo5.lines().size(), 2u);
    EXPECT_EQ(form.Memo5.lines()[0],
              "2024-06-15 0102    14074 DIG  -10 001  VK3AB      -12 005  QF22LC   712    2");
    EXPECT_EQ(form.Memo5.lines()[1],
              "2024-06-15 0105   144174 DIG  -10 001  VK2XY      -12 005  QF22LC   712   10");
    EXPECT_EQ(form.Edit14.text(), "2");
    EXPECT_EQ(form.Edit15.text(), "12");
    EXPECT_EQ(form.Memo5.scrolls(), 0);  // five lines or fewer
    EXPECT_TRUE(form.Panel2.visible());
}

TEST_F(OpenedContest, ANewContestAfterAnOpenedOneShowsAnEmptyView) {
    AddContact("VK3AB", "14074", "2", "2024-06-15 01:02:03");
    form.Button3.click();
    ASSERT_EQ(form.Memo5.lines().size(), 1u);
    FillSetup("Spring");
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(form.Memo5.lines().empty());
    EXPECT_EQ(form.Edit14.text(), "0");
    EXPECT_EQ(form.Edit15.text(), "0");
}

TEST_F(OpenedContest, TimerRebuildsOnlyWhenTheEntryCountChanges) {
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.Edit35.text(), "0");
    int redraws = 0;
    form.Memo5.setObserver([&redraws] { ++redraws; });

    form.Timer1.fire();  // unchanged count: no rebuild
    EXPECT_EQ(redraws, 0);

    for (int i = 0; i < 10; ++i)
        AddContact("VK3A" + std::string(1, static_cast<char>('A' + i)), "7074", "1",
                   "2024-06-15 02:0" + std::to_string(i) + ":00");
    form.Timer1.fire();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.Edit35.text(), "10");
    EXPECT_EQ(form.Memo5.lines().size(), 10u);
    EXPECT_EQ(form.Edit14.text(), "10");
    EXPECT_EQ(form.Edit15.text(), "10");
    EXPECT_EQ(form.Memo5.scrolls(), 1);  // the rebuild of more than five lines
    EXPECT_FALSE(form.ZConn.Connected());
    EXPECT_GT(redraws, 0);

    redraws = 0;
    form.Timer1.fire();
    EXPECT_EQ(redraws, 0);

    // With six lines or more, the count's change scrolls too.
    AddContact("VK3ZZ", "7074", "1", "2024-06-15 02:30:00");
    form.Timer1.fire();
    EXPECT_EQ(form.Memo5.lines().size(), 11u);
    EXPECT_EQ(form.Memo5.scrolls(), 3);

    // Outside the manager's slot the tick leaves the database alone.
    form.DbSlotOpen = false;
    AddContact("VK4ZZ", "7074", "1", "2024-06-15 03:00:00");
    form.Timer1.fire();
    EXPECT_EQ(form.Edit35.text(), "11");
}

TEST_F(OpenedContest, AContactThatIsNotWholeStopsTheViewThereAndIsNamed) {
    AddContact("VK3AB", "14074", "2", "2024-06-15 01:02:03");
    AddContact("VK9BAD", "14074.5", "2", "2024-06-15 01:03:00");
    AddContact("VK4ZZ", "7074", "1", "2024-06-15 01:04:00");
    form.Button3.click();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("VK9BAD"), std::string::npos) << errors[0];
    EXPECT_EQ(form.Memo5.lines().size(), 1u);
    EXPECT_EQ(form.Edit14.text(), "1");
    EXPECT_EQ(form.Edit15.text(), "2");
    EXPECT_FALSE(form.ZConn.Connected());
    // The contest is open all the same: the companion and the bridge were
    // already pointed at it, so the manager's own settings and view follow.
    EXPECT_TRUE(form.Panel2.visible());
    EXPECT_EQ(form.ScreenMode, 2);
    const IniFile morvel(dir.path() / "Morvel.ini");
    EXPECT_EQ(morvel.ReadString("General", "Pellix_DB", ""), db.string());
    EXPECT_EQ(morvel.ReadString("General", "Pellix_Folder", ""), folder.string() + kSep);
}

// The statistics window shows the log view's contacts, follows each rebuild
// while it is open, and closes with the window.
TEST_F(OpenedContest, StatisticsFollowTheLogView) {
    AddContact("VK3AB", "144174", "2", "2024-06-15 01:02:03");
    AddContact("VK3AC", "144174", "0", "2024-06-15 01:05:00");
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(form.Statistics.StatsForm.visible());
    form.Button10.click();
    EXPECT_TRUE(form.Statistics.StatsForm.visible());
    const auto total = [&] { return form.Statistics.BandGrid.rows().back(); };
    EXPECT_EQ(total()[1], form.Edit14.text());
    EXPECT_EQ(total()[2], form.Edit15.text());
    EXPECT_EQ(total()[3], "0");  // a first contact of 0 points is no re-work

    AddContact("VK3AD", "144174", "2", "2024-06-15 01:09:00");
    platform.utc = contest::EncodeDate(2024, 6, 15) + contest::EncodeTime(1, 9, 30);
    form.Timer1.fire();
    EXPECT_EQ(total()[1], "3");
    EXPECT_EQ(form.Statistics.Rate10.caption(), "3");
    // The rates run on the clock: in a lull they fall at its ticks.
    platform.utc = contest::EncodeDate(2024, 6, 15) + contest::EncodeTime(1, 14, 30);
    form.Timer1.fire();
    EXPECT_EQ(form.Statistics.Rate10.caption(), "2");  // 01:02:03 has left it

    // A contact that stops the view stops the statistics at the same place.
    AddContact("VK9BAD", "144174.5", "2", "2024-06-15 01:10:00");
    AddContact("VK3AE", "144174", "2", "2024-06-15 01:11:00");
    form.Timer1.fire();
    EXPECT_EQ(form.Edit14.text(), "3");
    EXPECT_EQ(total()[1], "3");

    // Its picture goes into the contest's folder under the contest row's
    // callsign, name and date.
    Execute(db,
            "update Contest set cont_CallSign='VK2XY', cont_Contest='Winter VHF', "
            "cont_Date='2024-06-15';");
    form.Button10.click();
    std::string path;
    std::string title;
    form.Statistics.WritePicture = [&](const std::string& p, const contest::Drawing& d) {
        path = p;
        title = d.shapes.front().text;
    };
    form.Statistics.SavePicture.click();
    EXPECT_EQ(path, (folder / "Statistics.png").string());
    EXPECT_EQ(title, "VK2XY  Winter VHF  2024-06-15");

    form.FormClose();
    EXPECT_FALSE(form.Statistics.StatsForm.visible());
}

// A comma inside a stored value moves no other column: the view and both
// exports show the call and the serial whole, with the values after them
// in their places.
TEST_F(OpenedContest, ACommaInAStoredValueStaysInItsColumn) {
    Execute(db,
            "insert into contLog (sql_zDTime, sql_Mode, sql_Band, sql_iBand, sql_Freq, "
            "sql_callSign, sql_rptSent, sql_nmbSent, sql_rptRcvd, sql_nmbRcvd, sql_Points) "
            "values ('2024-06-15 01:02:03','FT8','20 m','14','14074','VK4,COMMA','-10',"
            "'59,042','-12','005','2');");
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.Memo5.lines(),
              std::vector<std::string>{"2024-06-15 0102    14074 FT8  -10 59,042 VK4,COMMA  "
                                       "-12 005                  2"});
    EXPECT_EQ(form.Edit15.text(), "2");

    // The export's first line that starts so, or "" when there is none.
    const auto exportLine = [this](Button& button, const std::string& start) {
        button.click();
        EXPECT_TRUE(errors.empty()) << errors.front();
        for (const std::string& line : form.Memo4.lines())
            if (contest::StartsWith(line, start)) return line;
        return std::string();
    };
    form.Edit1.set("VK2XY");
    const std::string qso = exportLine(form.Button4, "QSO: ");  // Cabrillo
    EXPECT_TRUE(contest::Contains(qso, "-10  59,042  VK4,COMMA")) << qso;
    EXPECT_TRUE(contest::EndsWith(qso, " -12  005  ")) << qso;
    const std::string record = exportLine(form.Button5, "<CALL:");  // ADIF
    EXPECT_TRUE(contest::StartsWith(record, "<CALL:9>VK4,COMMA <QSO_DATE:10>2024-06-15 "))
        << record;
    EXPECT_TRUE(contest::Contains(record, " <STX:6>59,042 <RST_RCVD:3>-12 <SRX:3>005 ")) << record;
}

// The lines of a file written with CR LF line ends; a CR or LF anywhere
// else is a fault of the file.
std::vector<std::string> CrLfLines(const fs::path& file) {
    const std::string text = ReadFile(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << file << ": text after the last line end";
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << file << ": " << line;
    return lines;
}

// A line break planted in every value an export writes, through the
// contest's folder and stored contact and through the boxes of the
// reporting and setup views, comes out as blanks: every line of the
// Cabrillo log, the ADIF log and the operator details is one tagged line,
// and each soapbox line a "SOAPBOX:" line of its own.
TEST_F(ManagerForm, ALineBreakInAnyValueNeverMakesAnotherLine) {
#ifdef _WIN32
    // Windows names hold no line break: the folder's part is Linux's alone.
    const fs::path folder = contests / "Winter CALLSIGN FOLDER";
#else
    const fs::path folder = contests / "Winter\r\nCALLSIGN: FOLDER";
#endif
    const fs::path db = folder / "Pellix.db3";
    const std::string crlf = "'||char(13)||char(10)||'";
    Execute(db, std::string(contest::kCreateContestTableSql) + ";" +
                    std::string(contest::kCreateLogTableSql) + ";" +
                    "insert into Contest (cont_Pellixver) values ('Pellix');" +
                    "insert into contLog (sql_zDTime, sql_Mode, sql_Band, sql_iBand, sql_Freq, "
                    "sql_callSign, sql_rptSent, sql_nmbSent, sql_rptRcvd, sql_nmbRcvd, "
                    "sql_Points, sql_WLctr, sql_Heading) values ('2024-06-15 01:02:03', 'FT" +
                    crlf + "8', '20" + crlf + "m', '14', '14074', 'VK3" + crlf + "QSO: AB', '-1" +
                    crlf + "0', '0" + crlf +
                    "01', '-1'||char(13)||'2', '0'||char(10)||'05', '2', " + "'QF22" + crlf +
                    "LC', '712/45');");
    Start();
    form.DirectoryListBox1.select(folder.string());
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();

    const std::string br = "\r\nCALLSIGN: X\r\n";  // would be a header line of its own
    form.Edit1.set("VK2" + br + "XY/P");
    form.ComboBox4.set("Winter" + br + "Cup");
    form.Edit7.set("QF56" + br + "OD");
    form.Edit6.set("2024-06-15" + br);
    form.ComboBox3.set("Single" + br + "Op");
    form.ComboBox2.set("Digital\n\x01\x7f");
    form.Edit3.set("Jane" + br + "Citizen");
    form.Edit8.set("1 Long St" + br);
    form.Edit9.set("\nSydney");
    form.Edit10.set("NSW\r2000");
    form.Edit11.set("Australia\t!");
    form.Edit12.set("jane@example.org" + br);
    form.Edit13.set("VK2XY" + br + "VK2AA");
    form.Memo3.typed("Good fun\r\nwith a break\rand a CR");
    form.Button4.click();
    form.Button5.click();
    ASSERT_TRUE(errors.empty()) << errors.front();

    // The file names the exports chose: one line each.
    std::map<std::string, fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find_first_of("\r\n\t"), std::string::npos) << name;
        files[name] = entry.path();
    }
    const std::string call = "VK2  CALLSIGN: X  XY-P";
    ASSERT_EQ(files.count(call + "_LogToSubmit.log"), 1u);
    ASSERT_EQ(files.count(call + ".adi"), 1u);
    ASSERT_EQ(files.count("OpDetails.txt"), 1u);

    // Cabrillo: each line empty or one "TAG: value" line, each tag as often
    // as the log has it.
    std::map<std::string, int> tags;
    for (const std::string& line : CrLfLines(files[call + "_LogToSubmit.log"])) {
        if (line.empty()) continue;
        const std::size_t colon = line.find(':');
        ASSERT_NE(colon, std::string::npos) << line;
        const std::string tag = line.substr(0, colon);
        EXPECT_EQ(tag.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ-Signature"), std::string::npos)
            << line;
        ++tags[tag];
        // Only the signature's own tabs are control characters.
        if (tag != "X-Signature") {
            for (const char c : line) EXPECT_FALSE(c >= 0 && c < 32) << line;
        }
    }
    EXPECT_EQ(tags, (std::map<std::string, int>{{"START-OF-LOG", 1},
                                                {"LOCATION", 1},
                                                {"CONTEST", 1},
                                                {"CATEGORY-OPERATOR", 1},
                                                {"CATEGORY-STATION", 1},
                                                {"CATEGORY-POWER", 1},
                                                {"CATEGORY-TRANSMITTER", 1},
                                                {"CATEGORY-OVERLAY", 1},
                                                {"CATEGORY-ASSISTED", 1},
                                                {"CATEGORY-MODE", 1},
                                                {"CALLSIGN", 1},
                                                {"CLAIMED-SCORE", 1},
                                                {"GRID-LOCATOR", 1},
                                                {"NAME", 1},
                                                {"ADDRESS", 4},
                                                {"EMAIL", 1},
                                                {"CREATED-BY", 1},
                                                {"SOAPBOX", 2},
                                                {"X-DECLARATION", 4},
                                                {"X-Signature", 1},
                                                {"X-COMMENT", 1},
                                                {"QSO", 1},
                                                {"END-OF-LOG", 1}}));
    const std::vector<std::string> log = CrLfLines(files[call + "_LogToSubmit.log"]);
    for (const char* line :
         {"CONTEST: WINTER  CALLSIGN: X  CUP", "CALLSIGN: VK2  CALLSIGN: X  XY-P",
          "GRID-LOCATOR: QF56  CALLSIGN: X  OD", "NAME: Jane  CALLSIGN: X  Citizen",
          "ADDRESS: 1 Long St  CALLSIGN: X  ", "ADDRESS:  Sydney", "ADDRESS: NSW 2000",
          "ADDRESS: Australia !", "SOAPBOX: Good fun", "SOAPBOX: with a break and a CR"})
        EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line;

    // ADIF: the header's lines, then each record one line of whole items.
    const std::vector<std::string> adif = CrLfLines(files[call + ".adi"]);
    ASSERT_EQ(adif.size(), 10u);
    EXPECT_EQ(adif[3], "CONTEST: WINTER  CALLSIGN: X  CUP");
    EXPECT_EQ(adif[4], "CALLSIGN: VK2  CALLSIGN: X  XY/P");
    const std::string& record = adif[8];
    std::size_t pos = 0;
    int items = 0;
    while (record.compare(pos, 5, "<EOR>") != 0) {
        ASSERT_EQ(record[pos], '<') << record.substr(pos);
        const std::size_t colon = record.find(':', pos), gt = record.find('>', pos);
        ASSERT_LT(colon, gt) << record.substr(pos);
        const std::size_t n = std::stoul(record.substr(colon + 1, gt - colon - 1));
        const std::string value = record.substr(gt + 1, n);
        for (const char c : value) EXPECT_FALSE(c >= 0 && c < 32) << record;
        pos = gt + 1 + n;
        ASSERT_EQ(record[pos], ' ') << record.substr(pos);
        pos = record.find_first_not_of(' ', pos);
        ++items;
    }
    EXPECT_EQ(pos + 5, record.size());
    EXPECT_EQ(items, 13);
    EXPECT_TRUE(contest::StartsWith(record, "<CALL:12>VK3  QSO: AB <QSO_DATE:10>2024-06-15 "))
        << record;
    EXPECT_TRUE(contest::Contains(record, "<MY_CALL:22>VK2  CALLSIGN: X  XY/P ")) << record;

    // The operator details: 17 lines, one key each.
    const std::vector<std::string> details = CrLfLines(files["OpDetails.txt"]);
    const std::vector<std::string> keys = {
        "MyCall:", "",         "Name:",    "Add1:", "Add2:",        "Add3:",
        "Add4:",   "Email:",   "OpNames:", "",      "GridLocn:",    "StartDate:",
        "Categ:",  "Contest:", "Mode:",    "",      "DatabaseName:"};
    ASSERT_EQ(details.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(keys[i].empty() ? details[i].empty() : contest::StartsWith(details[i], keys[i]))
            << details[i];
        for (const char c : details[i]) EXPECT_FALSE(c >= 0 && c < 32) << details[i];
    }
    EXPECT_EQ(details[14], "Mode:Digital   ");
    EXPECT_EQ(details[16], "DatabaseName:" + contest::SingleLine(db.string()));
}

TEST_F(OpenedContest, AutoCloseDisconnectsOnTheFifthTick) {
    form.Button3.click();
    form.ZConn.Connect();
    EXPECT_EQ(form.Shape3.colour(), Colour::Green);
    for (int i = 0; i < 4; ++i) form.Timer2.fire();
    EXPECT_TRUE(form.ZConn.Connected());
    form.Timer2.fire();
    EXPECT_FALSE(form.ZConn.Connected());
    EXPECT_EQ(form.Shape3.colour(), Colour::White);
    EXPECT_FALSE(form.Timer2.enabled());
    EXPECT_EQ(form.IdleTicks, 0);
}

TEST_F(OpenedContest, DeleteKeepsACopyAndRestarts) {
    AddContact("VK3AB", "14074", "2", "2024-06-15 01:02:03");
    form.Edit3.set("Ann Operator");
    form.Button3.click();
    WriteText(dir.path() / "Pellix4.ini", "[Global]\r\n");
    const std::string bytes = ReadFile(db);

    std::vector<std::string> told;
    form.setInfoSink([&told](const std::string& text) { told.push_back(text); });
    ASSERT_EQ(form.Edit35.text(), "1");
    form.Button9.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_FALSE(fs::exists(db));
    EXPECT_EQ(ReadFile(folder / "Pellix.old"), bytes);
    // It says what it did, and the contest's figures go with it.
    EXPECT_EQ(
        told,
        (std::vector<std::string>{"The contest \"Winter\" is deleted: its database is kept as " +
                                  (folder / "Pellix.old").string() +
                                  ". The manager's settings (Morvel.ini) are removed."}));
    for (Box* gone : {&form.Edit5, &form.Edit35, &form.Edit14, &form.Edit15})
        EXPECT_EQ(gone->text(), "") << gone->name();
    EXPECT_TRUE(form.Memo5.lines().empty());
    EXPECT_EQ(form.BridgeLine.caption(), "");
    EXPECT_FALSE(fs::exists(dir.path() / "Morvel.ini"));
    EXPECT_FALSE(fs::exists(dir.path() / "Pellix4.ini"));
    EXPECT_EQ(form.Button3.caption(), "Make new Contest");
    EXPECT_EQ(form.Config.DbPath, db.string());  // kept in memory
    EXPECT_EQ(form.Edit3.text(), "");            // the details came from the file

    // A second Delete finds no database: the copy stays as it is.
    WriteText(folder / "Pellix.old", "first copy");
    form.Button9.click();
    EXPECT_EQ(ReadFile(folder / "Pellix.old"), "first copy");
}

// Delete asks first, naming the contest and what becomes of its file, and
// says so when the bridge's settings lead to that contest; a no leaves the
// database, the settings and the window as they were.
TEST_F(OpenedContest, DeleteAsksFirstAndNoLeavesEverything) {
    Execute(db, "update Contest set cont_Contest = 'Winter VHF Sprint';");
    form.Button3.click();  // opens it; the bridge's settings in this folder lead to it
    ASSERT_TRUE(errors.empty()) << errors.front();
    WriteText(dir.path() / "Pellix4.ini", "[Global]\r\n");
    const std::string bytes = ReadFile(db);
    const std::string settings = ReadFile(dir.path() / "Morvel.ini");

    answerYes = false;
    form.Button9.click();
    ASSERT_EQ(questions.size(), 1u);
    const std::string& q = questions[0];
    EXPECT_TRUE(contest::StartsWith(
        q, "Delete the contest \"Winter VHF Sprint\" in the folder " + folder.string() + "?"))
        << q;
    EXPECT_TRUE(contest::Contains(q, db.string() + " is moved to Pellix.old")) << q;
    EXPECT_TRUE(contest::Contains(
        q, "Tarvex is set to log into this contest (" + (dir.path() / "Tarvex.ini").string()))
        << q;
    EXPECT_EQ(ReadFile(db), bytes);
    EXPECT_FALSE(fs::exists(folder / "Pellix.old"));
    EXPECT_EQ(ReadFile(dir.path() / "Morvel.ini"), settings);
    EXPECT_TRUE(fs::exists(dir.path() / "Pellix4.ini"));
    EXPECT_TRUE(form.Panel2.visible());  // no restart
    EXPECT_FALSE(form.ZConn.Connected());

    // The bridge set to another contest: the question does not mention it.
    contest::IniFile(dir.path() / "Tarvex.ini")
        .WriteString("General", "Pellix_DB", (contests / "Other" / "Pellix.db3").string());
    form.Button9.click();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_FALSE(contest::Contains(questions[1], "Tarvex")) << questions[1];
    EXPECT_TRUE(fs::exists(db));
}

// Delete acts on the folder picked in the tree, which its question names
// beside the contest's name (two contests may share one), not on the
// contest open before.
TEST_F(OpenedContest, DeleteActsOnThePickedFolderItNames) {
    Execute(db, "update Contest set cont_Contest = 'Winter VHF';");
    form.Button3.click();  // opens Winter
    ASSERT_TRUE(errors.empty()) << errors.front();
    const fs::path other = contests / "Winter2";
    fs::create_directories(other);
    fs::copy_file(db, other / "Pellix.db3");  // the same contest's name
    form.DirectoryListBox1.select(other.string());
    form.Button9.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(contest::StartsWith(
        questions[0], "Delete the contest \"Winter VHF\" in the folder " + other.string() + "?"))
        << questions[0];
    EXPECT_TRUE(contest::Contains(questions[0], (other / "Pellix.db3").string())) << questions[0];
    EXPECT_FALSE(fs::exists(other / "Pellix.db3"));
    EXPECT_TRUE(fs::exists(other / "Pellix.old"));
    EXPECT_TRUE(fs::exists(db));  // the contest open before stays
    EXPECT_FALSE(fs::exists(folder / "Pellix.old"));
}

// The logging view says on each clock tick whether the bridge runs and
// logs into this contest, from the status file it keeps in the folder, and
// soon after its last word that it is gone.
TEST_F(OpenedContest, BridgeLineFollowsTheBridgesStatusFile) {
    platform.utc = contest::EncodeDate(2026, 12, 16) + contest::EncodeTime(0, 13, 20);
    form.Button3.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.BridgeLine.caption(), "Bridge: not running");
    EXPECT_TRUE(form.BridgeLine.warning());

    contest::BridgeStatus status;
    status.port = 2333;
    status.last = contest::BridgeStatus::Contact{"00:13", "VK3DDD", "6 m",
                                                 contest::BridgeStatus::Outcome::Logged};
    status.writtenUtc = platform.utc;
    contest::WriteBridgeStatus(folder, status);
    form.Timer1.fire();
    EXPECT_EQ(form.BridgeLine.caption(),
              "Bridge: listening on 2333 - last 00:13 VK3DDD 6 m logged - 0 waiting");
    EXPECT_FALSE(form.BridgeLine.warning());

    platform.utc += (contest::kBridgeStatusStaleSeconds + 1) / 86400.0;  // no word from it since
    form.Timer1.fire();
    EXPECT_EQ(form.BridgeLine.caption(), "Bridge: not running since 00:13");
    EXPECT_TRUE(form.BridgeLine.warning());

    status.writtenUtc = platform.utc;
    status.stopped = true;  // its last word as it ended
    contest::WriteBridgeStatus(folder, status);
    form.Timer1.fire();
    EXPECT_EQ(form.BridgeLine.caption(), "Bridge: not running since 00:13");
}

TEST_F(ManagerForm, ClockOpenFolderAndClose) {
    Start();
    platform.utc = contest::EncodeDate(2024, 6, 8) + contest::EncodeTime(3, 9, 5);
    form.Timer1.fire();
    EXPECT_EQ(form.Edit38.text(), "2024-06-08 03:09:05");

    form.Config.DbPath = (contests / "Spring" / "Pellix.db3").string();
    form.Button8.click();
    ASSERT_EQ(platform.openedFolders.size(), 1u);
    EXPECT_EQ(platform.openedFolders[0], (contests / "Spring").string() + kSep);

    // Slot parity from the local clock.
    platform.local = 45000.0;  // slot 0: even, the manager's
    form.Timer3.fire();
    EXPECT_TRUE(form.DbSlotOpen);
    platform.local = 45000.0 + 0.9 / 86400.0;  // slot 1
    form.Timer3.fire();
    EXPECT_FALSE(form.DbSlotOpen);

    bool ended = false;
    form.Terminate = [&ended](const std::string&, const std::string&, int) { ended = true; };
    form.Edit1.set("VK2XY");
    form.Edit12.set("a@b.c");
    form.Button7.click();
    EXPECT_TRUE(ended);
    const IniFile morvel(dir.path() / "Morvel.ini");
    EXPECT_EQ(morvel.ReadString("General", "My_Call", ""), "VK2XY");
    EXPECT_EQ(morvel.ReadString("General", "Email", ""), "a@b.c");
    EXPECT_EQ(morvel.ReadString("General", "Pellix_DB", ""), form.Config.DbPath);
}

}  // namespace
}  // namespace morvel
