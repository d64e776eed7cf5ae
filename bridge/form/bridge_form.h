// The bridge's window as a view model: every control under its window name,
// the run state, and the handlers from a received datagram to the logs.
// Works with: the parser, the band plan and the logs of this library, the
// platform seam and the UDP ports that the shell (bridge/app) provides.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base_form.h"
#include "contest_db.h"
#include "contest_rules.h"
#include "intake.h"
#include "log_recovery.h"
#include "log_store.h"
#include "network_link.h"
#include "platform.h"
#include "qso_record.h"
#include "settings.h"
#include "status_line.h"
#include "udp_ports.h"
#include "view_model.h"

namespace tarvex {

using contest::Box;
using contest::Button;
using contest::CheckBox;
using contest::Control;
using contest::FileDialog;
using contest::Label;
using contest::Light;
using contest::Memo;
using contest::RadioGroup;
using contest::Timer;

extern const char* const kSampleRecord;  // the record box's design-time text

// The "Database error" text: the file looked for, and how to get one.
std::string MissingDatabaseText(const std::string& dbFile);

// What the bridge says as it ends with contacts not yet in the database:
// those the journal keeps for the next start, and those lost with memory.
// Empty when none wait.
std::string ClosingText(const IntakeState& state);

class TForm1 : public contest::BaseForm {
public:
    TForm1(contest::Platform& platform, UdpPorts& udp);
    ~TForm1() override;

    // Window events.
    void FormCreate(const std::vector<std::string>& parameters);
    void FormActivate() override;
    void FormResize(int left, int top, int width, int height);
    void FormClose() override;
    // The user closes the window: true to close. With contacts that only
    // memory holds the user is asked first (once; a second close closes).
    bool FormCloseQuery();
    void Button1Click();  // Finalise data to ZIP
    void Button3Click();  // Exit
    void Button5Click();  // Open Folder

    // ---- Contacts ----
    //
    // Every contact takes the intake's road: received datagrams (from the
    // shell's receiver thread, through Receive), records typed into the
    // record box, and contacts recovered from WSJT-X's log. The window only
    // shows what the intake says became of each (ShowOutcome) and what
    // waits (ShowIntakeState); it never reads its own boxes back to decide.

    // A datagram as the socket gave it, with the port it came from. Any
    // thread: the intake journals it before anything else.
    void Receive(std::string bytes, std::uint16_t senderPort = 0, std::string senderAddress = {});
    // The same, under the window's name for it.
    void IdUDPServer1UDPRead(std::string_view bytes, std::uint16_t senderPort = 0);
    void BindListener();

    void ShowOutcome(const ContactOutcome& outcome);
    // A written batch: each counts and is traced, the last is drawn.
    void ShowOutcomes(const std::vector<ContactOutcome>& batch);
    void ShowIntakeState(const IntakeState& state);
    void ContestOpened(const LogStore::Opened& opened);

    // ---- The stations WSJT-X decodes ----
    // The intake judges them and sends the highlights; the window lists them
    // (MemoHeard, a heading for each instance and band, then one line a
    // station, best first) and turns highlighting on and off
    // (CheckBoxHighlight, saved).
    void ShowHeard(const std::vector<HeardRow>& rows);
    void CheckBoxHighlightClick();

    void Timer5Timer();  // tries again what waits: contacts, the database, the journal, the port
    std::size_t Waiting() const { return intakeState_.waiting; }
    // What stands in the way of logging, one line each, as the status line
    // shows it in red: contacts not yet in the database and why, a contest
    // database that cannot be used, receipts not on disk, datagrams lost.
    const std::string& Warnings() const { return warnings_; }

    // ---- Several computers (network_panel.cpp) ----
    // With [Network] settings the contest is shared with the station's other
    // computers through the link a shell makes (one built with libnats sets
    // MakeNetworkLink); their contacts take the intake's road, and the status
    // block tells how the network stands.
    network::MakeNetworkLink MakeNetworkLink;
    void StartNetwork();  // at start-up, once the settings are read
    void ShowNetworkState(const network::LinkState& state);
    void ShowRemoteContact(const ContactOutcome& outcome);

    Intake intake;  // the road of every contact
    // Runs a task on the window's thread soon; set by a shell whose intake
    // runs on threads of its own. Without it the intake's events run at once.
    std::function<void(std::function<void()>)> Post;
    // Starts the intake's threads: a shell calls it once Post is set.
    void StartIntakeThreads() { intake.StartThreads(); }

    // The history box for a callsign typed in the debug box (Extract Matches).
    void Button18Click();
    void Edit11Change();
    void Edit12Change();
    void Button8Click();   // Dec sqlSEQ
    void Button10Click();  // Adj Time

