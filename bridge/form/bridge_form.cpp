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
#include "heard_list.h"
#include "log_writer.h"
#include "rework.h"
#include "scoring.h"
#include "shortcuts.h"
#include "status_file.h"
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

// How far a second bridge opens from the first: down and right by the
// height of a title bar and a little, so that both titles can be read.
constexpr int kSecondBridgeOffset = 40;

}  // namespace

std::string MissingDatabaseText(const std::string& dbFile) {
    return "The selected Pellix contest database must exist before you can utilise this "
           "software.  Terminating.\n\nNo contest database was found at:\n" +
           dbFile +
           "\n\nMake or open the contest in Morvel (it points Tarvex at the contest), then "
           "start Tarvex again; or start Tarvex with /DBFOLDER=<the contest's folder>.";
}

TForm1::TForm1(contest::Platform& platform, UdpPorts& udp)
    : BaseForm(platform, contest::SlotOwner::Bridge, {250, 100, false}),
      intake(platform),
      udp_(udp) {
    Timer5.onTimer([this] { Timer5Timer(); });
    // The intake's events, on this thread: through Post once a shell runs
    // the intake on threads of its own.
    IntakeEvents events;
    events.contact = [this](const ContactOutcome& o) { ShowOutcome(o); };
    events.contacts = [this](const std::vector<ContactOutcome>& batch) { ShowOutcomes(batch); };
    events.state = [this](const IntakeState& s) { ShowIntakeState(s); };
    events.opened = [this](const LogStore::Opened& o) { ContestOpened(o); };
    events.fault = [this](const std::string& text) { ReportError(text); };
    events.notice = [this](const std::string& text) {
        notice_ = text;
        trace(text);
        ShowStatusLine();
    };
    events.stray = [this](std::uint16_t port, const std::string& problem) {
        strayDatagram(port, problem);
    };
    events.contactArrived = [this] { Shape2.setColour(Colour::Green); };
    events.trace = [this](const std::string& text) { trace(text); };
    // One bridge per contest: a second one ends at once, keeping the
    // settings of the one that runs.
    events.held = [this](const std::string& text) { terminate("Contest in use", text, 1); };
    // Listening is said once the contest is this bridge's, never by a
    // second bridge about to end.
    events.taken = [this] {
        if (heldPort_ != 0)
            trace("Listening for WSJT-X on 127.0.0.1 and [::1] port " + std::to_string(heldPort_));
    };
    events.notLoggedList = [this](const std::vector<std::string>& lines) { Memo3.setLines(lines); };
    events.highlight = [this](const std::vector<HighlightSend>& sent) {
        for (const HighlightSend& s : sent) trace(Describe(s));
    };
    events.heard = [this](const std::vector<HeardRow>& rows) { ShowHeard(rows); };
    // Echoes and highlights leave from the intake's threads, not this one.
    intake.SetSockets(
        {[this](const std::string& address, std::uint16_t port, std::string_view bytes) {
             udp_.SendTo(address, port, bytes);
         },
         [this](std::uint16_t port, std::string_view bytes) { udp_.SendEcho(port, bytes); }});
    events.remote = [this](const ContactOutcome& o) { ShowRemoteContact(o); };
    intake.SetEvents(std::move(events), [this](std::function<void()> task) {
        if (Post)
            Post([this, task = std::move(task)] { guard(task); });
        else
            guard(task);
    });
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
    // The status block stands at the window's foot and grows upward.
    stackUpward({&StatusLine, &StatusContact, &StatusWaiting});
    Form1.onResize([this] {
        const auto& p = Form1.place();
        FormResize(p.left, p.top, p.width, p.height);
    });
    // A move is kept for the next save (the close saves it).
    Form1.onCloseQuery([this] { return FormCloseQuery(); });
    Form1.onMove([this] {
        Settings.Left = Form1.place().left;
        Settings.Top = Form1.place().top;
    });
    Edit35.onChange([this] { Edit35Change(); });
    CheckBox4.onClick([this] { CheckBox4Click(); });
    CheckBox5.setEnabled(false);
    RadioGroup1.onClick([this] { RadioGroup1Click(); });
    CheckBoxHighlight.setChecked(true);  // as the intake starts
    CheckBoxHighlight.onClick([this] { CheckBoxHighlightClick(); });
    MemoHeard.setLines(HeardLines({}));
}

