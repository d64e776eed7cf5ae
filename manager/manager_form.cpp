#include "manager_form.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

#include "adif_export.h"
#include "bridge_status.h"
#include "cabrillo_export.h"
#include "companion_config.h"
#include "db_slot.h"
#include "log_reworks.h"
#include "log_view.h"
#include "logbook_adif.h"
#include "shortcuts.h"
#include "text.h"
#include "text_file.h"
#include "version.h"

namespace morvel {

namespace fs = std::filesystem;
using contest::Colour;

namespace {

using contest::IsFile;
using contest::IsFolder;

// A new contest folder is one folder under the selected one: a name that
// holds a separator or steps up would make it somewhere else.
void CheckNewFolderName(const std::string& name) {
    if (name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos)
        throw std::runtime_error("\"" + name +
                                 "\" is not a folder name: enter the name of one new folder, "
                                 "without \"/\", \"\\\" or \"..\".");
}

}  // namespace

TForm1::TForm1(contest::Platform& platform)
    : BaseForm(platform, contest::SlotOwner::Manager, {1000, 250, true}) {
    auto keepPlace = [this] {
        const auto& p = Form1.place();
        FormResize(p.left, p.top, p.width, p.height);
    };
    Form1.onMove(keepPlace);
    Form1.onResize(keepPlace);
    Memo3.setInput(Memo::Input::OneParagraph);  // the soapbox
    Button1.onClick([this] { Button1Click(); });
    Button2.onClick([this] { Button2Click(); });
    Button4.onClick([this] { Button4Click(); });
    Button5.onClick([this] { Button5Click(); });
    ButtonLogbook.onClick([this] { ButtonLogbookClick(); });
    Button3.onClick([this] { Button3Click(); });
    Button7.onClick([this] { Button7Click(); });
    Button8.onClick([this] { Button8Click(); });
    Button9.onClick([this] { Button9Click(); });
    Button10.onClick([this] { Button10Click(); });
    Edit35.onChange([this] { Edit35Change(); });
    Edit4.onChange([this] { Edit4Change(); });
    DirectoryListBox1.onSelect([this] { Edit4Change(); });
    CheckBox1.setChecked(true);
    CheckBox1.setEnabled(false);
}

void TForm1::FormActivate() {
    StartManager();
}

void TForm1::StartManager() {
    Config.WorkDir = contest::WithTrailingSeparator(contest::TextOfPath(fs::current_path()));
    for (Box* b : {&Edit3, &Edit8, &Edit9, &Edit10, &Edit11, &Edit12, &Edit13, &Edit1, &Edit7})
        b->set("");
    Label26.setCaption("Morvel Version : " + contest::GetVersionText());
    ScreenMode = 1;

    contest::LoadManagerSettings(Config);
    PlaceWindow();
    Edit1.set(Config.MyCall);
    Edit7.set(Config.MyGrid);
    Edit3.set(Config.Name);
    Edit8.set(Config.Add1);
    Edit9.set(Config.Add2);
    Edit10.set(Config.Add3);
    Edit11.set(Config.Add4);
    Edit12.set(Config.Email);
    Edit6.set(Config.ContDate);
    if (DirectoryListBox1.folder().empty())
        DirectoryListBox1.select(contest::WithoutTrailingSeparator(Config.WorkDir));
    if (!Config.DbPath.empty() && IsFile(contest::PathFromText(Config.DbPath))) {
        DirectoryListBox1.select(
            contest::WithoutTrailingSeparator(contest::PathPart(Config.DbPath)));
        Button3.setCaption("Open contest");
        // The saved contest as it was made, not the lists' first items.
        ZConn.SetDatabase(contest::PathFromText(Config.DbPath));
        if (const auto info = readContestRow()) {
            const std::pair<Box*, std::string> stored[] = {{&ComboBox4, info->Contest},
                                                           {&ComboBox3, info->Category},
                                                           {&ComboBox2, info->Mode}};
            for (const auto& [box, value] : stored)
                if (!contest::Trim(value).empty()) box->set(contest::Trim(value));
        }
    }

    IdleTicks = 0;
    DbSlotOpen = true;

    // The folders where contests are kept; a failure to make one is ignored.
    std::error_code ignored;
    const fs::path dbFolder = contest::PathFromText(contest::PathPart(Config.DbPath));
    if (!contest::Contains(contest::UpperCase(contest::PathPart(Config.DbPath)), "CONTESTS") &&
        !IsFolder(dbFolder / "Contests"))
        fs::create_directory(dbFolder / "Contests", ignored);
    const fs::path workContests = contest::PathFromText(Config.WorkDir + "Contests");
    if (!IsFolder(workContests)) fs::create_directory(workContests, ignored);

    DirectoryListBox1.refresh();
}

void TForm1::PlaceWindow() {
    if (Config.Left >= 0 && Config.Top >= 0) {
        Form1.moveTo(Config.Left, Config.Top);
    } else if (!placed_) {
        // A first start opens beside the bridge's window (at its saved place,
        // or where it opens without one), not over it.
        contest::Settings bridge;
        bridge.WorkDir = contest::PathPart(contest::BridgeSettingsFile(Config, platform_));
        contest::LoadBridgeSettings(bridge);
        const bool saved = bridge.Left >= 0 && bridge.Top >= 0;
        const int left = saved ? bridge.Left : contest::kBridgeDefaultLeft;
        const int width = bridge.Width > 0 ? bridge.Width : contest::kBridgeWindowWidth;
        Form1.moveTo(left + width + kGapBesideBridge,
                     saved ? bridge.Top : contest::kBridgeDefaultTop);
    }
    placed_ = true;
    // The settings follow the window, also when the file had no place (a
    // first start, or after Delete): the window is still where it is.
    const contest::Window::Place& p = Form1.place();
    if (p.width >= 0) FormResize(p.left, p.top, p.width, p.height);
}

void TForm1::Button2Click() {
    switch (ScreenMode) {
        case 0:
            Panel1.setVisible(false);
            Panel2.setVisible(false);
            break;
        case 1:
            Panel2.setVisible(true);
            Panel1.setVisible(false);
            break;
        case 2:
            Panel1.setVisible(true);
            Panel2.setVisible(false);
            break;
    }
    ScreenMode = ScreenMode + 1 > 2 ? 0 : ScreenMode + 1;
}

void TForm1::Button3Click() {
    const std::string selected = DirectoryListBox1.folder();
    if (selected.empty()) throw std::runtime_error("Select the folder of the contest first.");
    // A control character typed or pasted into the name is a blank in the folder's name.
    const std::string newName = contest::SingleLine(Edit4.text());
    if (!newName.empty()) CheckNewFolderName(newName);

    // The companion's configuration is made before anything is touched, so
    // that a start date which is not a date leaves everything as it was.
    const std::string companionFolder = contest::FindCompanionFolder(platform_);
    const bool companionFound =
        IsFile(contest::PathFromText(companionFolder + contest::kCompanionIni));
    const CompanionConfigFields configFields{Edit1.text(), ComboBox4.text(), ComboBox3.text(),
                                             Edit6.text()};
    if (companionFound) CompanionConfigBlock(configFields);

    // 1. The contest folder.
    fs::path folder = contest::PathFromText(selected);
    bool madeFolder = false;
    if (!newName.empty()) {
        folder /= contest::PathFromText(newName);
        std::error_code ec;
        if (fs::exists(folder, ec))
            throw std::runtime_error("The folder \"" + contest::TextOfPath(folder) +
                                     "\" exists already. Enter a new folder name, or leave it "
                                     "empty to open the contest of the selected folder.");
        if (!fs::create_directory(folder, ec))
            throw std::runtime_error("The folder \"" + contest::TextOfPath(folder) +
                                     "\" cannot be made. " + ec.message());
        madeFolder = true;
    }

    // 2. and 3. The database: opened when it exists, made otherwise.
    Config.DbFile = contest::TextOfPath(folder / contest::kDatabaseName);
    const fs::path dbFile = contest::PathFromText(Config.DbFile);
    if (IsFile(dbFile)) {
        try {
            OpenContestDatabase();
        } catch (const std::exception& e) {
            // A file that is no contest database, or one held by another
            // program: it stays as it is, and no connection stays open on it.
            ZConn.Disconnect();
            throw std::runtime_error("\"" + Config.DbFile +
                                     "\" cannot be opened as a contest database. " + e.what());
        }
    } else {
        std::error_code ignored;
        const bool somethingThere = fs::exists(fs::symlink_status(dbFile, ignored));
        try {
            MakeContestDatabase();
        } catch (...) {
            // Nothing half-made stays behind: the new file, and the new
            // folder; whatever was there before stays untouched.
            ZConn.Disconnect();
            if (!somethingThere) {
                fs::remove(dbFile, ignored);
                fs::remove(contest::PathFromText(Config.DbFile + "-journal"), ignored);
            }
            if (madeFolder) fs::remove(folder, ignored);
            throw;
        }
    }

    // 4. The contest's own values become the settings.
    if (!Edit1.text().empty()) Config.MyCall = Edit1.text();
    if (!Edit7.text().empty()) Config.MyGrid = Edit7.text();
    Config.DbPath = Config.DbFile;

    // 5. and 6. The companion's settings and contest configuration when it
    // is installed; the bridge's settings always, so that the bridge started
    // next logs into this contest with or without the companion.
    Config.CompanionFolder = companionFolder;
    if (companionFound) {
        contest::ExportCompanionSettings(Config, ComboBox4.text());
        WriteCompanionConfig(
            contest::PathFromText(contest::PathPart(Config.DbPath) + kCompanionConfigName),
            configFields);
    }
    contest::UpdateBridgeSettings(Config, platform_, ComboBox4.text());

    // 7. The database in the window, and its log. A contact that cannot be
    // shown is reported once the contest is open: the companion and the
    // bridge already point at it, so the manager's settings and view follow.
    Edit5.set(Config.DbFile);
    std::exception_ptr viewError;
    if (IsFile(dbFile)) {
        CountLogEntries();
        // Also for a log without contacts, so that no earlier contest's
        // contacts stay in the view.
        try {
            RefreshLogView();
        } catch (const contest::ConversionError&) {
            viewError = std::current_exception();
        }
    }

    // 8. and 9.
    Config.CompanionFolder = contest::PathPart(Config.DbFile);
    FieldsToSettings();
    contest::SaveManagerSettings(Config, Edit1.text(), Edit7.text());

    // 10. The logging view.
    Timer2.start();
    ScreenMode = 1;
    Button2Click();
    ShowBridgeLine();
    if (viewError) std::rethrow_exception(viewError);
}

void TForm1::MakeContestDatabase() {
    ZConn.SetDatabase(contest::PathFromText(Config.DbFile));
    contest::MakeContestDatabase(
        access(), contest::ContestInfoFromSetup(ComboBox4.text(), Edit6.text(), Edit1.text(),
                                                ComboBox3.text(), ComboBox2.text(), Edit7.text()));
}

void TForm1::OpenContestDatabase() {
    ZConn.SetDatabase(contest::PathFromText(Config.DbFile));
    if (!IsFile(ZConn.Database())) return;
    ZConn.Connect();
    CountLogEntries();
    Timer2.start();
    ZConn.Disconnect();
}

void TForm1::CountLogEntries() {
    Edit35.set(std::to_string(contest::EntryCountNumber(contest::CountLogEntries(access()))));
}

std::optional<contest::TContestInfo> TForm1::readContestRow() {
    try {
        return contest::ReadContestRow(access());
    } catch (const std::exception&) {
        ZConn.Disconnect();
        return std::nullopt;
    }
}

void TForm1::RefreshLogView() {
    std::vector<contest::LogRow> rows = contest::ReadLogRows(access());
    // The re-works are those of the rule that the bridge scores the contest
    // by, chosen by the contest's own name.
    const std::optional<contest::TContestInfo> info = readContestRow();
    basis_ = tarvex::ContestRule(
        tarvex::ContestBasis(info && !contest::Trim(info->Contest).empty() ? info->Contest
                                                                           : ComboBox4.text()),
        info ? contest::Trim(info->CallSign) : std::string());
    LogView view = BuildLogView(rows, basis_);
    rows.resize(static_cast<std::size_t>(view.contacts));
    shownRows_ = std::move(rows);
    Memo5.setLines(std::move(view.lines));
    if (Memo5.lines().size() > 5) Memo5.ScrollToEnd();
    Edit14.set(std::to_string(view.contacts));
    Edit15.set(std::to_string(view.points));
    ShowStatistics(false);
    if (!view.error.empty()) throw contest::ConversionError(view.error);
}

void TForm1::Button10Click() {
    ShowStatistics(true);
}

// The statistics of the log view's contacts, titled with the contest row's
// callsign, name and date, around its locator (the setup fields when the
// row cannot be read).
void TForm1::ShowStatistics(bool open) {
    if (!open && !Statistics.StatsForm.visible()) return;
    const std::string folder = contest::PathPart(Edit5.text());
    std::string title = Edit1.text() + "  " + ComboBox4.text();
    std::string locator = Edit7.text();
    if (!Edit5.text().empty() && contest::IsFile(Edit5.text())) {
        try {
            const contest::TContestInfo info = contest::ReadContestRow(access());
            title = info.CallSign + "  " + info.Contest + "  " + info.Date;
            if (!info.ActvLctr.empty()) locator = info.ActvLctr;
        } catch (const std::exception&) {
            // The title only: the figures come from the rows already read.
        }
    }
    if (open)
        Statistics.Open(shownRows_, basis_, folder, title, locator);
    else
        Statistics.Rebuild(shownRows_, basis_, folder, title, locator);
}

void TForm1::Edit35Change() {
    if (Memo5.lines().size() >= 6) Memo5.ScrollToEnd();
}

void TForm1::Edit4Change() {
    const std::string folder = DirectoryListBox1.folder();
    const bool opens = Edit4.text().empty() && !folder.empty() &&
                       IsFile(contest::PathFromText(folder) / contest::kDatabaseName);
    Button3.setCaption(opens ? "Open contest" : "Make new Contest");
}

void TForm1::ShowBridgeLine() {
    if (Edit5.text().empty()) {
        BridgeLine.setCaption("");
        BridgeLine.setWarning(false);
        return;
    }
    const contest::BridgeLine line = contest::BridgeStatusLine(
        contest::ReadBridgeStatus(contest::PathFromText(contest::PathPart(Edit5.text()))),
        platform_.UtcNow());
    BridgeLine.setCaption(line.text);
    BridgeLine.setWarning(line.warning);
}

void TForm1::Button7Click() {
    FormClose();
    terminate("", "", 0);
}

void TForm1::Button8Click() {
    platform_.OpenFolder(contest::PathFromText(contest::PathPart(Config.DbPath)));
}

void TForm1::Button9Click() {
    // The question and the deletion name the same folder, whatever is
    // picked while the question is open.
    const std::string folder = DeleteFolder();
    Ask(DeleteQuestion(folder), [this, folder] { DeleteContest(folder); });
}

std::string TForm1::DeleteFolder() {
    const std::string picked = DirectoryListBox1.folder();
    if (!picked.empty()) {
        const std::string folder = contest::WithTrailingSeparator(picked);
        if (IsFile(folder + contest::kDatabaseName)) return folder;
    }
    return Config.DbPath.empty() ? "" : contest::PathPart(Config.DbPath);
}

std::string TForm1::DeleteQuestion(const std::string& folder) {
    const std::string settings =
        "the manager's settings (" + std::string(contest::kManagerIni) + ")";
    const std::string forget = settings + " are removed.";
    if (folder.empty()) return "No contest is open. Remove " + settings + "?";
    const std::string db = folder + contest::kDatabaseName;
    if (!IsFile(db))
        return "There is no contest database at " + db + ".\n\nDelete all the same? Then " + forget;

    std::string text = "Delete the contest \"" + contestNameAt(db) + "\" in the folder " +
                       contest::WithoutTrailingSeparator(folder) + "?\n\nIts database " + db +
                       " is moved to Pellix.old in the same folder (replacing an older "
                       "Pellix.old), and " +
                       forget;
    const std::string bridgeIni = contest::BridgeSettingsFile(Config, platform_);
    const std::string bridgeDb = contest::BridgeDatabaseFile(bridgeIni);
    if (!bridgeDb.empty() &&
        fs::path(bridgeDb).lexically_normal() == fs::path(db).lexically_normal())
        text += "\n\nTarvex is set to log into this contest (" + bridgeIni +
                "): until you make or open a contest here, the contacts it receives cannot be "
                "written into it.";
    return text;
}

std::string TForm1::contestNameAt(const std::string& db) {
    // The contest's own name; the folder's when the file does not tell it.
    std::string name =
        fs::path(contest::WithoutTrailingSeparator(contest::PathPart(db))).filename().string();
    ZConn.SetDatabase(contest::PathFromText(db));
    if (const auto info = readContestRow())
        if (const std::string stored = contest::Trim(info->Contest); !stored.empty()) name = stored;
    ZConn.Disconnect();
    return name;
}

void TForm1::DeleteContest(const std::string& folderText) {
    ZConn.Disconnect();
    std::error_code ignored;
    std::string done;
    // Without a contest named there is nothing to delete.
    if (!folderText.empty()) {
        const fs::path folder = contest::PathFromText(folderText);
        const fs::path db = folder / contest::kDatabaseName;
        const fs::path old = folder / "Pellix.old";
        if (IsFile(db)) {
            const std::string name = contestNameAt(contest::TextOfPath(db));
            // The database goes only once its copy is safe.
            if (fs::copy_file(db, old, fs::copy_options::overwrite_existing, ignored) &&
                fs::remove(db, ignored))
                done = "The contest \"" + name + "\" is deleted: its database is kept as " +
                       contest::TextOfPath(old) + ". ";
            else
                done = "The database of the contest \"" + name + "\" (" + contest::TextOfPath(db) +
                       ") could not be moved to Pellix.old and stays. ";
        }
    }
    const fs::path work = contest::PathFromText(Config.WorkDir);
    if (IsFile(work / contest::kManagerIni)) {
        fs::remove(work / contest::kManagerIni, ignored);
        fs::remove(work / contest::kCompanionIni, ignored);
        done += "The manager's settings (" + std::string(contest::kManagerIni) + ") are removed.";
    }
    ClearContestFigures();
    Button3.setCaption("Make new Contest");
    StartManager();
    if (!done.empty()) Inform(contest::Trim(done));
}

void TForm1::ClearContestFigures() {
    Timer2.stop();
    Edit5.set("");
    Edit35.set("");
    Memo5.setLines({});
    Edit14.set("");
    Edit15.set("");
    shownRows_.clear();
    basis_ = tarvex::ContestRule();
    ShowBridgeLine();
    ShowStatistics(false);
}

void TForm1::FormClose() {
    Statistics.Close();
    ZConn.Disconnect();
    Timer2.stop();
    FieldsToSettings();
    contest::SaveManagerSettings(Config, Edit1.text(), Edit7.text());
}

void TForm1::FormResize(int left, int top, int width, int height) {
    Config.Left = left;
    Config.Top = top;
    Config.Width = width;
    Config.Height = height;
}

void TForm1::FieldsToSettings() {
    Config.Name = Edit3.text();
    Config.Add1 = Edit8.text();
    Config.Add2 = Edit9.text();
    Config.Add3 = Edit10.text();
    Config.Add4 = Edit11.text();
    Config.Email = Edit12.text();
    Config.ContDate = Edit6.text();
}

void TForm1::Button1Click() {
    archiver_.Start(contest::ArchiveProgram::Manager, Config.DbPath, Config.WorkDir, Edit1.text(),
                    ComboBox4.text(), platform_);
}

ReportFields TForm1::ReportFieldsOf() const {
    ReportFields f;
    f.callSign = Edit1.text();
    f.myCall = Config.MyCall;
    f.name = Edit3.text();
    f.address = {Edit8.text(), Edit9.text(), Edit10.text(), Edit11.text()};
    f.email = Edit12.text();
    f.operators = Edit13.text();
    f.grid = Edit7.text();
    f.startDate = Edit6.text();
    f.category = ComboBox3.text();
    f.contest = ComboBox4.text();
    f.mode = ComboBox2.text();
    f.dbFile = Edit5.text();
    f.soapbox = Memo3.lines();
    f.convVhf = CheckBox1.checked();
    f.today = platform_.LocalNow();
    return f;
}

void TForm1::Button4Click() {
    RunExport(&ExportCabrillo);
}

void TForm1::Button5Click() {
    RunExport(&ExportAdif);
}

void TForm1::ButtonLogbookClick() {
    RunExport(&ExportLogbookAdif);
}

// Reads the log, builds the export into the display box and saves it (the
// submission's exports with the operator details); what was built before a
// failure stays in view.
void TForm1::RunExport(LogExporter exporter) {
    const std::vector<contest::LogRow> rows = contest::ReadLogRows(access());
    std::vector<std::string> lines = Memo4.lines();
    try {
        exporter(rows, ReportFieldsOf(), contest::PathFromText(contest::PathPart(Config.DbPath)),
                 lines);
    } catch (...) {
        Memo4.setLines(lines);
        throw;
    }
    Memo4.setLines(lines);
}

void TForm1::Timer1Timer() {
    PollArchiver();
    ShowUtcClock();  // the clock runs whatever the database does
    ShowBridgeLine();
    Statistics.ClockTick();  // the rates by the clock fall in a lull
    const std::string before = Edit35.text();
    const std::string file = Edit5.text();
    if (file.empty() || !IsFile(contest::PathFromText(file)) || !DbSlotOpen) return;
    try {
        ZConn.SetDatabase(contest::PathFromText(file));
        CountLogEntries();
        ZConn.Disconnect();
        if (Edit35.text() != before && DbSlotOpen) {
            RefreshLogView();
            ZConn.Disconnect();
        }
    } catch (...) {
        ZConn.Disconnect();  // the bridge finds the database free in its own slot
        throw;
    }
}

}  // namespace morvel
