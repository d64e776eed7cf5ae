#include "bridge_form.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "adif_parser.h"
#include "band_plan.h"
#include "contact_logs.h"
#include "contact_messages.h"
#include "db_slot.h"
#include "log_writer.h"
#include "rework.h"
#include "scoring.h"
#include "shortcuts.h"
#include "text.h"
#include "text_file.h"
#include "version.h"
#include "wsjtx_message.h"

namespace tarvex {

using contest::Colour;
using contest::StrToInt;

const char* const kSampleRecord =
    "<call:5>VK3AB <gridsquare:6>QF22LC <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
    "<qso_date:8>20240427 <time_on:6>010203 <qso_date_off:8>20240427 <time_off:6>010245 "
    "<band:3>20m <freq:9>14.075234 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD "
    "<tx_pwr:3>100 <eor>";

namespace {

// How long a statement waits for another program's lock. Short, so that the
// window never waits long; a contact that meets a longer lock waits in the
// pending store and is tried again.
constexpr int kBusyTimeoutMs = 50;

// A file the write needs cannot be written: the contact waits.
class WriteBlocked : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

std::string MissingDatabaseText(const std::string& dbFile) {
    return "The selected Pellix contest database must exist before you can utilise this "
           "software.  Terminating.\n\nNo contest database was found at:\n" +
           dbFile +
           "\n\nMake or open the contest in Morvel (it points Tarvex at the contest), then "
           "start Tarvex again; or start Tarvex with /DBFOLDER=<the contest's folder>.";
}

TForm1::TForm1(contest::Platform& platform, UdpPorts& udp)
    : BaseForm(platform, contest::SlotOwner::Bridge, {250, 100, false}), udp_(udp) {
    ZConn.SetBusyTimeout(kBusyTimeoutMs);
    Timer4.onTimer([this] { Timer4Timer(); });
    Timer5.onTimer([this] { Timer5Timer(); });
    Edit7.onChange([this] { Edit7Change(); });
    // Typed text in these boxes takes effect when the edit is committed (Enter
    // or leaving the box), not at every keystroke: a half-typed record would
    // be written, a half-typed port bound, a half-typed contest name taken as
    // a change of contest, a half-typed time reported as an error.
    for (Box* box : {&Edit7, &Edit3, &Edit2, &Edit12}) box->setCommitOnFinish(true);
    Edit2.onChange([this] { Edit2Change(); });
    Edit3.onChange([this] { Edit3Change(); });
    Button4.onClick([this] { Button4Click(); });
    Edit10.onChange([this] { Edit10Change(); });
    Edit11.onChange([this] { Edit11Change(); });
    Edit12.onChange([this] { Edit12Change(); });
    Button1.onClick([this] { Button1Click(); });
    Button3.onClick([this] { Button3Click(); });
    Button5.onClick([this] { Button5Click(); });
    Button8.onClick([this] { Button8Click(); });
    Button10.onClick([this] { Button10Click(); });
    Button18.onClick([this] { Button18Click(); });
    Button19.onClick([this] { Button19Click(); });
    Button20.onClick([this] { Button20Click(); });
    Button21.onClick([this] { Button21Click(); });
    Button22.onClick([this] { Button22Click(); });
    Button23.onClick([this] { Button23Click(); });
    Button24.onClick([this] { Button24Click(); });
    Button23.setEnabled(false);
    OpenDialog1.onChoose([this](const std::string& file) { OpenDialog1Choose(file); });
    Form1.onResize([this] {
        const auto& p = Form1.place();
        FormResize(p.left, p.top, p.width, p.height);
    });
    // A move is kept for the next save (the close saves it).
    Form1.onMove([this] {
        Settings.Left = Form1.place().left;
        Settings.Top = Form1.place().top;
    });
    Edit35.onChange([this] { Edit35Change(); });
    CheckBox4.onClick([this] { CheckBox4Click(); });
    CheckBox5.setEnabled(false);
    RadioGroup1.onClick([this] { RadioGroup1Click(); });
}

TForm1::~TForm1() {
    Receipts.Stop();  // before the members its hand-over uses go
}

bool TForm1::HasSwitch(std::string_view name) const {
    for (const std::string& p : Parameters)
        if (contest::SwitchLength(p, name) > 0) return true;
    return false;
}

void TForm1::FormCreate(const std::vector<std::string>& parameters) {
    Parameters = parameters;
    Label3.setVisible(HasSwitch("UDP_ECHO"));
}

void TForm1::FormActivate() {
    started_ = false;
    struct Started {
        bool& flag;
        ~Started() { flag = true; }  // however the sequence ends
    } started{started_};
    Edit7.set("");
    Settings.WorkDir =
        contest::WithTrailingSeparator(contest::TextOfPath(std::filesystem::current_path()));
    Timer3.start();
    Label39.setCaption("Tarvex Version : " + contest::GetVersionText());

    // Settings: the companion's first, then our own file fills what is empty.
    Settings.MyCall = Station.MyCall;
    Settings.MyGrid = Station.MyGrid;
    Settings.CompanionFolder = contest::FindCompanionFolder(platform_);
    if (!Settings.CompanionFolder.empty() && contest::ImportCompanionSettings(Settings)) {
        Edit1.set(Settings.MyCall);
        Edit2.set(Settings.DbPath);
    }
    contest::LoadBridgeSettings(Settings);
    if (Settings.Left >= 0 && Settings.Top >= 0)
        Form1.moveTo(Settings.Left, Settings.Top);
    else  // where the manager, opening beside it, expects it
        Form1.moveTo(contest::kBridgeDefaultLeft, contest::kBridgeDefaultTop);
    Station.MyCall = Settings.MyCall;
    Station.MyGrid = Settings.MyGrid;
    settingsLoaded_ = true;
    Edit3.set(Settings.UdpIn);

    // The database switch has the last word.
    contest::ApplyDbFolderSwitch(Settings, Parameters);
    contest::ResolveDbFile(Settings);
    // A folder setting is kept as the file it leads to, so that saving it
    // (which drops a trailing separator) still finds the same file next time.
    if (!Settings.DbPath.empty() && contest::IsPathSeparator(Settings.DbPath.back()))
        Settings.DbPath = Settings.DbFile;

    // A port that is not a number or cannot be bound is reported and tried
    // again every few seconds, and the start-up goes on: the database is
    // still opened, so that the contacts are written once the port is free
    // or the operator has put a usable one in the port box.
    guard([this] { BindListener(); });
    if (heldPort_ != 0)
        trace("Listening for WSJT-X on 127.0.0.1 and [::1] port " + std::to_string(heldPort_));

    SetWriteEnabled(true);
    const bool debug = HasSwitch("DEBUG");
    for (Control* c :
         std::initializer_list<Control*>{&Button4, &Button18, &Label43, &Edit37, &CheckBox5})
        c->setVisible(debug);
    if (HasSwitch("UDP_ECHO")) CheckBox4.setChecked(true);
    RadioGroup1Click();

    Qso.WriteAllowed = true;
    IdleTicks = 0;
    PointsTotal = 0;
    DbSlotOpen = true;

    if (contest::IsFile(contest::PathFromText(Settings.DbFile))) {
        openContestAndPending();
        if (HasSwitch("RECOVER") && dbProblem_.empty())
            guard([this] { Inform(RecoverFromSwitches()); });
    } else {
        saveSettings();
        terminate("Database error", MissingDatabaseText(Settings.DbFile), 1);
    }
}

void TForm1::OpenContestDatabase() {
    const std::filesystem::path file = contest::PathFromText(Settings.DbFile);
    if (!contest::IsFile(file)) return;
    ZConn.SetDatabase(file);
    contest::CheckContestDatabase(Access());
    ZConn.Connect();
    ContestOpen = true;
    Label2.setCaption("Contest");
    try {
        Edit35.set(contest::CountLogEntries(Access()));
        contest_ = contest::ReadContestRow(Access());
        Edit1.set(contest_.CallSign);
        Edit2.set(contest_.Contest);
        contestDate_ = contest_.Date;
    } catch (...) {
        // A file without the contest tables: report it once, closed, rather
        // than leave the connection for the clock timer to count again.
        ZConn.Disconnect();
        throw;
    }
    Timer2.start();
    ZConn.Disconnect();
}

std::vector<contest::LogRow> TForm1::LoadHistory() {
    const contest::ContactKey key{Qso.callSign, contest::Trim(Qso.Freq), Qso.iBand, Qso.WLctr,
                                  Edit12.text()};
    std::vector<contest::LogRow> history = contest::ReadHistoryRows(Access(), Edit13.text());
    Memo2.clear();
    Memo2.add(contest::HistoryText(history));
    for (const contest::LogRow& row : history)
        if (contest::SameContact(row, key)) {
            Qso.WriteAllowed = false;
            Shape1.setColour(Colour::Yellow);
            break;
        }
    return history;
}

void TForm1::Button18Click() {
    const std::string call =
        Edit37.text().empty() ? Edit13.text() : contest::UpperCase(Edit37.text());
    Memo2.clear();
    Memo2.add(contest::HistoryText(contest::ReadHistoryRows(Access(), call)));
}

void TForm1::WriteContact() {
    if (Edit12.text().empty() || !Qso.WriteAllowed) return;
    if (!Edit11.text().empty()) Qso.Seq = Edit11.text();
    const contest::ContactKey key{Qso.callSign, contest::Trim(Qso.Freq), Qso.iBand, Qso.WLctr,
                                  Edit12.text()};
    ContactInsert insert = BuildContactInsert(Qso);
    // Replaced whole or left as it was: a full disk never leaves half a line.
    try {
        contest::WriteFileAtomically("sqlwr.txt", insert.text + "\r\n",
                                     contest::Durability::Unsynced);
    } catch (const std::exception& e) {
        throw WriteBlocked(e.what());
    }
    insert.values.emplace_back(kContactTimeParameter, Edit12.text());
    // A contact tried before may have been stored by that try (its row
    // committed, the count after it failed): then it is not written again.
    if (contest::InsertLogRow(Access(), insert.boundText, insert.values, contest_,
                              run_.checkStored ? &key : nullptr)) {
        written_ = true;
    } else {
        Qso.WriteAllowed = false;
        Shape1.setColour(Colour::Yellow);
        trace(Qso.callSign + " " + Edit12.text() + " is already in the log: not written again");
    }
    Edit35.set(contest::CountLogEntries(Access()));
    ZConn.Disconnect();
}

void TForm1::Edit12Change() {
    if (!Edit12.text().empty()) Edit11.set(DateTextToUnixText(Edit12.text()));
}

void TForm1::Edit11Change() {
    Qso.Seq = Edit11.text();
}

void TForm1::Button10Click() {
    Edit11.set(DateTextToUnixText(contest::FormatIsoDateTime(platform_.LocalNow())));
}

void TForm1::Button8Click() {
    Edit5.set("");
    if (!Edit6.text().empty()) Edit5.set(UnixTextToDateText(Edit6.text()));
}

void TForm1::FormResize(int left, int top, int width, int height) {
    Settings.Left = left;
    Settings.Top = top;
    Settings.Width = width;
    Settings.Height = height;
    if (settingsLoaded_) saveSettings();
}

void TForm1::saveSettings() {
    Settings.MyCall = Station.MyCall;
    Settings.MyGrid = Station.MyGrid;
    Settings.UdpIn = Edit3.text();
    contest::SaveBridgeSettings(Settings);
}

void TForm1::FormClose() {
    ZConn.Disconnect();
    Receipts.Stop();
    Pending.Close();
    if (!queue_.empty())
        trace(std::to_string(queue_.size()) +
              " contacts are not yet in the database; they are kept and written at the next "
              "start");
    if (settingsLoaded_) saveSettings();
    if (!Qso.RejectNote.empty()) contest::WriteTextFile("Rejects.txt", Qso.RejectNote + "\r\n");

    // Copies for the operator's tests, only when a folder "Test" is there.
    namespace fs = std::filesystem;
    const fs::path test = contest::PathFromText(Settings.WorkDir) / "Test";
    if (!contest::IsFolder(test)) return;
    std::error_code ignored;
    fs::copy_file("udp_log.txt", test / "udpbak.txt", fs::copy_options::overwrite_existing,
                  ignored);
    for (const auto& entry : fs::directory_iterator(".", ignored))
        if (contest::LowerCase(contest::TextOfPath(entry.path().filename())) == "pellix.db3")
            fs::copy_file(entry.path(), test / "pellixdb3.txt",
                          fs::copy_options::overwrite_existing, ignored);
}

void TForm1::Button1Click() {
    const contest::SubmissionArchive& run =
        archiver_.Start(contest::ArchiveProgram::Bridge, Settings.DbFile, Settings.WorkDir,
                        Edit1.text(), Edit2.text(), platform_);
    trace("Archiving into " + run.archivePath);
}

void TForm1::Button3Click() {
    ZConn.Disconnect();
    Receipts.Stop();
    Pending.Close();
    if (settingsLoaded_) saveSettings();  // never the defaults over unread settings
    terminate("", "", 0);
}

void TForm1::Button5Click() {
    platform_.OpenFolder(contest::PathFromText(ContestFolder()));
}

void TForm1::Edit7Change() {
    try {
        RunPipeline();
    } catch (...) {
        if (run_.active) run_.failed = true;  // reported by the box, and finished
        throw;
    }
}

bool TForm1::waitsOut(const std::exception& error) {
    if (!run_.active) return false;  // a record typed by the operator
    if (const auto* wrong = dynamic_cast<const contest::WrongContestError*>(&error)) {
        run_.waitFor = "another contest's file is in its place";
        run_.waitMessage = wrong->what();
    } else if (dynamic_cast<const contest::DatabaseError*>(&error)) {
        const std::string suffix = ": " + Settings.DbFile;
        std::string fault = error.what();
        if (contest::EndsWith(fault, suffix)) fault.resize(fault.size() - suffix.size());
        run_.waitFor = fault;
        run_.waitMessage =
            "The contest database \"" + Settings.DbFile + "\" cannot be written: " + fault;
    } else if (dynamic_cast<const WriteBlocked*>(&error)) {
        run_.waitFor = error.what();
        run_.waitMessage = error.what();
    } else {
        return false;
    }
    return true;
}

void TForm1::TakeRecord(std::string_view text, bool recovered, bool again) {
    Qso.WriteAllowed = true;
    Qso.Recovered = recovered;
    written_ = contactFailed_ = false;
    lastRefusal_.clear();
    if (!Edit7.set(text) && (recovered || again)) guard([this] { Edit7Change(); });
}

void TForm1::RunPipeline() {
    // A received contact that the database or a file it needs refuses
    // waits to be tried again: not reported here, not "not logged".
    try {
        if (!ZConn.Connected() && ContestOpen) {
            ZConn.Connect();
            SetWriteEnabled(true);
        }
    } catch (const std::exception& e) {
        if (waitsOut(e)) return;
        throw;
    }
    IdleTicks = 0;
    Timer2.start();
    const std::string record = Edit7.text();
    if (record.empty()) return;

    written_ = false;
    reworkOf_.clear();
    try {
        ParseAdifRecord(record, Qso, Station, platform_.LocalNow());
    } catch (const AdifRecordError& e) {
        const std::string message = RefusalMessage(e, Qso, platform_.UtcNow());
        notLogged(message, e.what());
        NoteContact(e.what(), false);
        throw contest::ConversionError(message);
    } catch (const std::exception& e) {
        NoteContact(e.what(), false);
        throw;
    }
    try {
        processContact();
    } catch (const std::exception& e) {
        if (waitsOut(e)) return;
        const std::string message = ContactMessage(Qso, e.what(), written_);
        if (!written_) notLogged(message, e.what());
        contactFailed_ = true;
        NoteContact(e.what(), true);
        throw contest::ConversionError(message);
    }
    NoteContact("", true);
}

void TForm1::processContact() {
    ShowContact();
    ScoreContact();
    if (WriteEnabled()) WriteContact();
    if (!Qso.Warning.empty()) Inform(ContactMessage(Qso, Qso.Warning, written_));
    if (!Qso.WriteAllowed) {
        const char* reason = "the same contact is already in the log";
        notLogged(ContactMessage(Qso, reason, false), reason);
    }
    const std::string line = CalcLogLine(Qso);
    contest::AppendLine(ContestFile("calc_log.txt"), line);
    trace(line);
}

void TForm1::notLogged(const std::string& message, const std::string& reason) {
    lastRefusal_ = reason;
    std::vector<std::string> list = Memo3.lines();
    AddNotLogged(list, message);
    Memo3.setLines(std::move(list));
}

void TForm1::Button19Click() {
    Memo3.clear();
}

void TForm1::ShowContact() {
    Edit12.set(contest::FormatIsoDateTime(Qso.zDTime));
    Edit16.set(Qso.Mode);
    Edit9.set(Qso.Band);
    Edit24.set(Qso.iBand);
    Edit10.set(Qso.Freq);
    Edit13.set(Qso.callSign);
    Edit17.set(Qso.rptSent);
    Edit19.set(Qso.nmbSent);
    Edit18.set(Qso.rptRcvd);
    Edit20.set(Qso.nmbRcvd);
    Edit23.set(Qso.Country);
    Edit25.set(Qso.Contnt);
    Edit26.set(Qso.Multpl);
    Edit27.set(Qso.Points);
    Edit15.set(Qso.WLctr);
    // A contact without a band number is no contact of the band plan.
    if (Qso.iBand.empty()) throw contest::ConversionError(NoBandReason(Qso));
    Qso.Name = StrToInt(Qso.iBand) <= 30 ? "" : Qso.WLctr;
    Edit29.set(Qso.ALctr);
    Edit30.set(Qso.ALctr4);
    Edit34.set(Qso.Heading);
}

void TForm1::ScoreContact() {
    const ScoringRule& rule = RuleOf(ScoringBasis);
    if (!rule.score) return;
    const ScoringInputs in = ScoringInputsOf(Qso, Station, Edit1.text());
    Qso.ContactPoints = 0;
    const RulePoints scored = rule.score(in);
    if (scored.counts) {
        int points = scored.points;
        if (ContestOpen && points > 0 && !CheckRework(rule.reworkHours)) points = 0;
        Qso.ContactPoints = points;
        PointsTotal += points;
        Edit4.set(std::to_string(PointsTotal));
    }
    Qso.Points = std::to_string(Qso.ContactPoints);
    Qso.Multpl.clear();
    Edit26.set(Qso.Multpl);
    Edit27.set(Qso.Points);
}

bool TForm1::CheckRework(int hours) {
    Memo2.clear();
    std::vector<contest::LogRow> history;
    if (!Edit35.text().empty()) history = LoadHistory();
    if (history.empty()) return true;  // nothing stored: a pass that leaves the light alone
    // A recovered contact may be older than stored ones: it is judged as it
    // would have been in its turn, and takes the zero itself where it would
    // have cost a stored contact its points.
    const ReworkKind kind = RuleOf(ScoringBasis).rework;
    if (const contest::LogRow* earlier =
            Qso.Recovered
                ? FirstReworkFailureBeforeStored(kind, history, Qso.iBand, Qso.zDTime, hours)
                : FirstReworkFailure(kind, history, Qso.iBand, Qso.zDTime, hours)) {
        reworkOf_ =
            earlier->timeText.substr(std::min<std::size_t>(earlier->timeText.size(), 11), 5);
        Shape1.setColour(Colour::Red);
        Qso.RejectNote += Qso.callSign + " Re-work time fail, ";
        trace("QSO light red: " + Qso.callSign + " Re-work time fail");
        return false;
    }
    Shape1.setColour(Colour::White);
    return true;
}

void TForm1::Button4Click() {
    PointsTotal = 0;
    Edit4.set("");
    deleteCalcLog();
}

void TForm1::deleteCalcLog() const {
    std::error_code ignored;  // no file is no error
    std::filesystem::remove(ContestFile("calc_log.txt"), ignored);
}

void TForm1::Edit2Change() {
    const TScoringBasis basis =
        ScoringBasisFromName(Edit2.text(), RuleAtItem(RadioGroup1.itemIndex()).basis);
    // Selecting an item that was not yet selected is a click, which sets the
    // same basis; a name that fits no rule leaves the group as it is.
    if (basis != TScoringBasis::sbNone) RadioGroup1.select(ItemOf(basis));
    ScoringBasis = basis;
    PointsTotal = 0;
    Edit4.set("");
    // The contest's calculation log goes with a change of contest, not with
    // the name first shown at start-up: a restart keeps it.
    if (started_) deleteCalcLog();
}

void TForm1::Edit3Change() {
    // A port that cannot be used leaves the listener where it was, and the
    // box shows that port again, so it is the one saved.
    try {
        BindListener();
    } catch (...) {
        if (heldPort_ != 0 && Edit3.text() != std::to_string(heldPort_))
            Edit3.set(std::to_string(heldPort_));
        throw;
    }
    if (heldPort_ == 0) return;  // not listening: the status line says why
    const std::uint16_t port = heldPort_;
    if (HasSwitch("UDP_ECHO") || EchoEnabled()) {
        const std::uint16_t echoPort = static_cast<std::uint16_t>(port + 1);
        Label3.setCaption("Echos UDP on port " + std::to_string(echoPort));
    }
}

void TForm1::Edit10Change() {
    Edit24.set(BandNumberOf(Edit10.text()));
}

void TForm1::Edit35Change() {
    SetWriteEnabled(!Edit35.text().empty());
}

void TForm1::CheckBox4Click() {
    Label3.setVisible(EchoEnabled());
}

void TForm1::RadioGroup1Click() {
    ScoringBasis = RuleAtItem(RadioGroup1.itemIndex()).basis;
}

void TForm1::Timer1Timer() {
    if (const std::uint64_t drops = udp_.DroppedDatagrams(); drops != drops_) {
        drops_ = drops;
        showWarnings();
    }
    // Without a window the warnings are printed, once per change.
    if (warnings_ != warningShown_) {
        warningShown_ = warnings_;
        if (!warningShown_.empty()) trace(warningShown_);
    }
    if (ZConn.Connected()) {
        // A count that fails is reported once: the connection is closed, so
        // the next tick does not run it again.
        try {
            Edit35.set(contest::CountLogEntries(Access()));
        } catch (...) {
            ZConn.Disconnect();
            throw;
        }
    }
    ShowUtcClock();
    Shape2.setColour(Colour::White);
    PollArchiver();
}

void TForm1::IdleClosed() {
    SetWriteEnabled(false);
    Shape1.setColour(Colour::White);
}

void TForm1::NoteContact(const std::string& error, bool parsed) {
    ContactFacts c;
    // The parse empties the contact first: what it holds is this record's.
    if (parsed) c.time = contest::FormatIsoDateTime(Qso.zDTime).substr(11, 5);
    c.callSign = contest::Trim(Qso.callSign);
    c.band = contest::Trim(Qso.Band);
    c.mode = contest::Trim(Qso.Mode);
    if (RuleOf(ScoringBasis).score && parsed) c.points = Qso.ContactPoints;
    if (!error.empty()) {
        c.outcome = ContactFacts::Outcome::NotLogged;
        c.reason = error;
        c.points.reset();
    } else if (written_) {
        c.outcome =
            reworkOf_.empty() ? ContactFacts::Outcome::Logged : ContactFacts::Outcome::Rework;
        c.earlierTime = reworkOf_;
        c.entry = Edit35.text();
    } else {
        c.outcome = ContactFacts::Outcome::NotLogged;
        c.reason = !Qso.WriteAllowed ? "the same contact is in the log already"
                                     : "no contest database is open";
        c.points.reset();
    }
    Status.lastContact = c;
    ShowStatusLine();
}

void TForm1::ShowStatusLine() {
    const StatusText line = BuildStatusLine(Status);
    StatusLine.setCaption(line.text);
    StatusLine.setWarning(line.warning);
}

std::string TForm1::ContestFolder() const {
    return contest::PathPart(Settings.DbFile.empty() ? Settings.DbPath : Settings.DbFile);
}

std::filesystem::path TForm1::ContestFile(std::string_view name) const {
    return contest::PathFromText(ContestFolder() + std::string(name));
}

// ---- Recovery from WSJT-X's own log ----

RecoveryPlan TForm1::PlanLogRecovery(const std::filesystem::path& file,
                                     const RecoveryRange& range) {
    if (!ContestOpen)
        throw contest::ConversionError(
            "No contest database is open, so there is no log to recover contacts into.");
    const std::string text = contest::ReadTextFile(file);
    return PlanRecovery(text, range, contest::ReadLogRows(Access()));
}

std::string TForm1::RecoverContacts(const RecoveryPlan& plan) {
    RecoveryOutcome outcome;
    bool failed = false;
    for (const RecoveryItem& item : plan.missing) {
        // After a failure (a database that is locked or gone, a full disk)
        // the others would only wait for the same: a later recovery finds
        // them again.
        if (failed) {
            outcome.notRecovered.push_back(item.label + " (not tried after that)");
            continue;
        }
        TakeRecord(item.record, true);
        if (written_)
            outcome.recovered.push_back(item.label);
        else
            outcome.notRecovered.push_back(
                item.label + " (" + (lastRefusal_.empty() ? "not written" : lastRefusal_) + ")");
        failed = contactFailed_ && !written_;
    }
    Qso.Recovered = false;  // a record typed into the box later came from no file
    return RecoverySummary(plan, outcome);
}

std::string TForm1::RecoverFromSwitches() {
    const auto value = [this](std::string_view name) -> std::optional<std::string> {
        for (const std::string& p : Parameters)
            if (const std::size_t n = contest::SwitchLength(p, name))
                return n < p.size() ? contest::Trim(p.substr(n + 1)) : std::string();
        return std::nullopt;
    };
    const std::string named = value("RECOVER").value_or("");
    const std::filesystem::path file =
        named.empty() ? platform_.WsjtxLogFile() : contest::PathFromText(named);
    const RecoveryRange contest = DefaultRecoveryRange(contestDate_, platform_.UtcNow());
    const RecoveryRange range =
        ParseRecoveryRange(value("RECOVER-FROM").value_or(RangeEndText(contest.from)),
                           value("RECOVER-TO").value_or(RangeEndText(contest.to)));
    trace("Recovering contacts from " + contest::TextOfPath(file) + ", " +
          RangeEndText(range.from) + " to " + RangeEndText(range.to) + " UTC");
    return RecoverContacts(PlanLogRecovery(file, range));
}

void TForm1::Button20Click() {
    Panel1.setVisible(true);
    if (Edit40.text().empty()) Edit40.set(contest::TextOfPath(platform_.WsjtxLogFile()));
    const RecoveryRange range = DefaultRecoveryRange(contestDate_, platform_.UtcNow());
    Edit41.set(RangeEndText(range.from));
    Edit42.set(RangeEndText(range.to));
    Button22Click();
}

void TForm1::Button21Click() {
    const std::filesystem::path current = contest::PathFromText(Edit40.text());
    OpenDialog1.Execute("WSJT-X's log",
                        contest::TextOfPath(current.empty() ? platform_.WsjtxLogFile() : current),
                        "ADIF logs (*.adi *.adif);;All files (*)");
}

void TForm1::OpenDialog1Choose(const std::string& file) {
    Edit40.set(file);
    Button22Click();
}

void TForm1::Button22Click() {
    recoveryPlan_ = {};
    showRecoveryPlan();
    const std::filesystem::path file = contest::PathFromText(Edit40.text());
    if (!contest::IsFile(file)) {
        Memo4.setLines({"There is no file " + Edit40.text() + ".",
                        "Choose WSJT-X's log (\"wsjtx_log.adi\" in WSJT-X's data folder; File > "
                        "Open log directory in WSJT-X shows it) with \"Browse...\"."});
        return;
    }
    const RecoveryRange range = ParseRecoveryRange(Edit41.text(), Edit42.text());
    recoveryPlan_ = PlanLogRecovery(file, range);
    recoveryFile_ = file;
    recoveryRange_ = range;
    Memo4.setLines(RecoveryListLines(recoveryPlan_, range));
    showRecoveryPlan();
}

void TForm1::showRecoveryPlan() {
    const std::size_t n = recoveryPlan_.missing.size();
    Button23.setCaption(
        n == 0 ? "Recover" : "Recover " + std::to_string(n) + (n == 1 ? " contact" : " contacts"));
    Button23.setEnabled(n > 0);
}

void TForm1::Button23Click() {
    if (recoveryPlan_.missing.empty()) return;
    // What the operator confirmed, less what has reached the log since it
    // was listed (received meanwhile, or recovered by an earlier click).
    RecoveryPlan plan = std::move(recoveryPlan_);
    recoveryPlan_ = {};
    showRecoveryPlan();
    const RecoveryPlan now = PlanLogRecovery(recoveryFile_, recoveryRange_);
    std::erase_if(plan.missing, [&](const RecoveryItem& item) {
        const bool stillMissing =
            std::any_of(now.missing.begin(), now.missing.end(),
                        [&](const RecoveryItem& m) { return m.record == item.record; });
        if (!stillMissing) ++plan.alreadyLogged;
        return !stillMissing;
    });
    const std::string summary = RecoverContacts(plan);
    Memo4.setLines(contest::SplitLines(summary));
    trace(summary);
}

void TForm1::Button24Click() {
    Panel1.setVisible(false);
    recoveryPlan_ = {};
    showRecoveryPlan();
}

}  // namespace tarvex