    // ---- Recovery of contacts from WSJT-X's own log ----
    // The panel shows the file, the range and what the file holds that the
    // log lacks; "Recover" writes those contacts through the intake.
    void Button20Click();  // Recover from WSJT-X log: opens the panel and lists
    void Button21Click();  // Browse...: asks for the file
    void Button22Click();  // List: reads the file again for the range
    void Button23Click();  // Recover: writes the contacts listed
    void Button24Click();  // Close the panel
    void OpenDialog1Choose(const std::string& file);
    // The "--recover" switch: the file and the range of the switches, the
    // contest's by default; the summary is told when it is done.
    void RecoverFromSwitches();

    // A record typed into the record box takes the intake's road.
    void Edit7Change();
    void Button4Click();   // Zero Pts
    void Button19Click();  // Clear the list of contacts not logged

    void Edit2Change();  // the contest name chooses the scoring basis
    void Edit3Change();
    void Edit10Change();
    void Edit35Change();
    void CheckBox4Click();
    void RadioGroup1Click();
    void Timer1Timer() override;

    // Where "udp_log.txt" and "calc_log.txt" go: the folder of the database
    // file in use, or the current folder before one is known.
    std::string ContestFolder() const;
    std::filesystem::path ContestFile(std::string_view name) const;

    bool WriteEnabled() const { return CheckBox5.checked(); }
    void SetWriteEnabled(bool on) { CheckBox5.setChecked(on); }
    bool EchoEnabled() const { return CheckBox4.checked(); }
    bool HasSwitch(std::string_view name) const;

    // The status line: the facts it tells (the listener, the last contact,
    // the contacts waiting) and the label that shows them until the next.
    StatusFacts Status;
    void ShowStatusLine();
    // The whole block as one text, a part a line (what the headless bridge
    // and the tests read).
    std::string StatusBlockText() const;

    // What the headless bridge prints: each calculation-log line and what
    // it does. Empty by default.
    std::function<void(const std::string&)> Trace;

    // ---- Run state ----
    TQsoRecord Qso;
    TStationState Station;
    TScoringBasis ScoringBasis = TScoringBasis::sbNone;
    long long PointsTotal = 0;
    bool ContestOpen = false;
    contest::Settings Settings;  // WorkDir, DbPath, DbFile, ContestName, CompanionFolder...
    std::vector<std::string> Parameters;  // the command line, without the program

    // ---- Controls ----
    Light Shape1{*this, "Shape1"};  // contact light
    Light Shape2{*this, "Shape2"};  // data light

    Box Edit1{*this, "Edit1"};          // station callsign
    Box Edit2{*this, "Edit2"};          // database folder or contest name
    Box Edit3{*this, "Edit3", "2333"};  // listening port
    Box Edit4{*this, "Edit4"};          // accumulated points
    Box Edit5{*this, "Edit5", "", false};
    Box Edit6{*this, "Edit6", "1643149302", false};
    Box Edit7{*this, "Edit7", kSampleRecord};  // record box
    Box Edit8{*this, "Edit8", "", false};
    Box Edit9{*this, "Edit9"};    // band
    Box Edit10{*this, "Edit10"};  // frequency, kHz
    Box Edit11{*this, "Edit11"};  // sequence marker
    Box Edit12{*this, "Edit12"};  // contact time
    Box Edit13{*this, "Edit13"};  // callsign
    Box Edit15{*this, "Edit15"};  // worked locator
    Box Edit16{*this, "Edit16"};  // mode
    Box Edit17{*this, "Edit17"};  // report sent
    Box Edit18{*this, "Edit18"};  // report received
    Box Edit19{*this, "Edit19"};  // serial sent
    Box Edit20{*this, "Edit20"};  // serial received
    Box Edit23{*this, "Edit23", "", false};
    Box Edit24{*this, "Edit24", "", false};  // band number
    Box Edit25{*this, "Edit25", "", false};
    Box Edit26{*this, "Edit26"};  // multiplier
    Box Edit27{*this, "Edit27"};  // points
    Box Edit29{*this, "Edit29"};  // own locator
    Box Edit30{*this, "Edit30", "", false};
    Box Edit34{*this, "Edit34"};  // distance/bearing
    Box Edit35{*this, "Edit35"};  // entries in log
    Box Edit37{*this, "Edit37", "", false};
    Box Edit40{*this, "Edit40"};  // recovery: WSJT-X's log file
    Box Edit41{*this, "Edit41"};  // recovery: from (UTC)
    Box Edit42{*this, "Edit42"};  // recovery: to (UTC)

    Label Label2{*this, "Label2", "Folder"};
    Label Label3{*this, "Label3", "Echos UDP on port 2334", false};
    Label Label4{*this, "Label4", "Listens UDP port 2333"};
    Label Label39{*this, "Label39", "..."};
    Label Label43{*this, "Label43", "to callsign", false};
    // The status block below the window's other controls, in three parts.
    Label StatusLine{*this, "StatusLine", ""};        // where it listens
    Label StatusContact{*this, "StatusContact", ""};  // the last contact's outcome
    Label StatusWaiting{*this, "StatusWaiting", ""};  // what waits or stands in the way