TForm1::~TForm1() {
    intake.Stop();  // before the members its events use go
}

bool TForm1::HasSwitch(std::string_view name) const {
    for (const std::string& p : Parameters)
        if (contest::SwitchLength(p, name) > 0) return true;
    return false;
}

void TForm1::FormCreate(const std::vector<std::string>& parameters) {
    Parameters = parameters;
    Label3.setVisible(HasSwitch("UDP_ECHO"));
    intake.TellHighlights(HasSwitch("HEARD"));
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
    CheckBoxHighlight.setChecked(Settings.HighlightWsjtx);  // before saving is allowed
    if (Settings.Left >= 0 && Settings.Top >= 0)
        Form1.moveTo(Settings.Left, Settings.Top);
    else  // where the manager, opening beside it, expects it
        Form1.moveTo(contest::kBridgeDefaultLeft, contest::kBridgeDefaultTop);
    Station.MyCall = Settings.MyCall;
    Station.MyGrid = Settings.MyGrid;
    settingsLoaded_ = true;
    Edit3.set(Settings.UdpIn);
    StartNetwork();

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
    // A second bridge (its port taken, or another bridge's fresh word in the
    // contest's folder) opens offset from the first, not exactly over it.
    if (heldPort_ == 0 ||
        contest::BridgeRunning(contest::ReadBridgeStatus(contest::PathFromText(ContestFolder())),
                               platform_.UtcNow()))
        Form1.moveTo(std::max(Form1.place().left, 0) + kSecondBridgeOffset,
                     std::max(Form1.place().top, 0) + kSecondBridgeOffset);

    SetWriteEnabled(true);
    const bool debug = HasSwitch("DEBUG");
    for (Control* c :
         std::initializer_list<Control*>{&Button4, &Button18, &Label43, &Edit37, &CheckBox5})
        c->setVisible(debug);
    if (HasSwitch("UDP_ECHO")) CheckBox4.setChecked(true);
    RadioGroup1Click();

    IdleTicks = 0;
    PointsTotal = 0;
    DbSlotOpen = true;

    if (contest::IsFile(contest::PathFromText(Settings.DbFile))) {
        // The switch's recovery waits for the contest's date.
        recoverAtOpen_ = HasSwitch("RECOVER");
        openContest();
    } else {
        saveSettings();
        terminate("Database error", MissingDatabaseText(Settings.DbFile), 1);
    }
}

void TForm1::openContest() {
    ContestOpen = true;
    // The contest is the database's: the name box shows it, and a contest
    // is changed by handing another over from the manager.
    Edit2.setReadOnly(true);
    intake.SetSpareFolder(contest::PathFromText(Settings.WorkDir));
    intake.Open(contest::PathFromText(Settings.DbFile), contest::PathFromText(ContestFolder()),
                ContestContext{ScoringBasis, Edit1.text()}, Station, heldPort_);
}

void TForm1::ContestOpened(const LogStore::Opened& opened) {
    // The contest the database holds is no change of contest: the
    // calculation log stays (a change typed into the name box empties it).
    const bool started = started_;
    started_ = false;
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{started_, started};
    Label2.setCaption("Contest");
    Edit1.set(opened.contest.CallSign);
    Edit2.set(opened.contest.Contest);
    contestShown_ = opened.contest.Contest;
    contestDate_ = opened.contest.Date;
    Edit35.set(opened.entries);
    // The contest's points so far, not this run's.
    PointsTotal = opened.total;
    Edit4.set(std::to_string(PointsTotal));
    contestChanged();
    if (network_ && networkContest_ != network::ContestKey(opened.contest)) {
        networkContest_ = network::ContestKey(opened.contest);
        network_->Start(networkContest_);
    }
    trace("Contest database " + Settings.DbFile + " open: \"" + Edit2.text() + "\", " +
          (Edit35.text().empty() ? "no" : Edit35.text()) + " entries");
    if (recoverAtOpen_) {
        recoverAtOpen_ = false;
        RecoverFromSwitches();
    }
}

void TForm1::contestChanged() {
    intake.SetContest(ContestContext{ScoringBasis, Edit1.text()});
}

void TForm1::Receive(std::string bytes, std::uint16_t senderPort, std::string senderAddress) {
    intake.Receive(std::move(bytes), senderPort, std::move(senderAddress));
}

