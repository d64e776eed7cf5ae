// The manager's window as a view model: every control under its window
// name, the settings in memory, and the handlers from start-up through a
// new or opened contest to the active log view.
// Works with: the contest database and settings of common/, the log view
// and companion configuration of this library, and the Qt shell
// (manager/app), which binds the widgets by name.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base_form.h"
#include "contest_db.h"
#include "export_support.h"
#include "log_view.h"
#include "platform.h"
#include "qso_record.h"
#include "settings.h"
#include "stats_form.h"
#include "view_model.h"

namespace morvel {

using contest::Box;
using contest::Button;
using contest::CaptionButton;
using contest::CheckBox;
using contest::Control;
using contest::FolderTree;
using contest::Label;
using contest::Light;
using contest::Memo;
using contest::Timer;

class TForm1 : public contest::BaseForm {
public:
    explicit TForm1(contest::Platform& platform);

    // Window events.
    void FormActivate() override;  // the first activation: StartManager
    void FormClose() override;     // shut down: close the database, save the settings
    // The window's place, kept in the settings as it moves or is resized.
    void FormResize(int left, int top, int width, int height);

    void StartManager();
    void Button1Click();  // Finalise data to ZIP
    void Button2Click();  // Screen mode change
    void Button3Click();  // Make new Contest / Open contest
    void Button7Click();  // Exit
    void Button8Click();  // Open Folder
    void Button9Click();  // Delete the old contest: asks first
    // The question Delete asks: the contest, what becomes of its file and
    // of the manager's settings, and whether the bridge logs into it.
    // The folder Delete acts on: the one picked in the tree when it holds a
    // contest database, else the open contest's; empty for none.
    std::string DeleteFolder();
    std::string DeleteQuestion(const std::string& folder);
    void DeleteContest(const std::string& folder);  // on a yes
    void Button4Click();                            // Cabrillo Log
    void Button5Click();                            // ADIF Log
    void Button10Click();                           // Statistics
    // "Save logbook ADIF": the log as ADIF 3.1 for the operator's logbook.
    void ButtonLogbookClick();
    void Edit35Change();
    // "New Folder" typed or emptied, or another folder picked: the button
    // says what it will do, make a new contest or open the picked folder's.
    void Edit4Change();
    void Timer1Timer() override;

    // Database operations as the window runs them.
    void OpenContestDatabase();
    void CountLogEntries();
    void RefreshLogView();
    // The bridge's line from the status file in the contest's folder.
    void ShowBridgeLine();

    // ---- Run state ----
    contest::Settings Config;  // WorkDir, MyCall, MyGrid, DbPath, DbFile, ...
    int ScreenMode = 1;        // the view the next "Screen mode change" shows

    // ---- Always visible ----
    Box Edit35{*this, "Edit35"};       // entries in log
    Button Button2{*this, "Button2"};  // Screen mode change
    Button Button8{*this, "Button8"};  // Open Folder
    Button Button1{*this, "Button1"};  // Finalise data to ZIP
    Button Button7{*this, "Button7"};  // Exit
    Label Label26{*this, "Label26", "Morvel Version : "};

    // ---- Setup view ----
    FolderTree DirectoryListBox1{*this, "DirectoryListBox1"};
    Box Edit4{*this, "Edit4"};  // new folder name
    CaptionButton Button3{*this, "Button3", "Make new Contest"};
    Button Button9{*this, "Button9"};                           // Delete
    Box ComboBox4{*this, "ComboBox4", "John Moyle Field Day"};  // contest name
    Box Edit6{*this, "Edit6"};                                  // start date
    Box Edit1{*this, "Edit1"};                                  // station callsign
    Box ComboBox3{*this, "ComboBox3", "All Band/All Mode"};     // category
    Box ComboBox2{*this, "ComboBox2", "Digital"};               // mode
    Box Edit7{*this, "Edit7"};                                  // station locator
    Box Edit5{*this, "Edit5"};                                  // the database file

    // ---- Reporting view ----
    Control Panel1{*this, "Panel1", Control::Kind::Plain, false};
    Box Edit3{*this, "Edit3"};  // name
    Box Edit8{*this, "Edit8"};  // address lines
    Box Edit9{*this, "Edit9"};
    Box Edit10{*this, "Edit10"};
    Box Edit11{*this, "Edit11"};
    Box Edit12{*this, "Edit12"};       // e-mail
    Box Edit13{*this, "Edit13"};       // operators
    Memo Memo3{*this, "Memo3"};        // soapbox
    Button Button4{*this, "Button4"};  // Cabrillo Log
    Button Button5{*this, "Button5"};  // ADIF Log
    // "Save logbook ADIF"
    Button ButtonLogbook{*this, "ButtonLogbook"};
    Memo Memo4{*this, "Memo4"};
    CheckBox CheckBox1{*this, "CheckBox1"};  // Conv VHF+

    // ---- Logging view ----
    Control Panel2{*this, "Panel2", Control::Kind::Plain, false};
    Label Label22{*this, "Label22", LogViewHeading()};  // the column heading
    Memo Memo5{*this, "Memo5"};
    Box Edit14{*this, "Edit14"};                // QSOs
    Box Edit15{*this, "Edit15"};                // Est. Points
    Button Button10{*this, "Button10"};         // Statistics
    Label BridgeLine{*this, "BridgeLine", ""};  // whether the bridge runs and logs

    // The statistics window, opened from the logging view; it shows the
    // contacts of the log view and follows each rebuild of it.
    TStatsForm Statistics{[this] { return platform_.UtcNow(); }};

    Memo Memo2{*this, "Memo2", false};  // never shown

private:
    // Pixels between the bridge's window and the manager's beside it.
    static constexpr int kGapBesideBridge = 16;
    // The window at its saved place; without one, at a first start beside
    // the bridge's saved place; the settings then follow the window.
    void PlaceWindow();
    bool placed_ = false;

    contest::DbAccess access() { return Access(); }
    void ShowStatistics(bool open);
    std::vector<contest::LogRow> shownRows_;  // the contacts of the log view
    // The basis the contest's re-works are judged by, from its stored name.
    tarvex::ContestRule basis_;
    // The open database's contest row; nothing when it cannot be read.
    std::optional<contest::TContestInfo> readContestRow();
    // Empties the figures of a contest that is gone: its path, entries,
    // log view and statistics.
    void ClearContestFigures();
    // The contest name stored in a database; its folder's name when the
    // file does not tell it.
    std::string contestNameAt(const std::string& db);
    void FieldsToSettings();
    ReportFields ReportFieldsOf() const;
    using LogExporter = std::filesystem::path (*)(const std::vector<contest::LogRow>&,
                                                  const ReportFields&, const std::filesystem::path&,
                                                  std::vector<std::string>&);
    void RunExport(LogExporter exporter);
    void MakeContestDatabase();
};

}  // namespace morvel
