#include "manager_form.h"

#include <cstdio>
#include <exception>
#include <iterator>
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

// The companion's settings, and those of any program that reads the
// bridge's file in the system's character set, hold only that set: a new
// contest whose folder or name they cannot hold is refused before anything
// is made, naming the letters, rather than reaching them as "?".
void CheckSettingsLetters(const std::string& what, const std::string& text) {
    const std::string missing = contest::LettersOutsideSystemText(text);
    if (missing.empty()) return;
    throw std::runtime_error(what + " \"" + text + "\" holds " + missing +
                             ", which the settings files cannot hold in this system's " +
                             contest::SystemTextName() +
                             ". Choose a folder and a name without these letters (for "
                             "example with A-Z, a-z and 0-9 only).");
}

}  // namespace

TForm1::TForm1(contest::Platform& platform)
    : BaseForm(platform, contest::SlotOwner::Manager, {1000, 250, true}),
      reader_(platform, contest::SlotOwner::Manager) {
    // The reader's connection lights the same lamp as the window's own.
    reader_.Connected = [this](bool open) {
        onWindow([this, open] { Shape3.setColour(open ? Colour::Green : Colour::White); });
    };
    PauseLine.setTone(contest::Tone::Caution);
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
        showStoredContest(Config.DbPath);
    }

    IdleTicks = 0;
    DbSlotOpen = true;

    // The folder where contests are kept, beside the programs (never inside
    // a contest's own folder); a failure to make it is ignored.
    std::error_code ignored;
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
    if (!newName.empty()) folder /= contest::PathFromText(newName);
    if (companionFound || !IsFile(folder / contest::kDatabaseName)) {
        CheckSettingsLetters("The contest folder", contest::TextOfPath(folder));
        CheckSettingsLetters("The contest name", ComboBox4.text());
    }
    bool madeFolder = false;
    if (!newName.empty()) {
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
    Config.ContestName = ComboBox4.text();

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

    // 7. The database in the window, and its log, read on the log reader's
    // thread. A contact that cannot be shown is reported as the view shows
    // the log: the companion and the bridge already point at the contest,
    // so the manager's settings and view follow. Also a log without
    // contacts is read, so that no earlier contest's contacts stay in view.
    Edit5.set(Config.DbFile);
    startView();
    readLog();

    // 8. and 9.
    Config.CompanionFolder = contest::PathPart(Config.DbFile);
    FieldsToSettings();
    contest::SaveManagerSettings(Config, Edit1.text(), Edit7.text());

    // The folder tree shows the contest just made.
    if (madeFolder) DirectoryListBox1.refresh();

    // 10. The logging view.
    Timer2.start();
    ScreenMode = 1;
    Button2Click();
    ShowBridgeLine();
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
    needWhole_ = true;
    readLog();
}

void TForm1::onWindow(std::function<void()> task) {
    if (Post)
        Post([this, task = std::move(task)] { guard(task); });
    else
        guard(task);
}

void TForm1::StopLogReader() {
    readerStopped_ = true;
    reader_.Stop();
}

void TForm1::startView() {
    ++view_;
    needWhole_ = true;
    countText_.clear();
    lastRowId_ = 0;
    stopped_ = false;
    readFault_.clear();
    viewFault_.clear();
    showUnlocked();
}

void TForm1::readLog() {
    if (reading_ || readerStopped_ || Edit5.text().empty()) return;
    reading_ = true;
    LogReadRequest request{contest::PathFromText(Edit5.text()), needWhole_ || stopped_, countText_,
                           lastRowId_, ComboBox4.text()};
    reader_.Read(std::move(request), [this, view = view_](LogRead read) {
        onWindow(
            [this, view, read = std::move(read)]() mutable { showRead(view, std::move(read)); });
    });
}

void TForm1::showRead(int view, LogRead read) {
    reading_ = false;
    if (view != view_) {
        readLog();  // the read of a contest no longer shown: the new one's next
        return;
    }
    switch (read.kind) {
        case LogRead::Kind::NoFile:
            return;
        case LogRead::Kind::Locked:
            showLocked();
            return;
        case LogRead::Kind::Failed:
            showUnlocked();
            reportOnce(readFault_, "The log view cannot read the contest database \"" +
                                       contest::TextOfPath(read.file) + "\": " + read.error);
            return;
        case LogRead::Kind::Unchanged:
            break;
        case LogRead::Kind::Whole:
            showWholeLog(read);
            break;
        case LogRead::Kind::Added:
            showAddedRows(read);
            break;
    }
    showUnlocked();
    readFault_.clear();
}

void TForm1::showEntryCount(const std::string& countText) {
    countText_ = countText;
    Edit35.set(std::to_string(contest::EntryCountNumber(countText)));
}

void TForm1::showWholeLog(LogRead& read) {
    needWhole_ = false;
    lastRowId_ = read.lastRowId;
    contestRow_ = std::move(read.contest);
    basis_ = read.rule;
    showEntryCount(read.countText);
    shownRows_ = std::move(read.rows);
    contacts_ = read.view.contacts;
    points_ = read.view.points;
    Memo5.setLines(std::move(read.view.lines));
    if (Memo5.lines().size() > 5) Memo5.ScrollToEnd();
    Edit14.set(std::to_string(contacts_));
    Edit15.set(std::to_string(points_));
    ShowStatistics(false);
    stopped_ = !read.view.error.empty();
    if (stopped_)
        reportOnce(viewFault_, read.view.error);
    else
        viewFault_.clear();
}