void TForm1::ShowHeard(const std::vector<HeardRow>& rows) {
    MemoHeard.setLines(HeardLines(rows));
    // A change of the list, not every look at it (a change of rule re-judges).
    if (std::string summary = HeardSummary(rows); summary != heardShown_) {
        heardShown_ = std::move(summary);
        if (HasSwitch("HEARD")) trace(heardShown_);
    }
}

void TForm1::CheckBoxHighlightClick() {
    intake.SetHighlighting(CheckBoxHighlight.checked());
    if (settingsLoaded_) saveSettings();
}

void TForm1::IdUDPServer1UDPRead(std::string_view bytes, std::uint16_t senderPort) {
    intake.Receive(std::string(bytes), senderPort);
}

void TForm1::Button18Click() {
    const std::string call =
        Edit37.text().empty() ? Edit13.text() : contest::UpperCase(Edit37.text());
    intake.Lookup(call, [this](const std::vector<contest::LogRow>& rows, const std::string& error) {
        if (!error.empty()) throw std::runtime_error(error);
        Memo2.clear();
        Memo2.add(contest::HistoryText(rows));
    });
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

void TForm1::checkHandOff() {
    std::optional<std::string> handed;
    try {
        handed = contest::HandedOverContest(Settings);
    } catch (const std::exception&) {
        return;  // looked at again at the next check
    }
    if (!handed || *handed == handOffTold_) return;
    handOffTold_ = *handed;
    notice_.clear();  // the hand-off stands in the status block until the restart
    trace(HandOffText());
    ShowStatusLine();
}

void TForm1::saveSettings() {
    // Before the save takes the manager's newer keys as seen.
    checkHandOff();
    Settings.MyCall = Station.MyCall;
    Settings.MyGrid = Station.MyGrid;
    Settings.UdpIn = Edit3.text();
    Settings.HighlightWsjtx = CheckBoxHighlight.checked();
    contest::SaveBridgeSettings(Settings);
}

void TForm1::FormClose() {
    // First the receiver: a datagram read after the intake stopped would be lost.
    udp_.Stop();
    intake.Stop();
    intake.KeepStatus(BridgeStatusOf(Status, platform_.UtcNow(), true));  // the manager: stopped
    if (const std::string said = ClosingText(intakeState_); !said.empty()) trace(said);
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

std::string ClosingText(const IntakeState& s) {
    std::string text;
    const std::size_t kept = s.waiting > s.memoryOnly ? s.waiting - s.memoryOnly : 0;
    if (kept > 0)
        text = std::to_string(kept) + " contacts are not yet in the database; the journal \"" +
               s.journalFile + "\" keeps them and they are written at the next start";
    if (s.memoryOnly > 0)
        text += (text.empty() ? "" : ". ") + std::to_string(s.memoryOnly) +
                " contacts were held in memory only (no journal could keep them) and are lost";
    return text;
}

bool TForm1::FormCloseQuery() {
    if (intakeState_.memoryOnly == 0 || closeAsked_) return true;
    closeAsked_ = true;
    Ask(std::to_string(intakeState_.memoryOnly) +
            " contacts are held in memory only: no journal could keep them" +
            (intakeState_.journalProblem.empty() ? "" : " (" + intakeState_.journalProblem + ")") +
            ". Closing now loses them. Close anyway? (Closing again closes without asking.)",
        [this] {
            FormClose();
            terminate("", "", 0);
        });
    return false;
}

void TForm1::Button1Click() {
    const contest::SubmissionArchive& run =
        archiver_.Start(contest::ArchiveProgram::Bridge, Settings.DbFile, Settings.WorkDir,
                        Edit1.text(), Edit2.text(), platform_);
    trace("Archiving into " + run.archivePath);
}

void TForm1::Button3Click() {
    udp_.Stop();
    intake.Stop();
    intake.KeepStatus(BridgeStatusOf(Status, platform_.UtcNow(), true));
    if (settingsLoaded_) saveSettings();  // never the defaults over unread settings
    terminate("", "", 0);
}

void TForm1::Button5Click() {
    platform_.OpenFolder(contest::PathFromText(ContestFolder()));
}

void TForm1::Edit7Change() {
    // The box shows each contact the intake took; only a record the
    // operator typed or pasted is a new contact.
    if (showing_) return;
    if (contest::Trim(Edit7.text()).empty()) return;
    IdleTicks = 0;
    Timer2.start();
    intake.SubmitTyped(Edit7.text());
}

void TForm1::ShowOutcome(const ContactOutcome& o) {
    using Kind = ContactOutcome::Kind;
    {
        showing_ = true;
        struct Shown {
            bool& flag;
            ~Shown() { flag = false; }
        } shown{showing_};
        Edit7.set(o.record);
    }
    IdleTicks = 0;
    Timer2.start();
    SetWriteEnabled(true);
    Qso = o.qso;
    Station = o.station;
    if (o.parsed) {
        Edit12.set(o.timeText);
        Edit16.set(o.qso.Mode);
        Edit9.set(o.qso.Band);
        Edit24.set(o.qso.iBand);
        Edit10.set(o.qso.Freq);
        Edit13.set(o.qso.callSign);
        Edit17.set(o.qso.rptSent);
        Edit19.set(o.qso.nmbSent);
        Edit18.set(o.qso.rptRcvd);
        Edit20.set(o.qso.nmbRcvd);
        Edit23.set(o.qso.Country);
        Edit25.set(o.qso.Contnt);
        Edit26.set(o.qso.Multpl);
        Edit27.set(o.qso.Points);
        Edit15.set(o.qso.WLctr);
        Edit29.set(o.qso.ALctr);
        Edit30.set(o.qso.ALctr4);
        Edit34.set(o.qso.Heading);
    }
    if (o.historyRead) {
        Memo2.clear();
        Memo2.add(contest::HistoryText(o.history));
    }
    if (o.kind != Kind::NotLogged) Shape3.setColour(Colour::Green);  // the database took it
    switch (o.kind) {
        case Kind::Logged:
            if (!o.reworkOf.empty()) {
                Shape1.setColour(Colour::Red);
                trace("QSO light red: " + o.qso.callSign + " Re-work time fail");
            } else {
                Shape1.setColour(Colour::White);
            }
            if (o.scored) {
                PointsTotal = o.contestTotal;
                Edit4.set(std::to_string(PointsTotal));
            }
            if (!o.entry.empty()) Edit35.set(o.entry);
            break;
        case Kind::AlreadyLogged:
            Shape1.setColour(Colour::Yellow);
            trace(o.qso.callSign + " " + o.timeText + " is already in the log: not written again");
            break;
        case Kind::NotLogged:  // the intake lists it
            trace(o.message);
            break;
    }
    if (!o.calcLine.empty()) trace(o.calcLine);
    showContactFacts(o);
}

void TForm1::ShowOutcomes(const std::vector<ContactOutcome>& batch) {
    using Kind = ContactOutcome::Kind;
    if (batch.empty()) return;
    // Every contact counts and is traced; only the last is drawn. The
    // intake lists the contacts not logged.
    bool scored = false;
    for (std::size_t i = 0; i + 1 < batch.size(); ++i) {
        const ContactOutcome& o = batch[i];
        if (o.kind == Kind::Logged && o.scored) {
            PointsTotal = o.contestTotal;
            scored = true;
        }
        if (o.kind == Kind::Logged && !o.reworkOf.empty())
            trace("QSO light red: " + o.qso.callSign + " Re-work time fail");
        if (o.kind == Kind::AlreadyLogged)
            trace(o.qso.callSign + " " + o.timeText + " is already in the log: not written again");
        if (o.kind == Kind::NotLogged) trace(o.message);
        if (!o.calcLine.empty()) trace(o.calcLine);
    }
    if (scored) Edit4.set(std::to_string(PointsTotal));
    ShowOutcome(batch.back());
}

void TForm1::showContactFacts(const ContactOutcome& o) {
    using Kind = ContactOutcome::Kind;
    ContactFacts c;
    if (o.parsed) c.time = o.timeText.substr(11, 5);
    c.callSign = contest::Trim(o.qso.callSign);
    c.band = contest::Trim(o.qso.Freq.empty() ? o.qso.Band : SpokenBandName(o.qso.Freq));
    if (c.band.empty()) c.band = contest::Trim(o.qso.Band);
    c.mode = contest::Trim(o.qso.Mode);
    switch (o.kind) {
        case Kind::Logged:
            c.outcome =
                o.reworkOf.empty() ? ContactFacts::Outcome::Logged : ContactFacts::Outcome::Rework;
            c.earlierTime = o.reworkOf;
            c.entry = o.entry;
            if (RuleOf(ScoringBasis).score) c.points = o.qso.ContactPoints;
            c.reason = o.zeroReason;
            c.note = o.note;
            break;
        case Kind::AlreadyLogged:
            c.outcome = ContactFacts::Outcome::AlreadyLogged;
            c.entry = o.entry;
            if (RuleOf(ScoringBasis).score && !o.qso.Points.empty()) c.points = o.qso.ContactPoints;
            break;
        case Kind::NotLogged:
            c.outcome = ContactFacts::Outcome::NotLogged;
            c.reason = o.reason;
            break;
    }
    Status.lastContact = c;
    notice_.clear();
    ShowStatusLine();
}

void TForm1::Button19Click() {
    Memo3.clear();
    intake.ClearNotLogged();
}

void TForm1::Button4Click() {
    PointsTotal = 0;
    Edit4.set("");
    intake.SetAsideCalcLog();
}

void TForm1::Edit2Change() {
    const TScoringBasis basis =
        ScoringBasisFromName(Edit2.text(), RuleAtItem(RadioGroup1.itemIndex()).basis);
    // Selecting an item that was not yet selected is a click, which sets the
    // same basis; a name that fits no rule leaves the group as it is.
    if (basis != TScoringBasis::sbNone) RadioGroup1.select(ItemOf(basis));
    ScoringBasis = basis;
    contestChanged();
    // A real change of contest (not the name first shown at start-up, nor
    // the same name with blanks, nor no name) starts the points and the calculation log
    // afresh; the old log is kept under a dated name by the intake, which
    // writes it.
    const std::string name = contest::Trim(Edit2.text());
    if (!started_ || name.empty() || name == contest::Trim(contestShown_)) return;
    contestShown_ = Edit2.text();
    PointsTotal = 0;
    Edit4.set("");
    intake.SetAsideCalcLog();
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
    echoChanged();
}

void TForm1::RadioGroup1Click() {
    ScoringBasis = RuleAtItem(RadioGroup1.itemIndex()).basis;
    contestChanged();
}

void TForm1::Timer1Timer() {
    // The journal is looked after every second (four ticks), a hand-off
    // from the manager every two.
    ++journalTicks_;
    if (ContestOpen && journalTicks_ % 4 == 0) intake.Tick();
    if (settingsLoaded_ && journalTicks_ % 8 == 0) checkHandOff();
    intake.KeepStatus(BridgeStatusOf(Status, platform_.UtcNow()));  // for the manager's bridge line
    if (const std::uint64_t drops = udp_.DroppedDatagrams(); drops != drops_) {
        drops_ = drops;
        showWarnings();
    }
    // Without a window the warnings are printed, once per change.
    if (warnings_ != warningShown_) {
        warningShown_ = warnings_;
        if (!warningShown_.empty()) trace(warningShown_);
    }
    ShowUtcClock();
    Shape2.setColour(Colour::White);
    PollArchiver();
}

void TForm1::IdleClosed() {
    SetWriteEnabled(false);
    Shape1.setColour(Colour::White);
    if (Shape3.colour() == Colour::Green) Shape3.setColour(Colour::White);
}

std::string TForm1::HandOffText() const {
    return handOffTold_.empty() ? std::string()
                                : "The manager has handed over \"" + handOffTold_ +
                                      "\": restart the bridge to log into it";
}

void TForm1::ShowStatusLine() {
    Status.news = notice_.empty() ? HandOffText() : notice_;
    const StatusBlock block = BuildStatusBlock(Status);
    StatusLine.setCaption(block.listener.text);
    StatusLine.setTone(block.listener.tone);
    StatusContact.setCaption(block.contact.text);
    StatusContact.setTone(block.contact.tone);
    StatusWaiting.setCaption(block.waiting.text);
    StatusWaiting.setTone(block.waiting.tone);
}

std::string TForm1::StatusBlockText() const {
    return BuildStatusLine(Status).text;
}

std::string TForm1::ContestFolder() const {
    return contest::PathPart(Settings.DbFile.empty() ? Settings.DbPath : Settings.DbFile);
}

std::filesystem::path TForm1::ContestFile(std::string_view name) const {
    return contest::PathFromText(ContestFolder() + std::string(name));
}

}  // namespace tarvex
