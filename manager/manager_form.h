// The manager's window as a view model: every control under its window
// name, the settings in memory, and the handlers from start-up through a
// new or opened contest to the active log view.
// Works with: the contest database and settings of common/, the log view
// and companion configuration of this library, and the Qt shell
// (manager/app), which binds the widgets by name.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "contest_db.h"
#include "export_support.h"
#include "platform.h"
#include "settings.h"
#include "submission_archive.h"
#include "view_model.h"

namespace morvel {

using contest::Box;
using contest::Button;
using contest::CheckBox;
using contest::Control;
using contest::Label;
using contest::Light;
using contest::Memo;
using contest::Timer;

// A button whose caption the program changes. The shell shows the caption
// through its own hook, apart from the observer that the binder installs.
class CaptionButton : public Button {
public:
    CaptionButton(contest::FormModel& form, std::string name, std::string caption);
    const std::string& caption() const { return caption_; }
    void setCaption(std::string_view caption);
    void setCaptionView(std::function<void()> view);

private:
    std::string caption_;
    std::function<void()> view_;
};

// The folder browser: the selected folder (a path without a final
// separator), chosen by the user in the shell or set by the program, and a
// refresh request. The shell shows it through its own hook.
class FolderList : public Control {
public:
    FolderList(contest::FormModel& form, std::string name);
    const std::string& folder() const { return folder_; }
    void select(std::string_view folder);  // by the user or the program
    void refresh();                        // re-reads the folders shown
    void setView(std::function<void()> view);
    int refreshes() const { return refreshes_; }

private:
    std::string folder_;
    int refreshes_ = 0;
    std::function<void()> view_;
};

// A memo that can be scrolled to its last line; the shell follows through
// its own hook.
class ScrollMemo : public Memo {
public:
    ScrollMemo(contest::FormModel& form, std::string name, bool visible = true);
    // Replaces all lines at once: one redraw for the whole text.
    void assign(std::vector<std::string> lines);
    void ScrollToEnd();
    int scrolls() const { return scrolls_; }  // how often it was scrolled
    void setScrollView(std::function<void()> view);

private:
    int scrolls_ = 0;
    std::function<void()> scrollView_;
};

class TForm1 : public contest::FormModel {
public:
    explicit TForm1(contest::Platform& platform);

    // Window events.
    void FormActivate();  // the first activation: StartManager
    void FormClose();     // shut down: close the database, save the settings

    void StartManager();
    void Button1Click();  // Finalise data to ZIP
    void Button2Click();  // Screen mode change
    void Button3Click();  // Make new Contest / Open contest
    void Button7Click();  // Exit
    void Button8Click();  // Open Folder
    void Button9Click();  // Delete the old contest
    void Button4Click();  // Cabrillo Log
    void Button5Click();  // ADIF Log
    void Edit35Change();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();

    // Database operations as the window runs them.
    void OpenContestDatabase();
    void CountLogEntries();
    void RefreshLogView();

    // Ends the program after Exit; set by the shell.
    std::function<void()> Terminate;

    // ---- Run state ----
    contest::Settings Config;  // WorkDir, MyCall, MyGrid, DbPath, DbFile, ...
    int ScreenMode = 1;        // the view the next "Screen mode change" shows
    int AutoCloseTicks = 0;
    bool DbSlotOpen = true;
    contest::ContestConnection ZConn;

    // ---- Always visible ----
    Box Edit35{*this, "Edit35"};       // entries in log
    Box Edit38{*this, "Edit38"};       // UTC clock
    Light Shape3{*this, "Shape3"};     // database open
    Button Button2{*this, "Button2"};  // Screen mode change
    Button Button8{*this, "Button8"};  // Open Folder
    Button Button1{*this, "Button1"};  // Finalise data to ZIP
    Button Button7{*this, "Button7"};  // Exit
    Label Label26{*this, "Label26", "Morvel Version : "};

    // ---- Setup view ----
    FolderList DirectoryListBox1{*this, "DirectoryListBox1"};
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
    Memo Memo4{*this, "Memo4"};
    CheckBox CheckBox1{*this, "CheckBox1"};  // Conv VHF+

    // ---- Logging view ----
    Control Panel2{*this, "Panel2", Control::Kind::Plain, false};
    ScrollMemo Memo5{*this, "Memo5"};
    Box Edit14{*this, "Edit14"};  // QSOs
    Box Edit15{*this, "Edit15"};  // Est. Points

    Memo Memo2{*this, "Memo2", false};  // never shown

    Timer Timer1{*this, "Timer1", 1000, true};
    Timer Timer2{*this, "Timer2", 250, false};
    Timer Timer3{*this, "Timer3", 100, true};

private:
    contest::DbAccess access() { return {ZConn, platform_, DbSlotOpen}; }
    void ShowUtcClock();
    void FieldsToSettings();
    ReportFields ReportFieldsOf() const;
    using LogExporter = std::filesystem::path (*)(const std::vector<contest::LogRow>&,
                                                  const ReportFields&, const std::filesystem::path&,
                                                  std::vector<std::string>&);
    void RunExport(LogExporter exporter);
    contest::ArchiveRunner archiver_;
    void MakeContestDatabase();

    contest::Platform& platform_;
};

}  // namespace morvel