    Memo Memo1{*this, "Memo1", false};
    Memo Memo2{*this, "Memo2"};          // history box
    Memo Memo3{*this, "Memo3"};          // contacts not logged, newest first, with the reason
    Memo Memo4{*this, "Memo4"};          // recovery: what the file holds that the log lacks
    Memo MemoHeard{*this, "MemoHeard"};  // the stations WSJT-X decodes, best first

    CheckBox CheckBox2{*this, "CheckBox2", false};
    CheckBox CheckBox4{*this, "CheckBox4", false};           // UDP Echo
    CheckBox CheckBox5{*this, "CheckBox5", false};           // WritetoSQL
    CheckBox CheckBoxHighlight{*this, "CheckBoxHighlight"};  // Highlight in WSJT-X

    RadioGroup RadioGroup1{*this, "RadioGroup1", ScoringRuleLabels(), 0};

    Button Button1{*this, "Button1"};           // Finalise data to ZIP
    Button Button2{*this, "Button2", false};    // Create Contests table (no handler)
    Button Button3{*this, "Button3"};           // Exit
    Button Button4{*this, "Button4", false};    // Zero Pts
    Button Button5{*this, "Button5"};           // Open Folder
    Button Button8{*this, "Button8", false};    // Dec sqlSEQ
    Button Button10{*this, "Button10", false};  // Adj Time
    Button Button18{*this, "Button18", false};  // Extract Matches
    Button Button19{*this, "Button19"};         // Clear (the contacts not logged)
    Button Button20{*this, "Button20"};         // Recover from WSJT-X log
    Button Button21{*this, "Button21"};         // Browse...
    Button Button22{*this, "Button22"};         // List
    Button Button23{*this, "Button23"};         // Recover <n> contacts
    Button Button24{*this, "Button24"};         // Close
    // The recovery panel, over the lower part of the window while it is open.
    Control Panel1{*this, "Panel1", Control::Kind::Plain, false};
    FileDialog OpenDialog1{*this, "OpenDialog1"};

    // Present in the window, hidden, without a role.
    Control ComboBox1{*this, "ComboBox1", Control::Kind::Plain, false};
    Control DBGrid1{*this, "DBGrid1", Control::Kind::Plain, false};
    Control DBGrid2{*this, "DBGrid2", Control::Kind::Plain, false};
    Control Label9{*this, "Label9", Control::Kind::Plain, false};
    Control Label10{*this, "Label10", Control::Kind::Plain, false};
    Control Label12{*this, "Label12", Control::Kind::Plain, false};
    Control Label21{*this, "Label21", Control::Kind::Plain, false};
    Control Label24{*this, "Label24", Control::Kind::Plain, false};
    Control Label25{*this, "Label25", Control::Kind::Plain, false};

    Timer Timer4{*this, "Timer4", 0, false};
    Timer Timer5{*this, "Timer5", 1000, false};

private:
    void IdleClosed() override;
    void saveSettings();
    // Tells, once each, of a contest the manager handed over since.
    void checkHandOff();
    std::string HandOffText() const;  // empty without a hand-off
    void openContest();
    void contestChanged();  // the rule or the station call changed: the intake's context
    void showContactFacts(const ContactOutcome& o);
    void tryListening();
    void showWarnings();
    void echoChanged();  // the echo box or the port: where the intake echoes
    void strayDatagram(std::uint16_t port, const std::string& problem);
    void showRecoveryPlan();
    void recoverPlan(RecoveryPlan plan, std::function<void(const std::string&)> done);

    std::string contestDate_;             // the contest row's start date
    std::string contestShown_;            // the contest's name as the database gave it
    std::string handOffTold_;             // the contest handed over last told
    bool closeAsked_ = false;             // the user was asked about contacts in memory
    RecoveryPlan recoveryPlan_;           // listed in the panel, not yet recovered
    std::filesystem::path recoveryFile_;  // the file and range it was listed for
    RecoveryRange recoveryRange_;
    contest::TDateTime lastStrayReport_ = -1;  // UTC; -1: none yet
    bool settingsLoaded_ = false;
    bool started_ = true;         // false while the start-up sequence runs
    bool showing_ = false;        // the record box shows an outcome: no new contact
    bool recoverAtOpen_ = false;  // the "--recover" switch, once the contest is open
    IntakeState intakeState_;
    std::string notice_;          // the intake's last news, for the status line
    std::uint16_t heldPort_ = 0;  // the port listened on; 0 for none
    std::string listenProblem_;   // reported once; the status line shows it
    int retryTicks_ = 0;
    int journalTicks_ = 0;
    std::uint64_t drops_ = 0;
    std::string warnings_;                    // see Warnings()
    std::string warningShown_;                // the warnings last printed
    std::string heardShown_ = "Heard: none";  // the heard list last printed

    void trace(const std::string& text) const {
        if (Trace) Trace(text);
    }

    UdpPorts& udp_;
    std::unique_ptr<network::NetworkLink> network_;
    std::string networkContest_;  // the contest the link shares
    std::string networkShown_;    // the network's state last printed
};

}  // namespace tarvex