void TForm1::showAddedRows(LogRead& read) {
    // A row stored earlier in time than the view's last, or a view that
    // stops at a contact, is read whole again: the view keeps time order.
    if (stopped_ || (!read.rows.empty() && !shownRows_.empty() &&
                     read.rows.front().timeText < shownRows_.back().timeText)) {
        needWhole_ = true;
        readLog();
        return;
    }
    LogView added = ExtendLogView(shownRows_, read.rows, basis_);
    read.rows.resize(static_cast<std::size_t>(added.contacts));
    shownRows_.insert(shownRows_.end(), std::make_move_iterator(read.rows.begin()),
                      std::make_move_iterator(read.rows.end()));
    lastRowId_ = read.lastRowId;
    contacts_ += added.contacts;
    points_ += added.points;
    showEntryCount(read.countText);
    Memo5.appendLines(std::move(added.lines));
    if (Memo5.lines().size() > 5) Memo5.ScrollToEnd();
    Edit14.set(std::to_string(contacts_));
    Edit15.set(std::to_string(points_));
    ShowStatistics(false);
    if (!added.error.empty()) {
        stopped_ = true;
        reportOnce(viewFault_, added.error);
    }
}

void TForm1::showLocked() {
    if (!lockedSince_.empty()) return;
    lockedSince_ = contest::FormatIsoDateTime(platform_.UtcNow()).substr(11, 5);
    PauseLine.setCaption("Log view paused: the database is locked by another program since " +
                         lockedSince_);
}

void TForm1::showUnlocked() {
    lockedSince_.clear();
    PauseLine.setCaption("");
}

void TForm1::reportOnce(std::string& shown, const std::string& text) {
    if (shown == text) return;
    shown = text;
    ReportError(text);
}

void TForm1::Button10Click() {
    if (Edit5.text().empty()) {
        ShowStatistics(true);
        return;
    }
    // The title from the contest row as it is now, read off the window.
    reader_.ReadContestRow(contest::PathFromText(Edit5.text()),
                           [this, view = view_](std::optional<contest::TContestInfo> row) {
                               onWindow([this, view, row = std::move(row)] {
                                   if (view != view_) return;
                                   if (row) contestRow_ = row;
                                   ShowStatistics(true);
                               });
                           });
}

// The statistics of the log view's contacts, titled with the contest row's
// callsign, name and date, around its locator (the setup fields when the
// row cannot be read).
void TForm1::ShowStatistics(bool open) {
    if (!open && !Statistics.StatsForm.visible()) return;
    const std::string folder = contest::PathPart(Edit5.text());
    std::string title = Edit1.text() + "  " + ComboBox4.text();
    std::string locator = Edit7.text();
    if (!Edit5.text().empty() && contestRow_) {
        const contest::TContestInfo& info = *contestRow_;
        title = info.CallSign + "  " + info.Contest + "  " + info.Date;
        if (!info.ActvLctr.empty()) locator = info.ActvLctr;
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
    // "Open contest" opens the picked folder's contest: its name, not the
    // one shown before, chooses the rules.
    if (opens && folder != shownContestFolder_)
        showStoredContest(
            contest::TextOfPath(contest::PathFromText(folder) / contest::kDatabaseName));
}

void TForm1::showStoredContest(const std::string& db) {
    // The contest as it was made, not the lists' first items.
    shownContestFolder_ = contest::WithoutTrailingSeparator(contest::PathPart(db));
    // The open contest's connection is lent and given back.
    const fs::path open = ZConn.Database();
    ZConn.SetDatabase(contest::PathFromText(db));
    if (const auto info = readContestRow()) {
        const std::pair<Box*, std::string> stored[] = {
            {&ComboBox4, info->Contest}, {&ComboBox3, info->Category}, {&ComboBox2, info->Mode}};
        for (const auto& [box, value] : stored)
            if (!contest::Trim(value).empty()) box->set(contest::Trim(value));
    }
    if (!open.empty()) ZConn.SetDatabase(open);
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
    if (!IsFile(contest::PathFromText(db)))
        return "There is no contest database at " + db + ".\n\nDelete all the same? Then " + forget;

    std::string text = "Delete the contest \"" + contestNameAt(db) + "\" in the folder " +
                       contest::WithoutTrailingSeparator(folder) + "?\n\nIts database " + db +
                       " is moved to Pellix.old in the same folder (replacing an older "
                       "Pellix.old), and " +
                       forget;
    const std::string bridgeIni = contest::BridgeSettingsFile(Config, platform_);
    const std::string bridgeDb = contest::BridgeDatabaseFile(bridgeIni);
    if (!bridgeDb.empty() && contest::PathFromText(bridgeDb).lexically_normal() ==
                                 contest::PathFromText(db).lexically_normal())
        text += "\n\nTarvex is set to log into this contest (" + bridgeIni +
                "): until you make or open a contest here, the contacts it receives cannot be "
                "written into it.";
    return text;
}

std::string TForm1::contestNameAt(const std::string& db) {
    // The contest's own name; the folder's when the file does not tell it.
    std::string name = contest::TextOfPath(
        contest::PathFromText(contest::WithoutTrailingSeparator(contest::PathPart(db))).filename());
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
    startView();
    Edit35.set("");
    Memo5.setLines({});
    Edit14.set("");
    Edit15.set("");
    shownRows_.clear();
    contacts_ = 0;
    points_ = 0;
    basis_ = tarvex::ContestRule();
    contestRow_.reset();
    ShowBridgeLine();
    ShowStatistics(false);
}

void TForm1::FormClose() {
    Statistics.Close();
    StopLogReader();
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
    // The log is read on the reader's thread, in the manager's slot: the
    // window never waits for the database or another program's lock.
    if (DbSlotOpen) readLog();
}

}  // namespace morvel
