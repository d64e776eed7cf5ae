#include "bridge_form.h"

#include <cstdio>
#include <filesystem>

#include "adif_parser.h"
#include "band_plan.h"
#include "contact_logs.h"
#include "db_slot.h"
#include "text.h"
#include "text_file.h"
#include "version.h"

namespace tarvex {

using contest::Colour;
using contest::StrToInt;

const char* const kSampleRecord =
    "<call:5>VK3AB <gridsquare:6>QF22LC <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
    "<qso_date:8>20240427 <time_on:6>010203 <qso_date_off:8>20240427 <time_off:6>010245 "
    "<band:3>20m <freq:9>14.075234 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD "
    "<tx_pwr:3>100 <eor>";

namespace {

std::uint16_t PortNumber(const std::string& text) {
    const int p = StrToInt(text);
    if (p < 1 || p > 65535)
        throw contest::ConversionError("'" + text + "' is not a valid UDP port number");
    return static_cast<std::uint16_t>(p);
}

}  // namespace

TForm1::TForm1(contest::Platform& platform, UdpPorts& udp) : platform_(platform), udp_(udp) {
    Edit7.onChange([this] { Edit7Change(); });
    Edit7.setCommitOnFinish(true);  // a typed record runs once, not per keystroke
    Edit3.onChange([this] { Edit3Change(); });
    Edit10.onChange([this] { Edit10Change(); });
    Edit35.onChange([this] { Edit35Change(); });
    CheckBox4.onClick([this] { CheckBox4Click(); });
    CheckBox5.setEnabled(false);
    RadioGroup1.onClick([this] { RadioGroup1Click(); });
    Timer1.onTimer([this] { Timer1Timer(); });
    Timer2.onTimer([this] { Timer2Timer(); });
    Timer3.onTimer([this] { Timer3Timer(); });
}

bool TForm1::HasSwitch(std::string_view name) const {
    const std::string upper = contest::UpperCase(name);
    for (const std::string& p : Parameters) {
        const std::string u = contest::UpperCase(p);
        if (contest::StartsWith(u, "/" + upper) || contest::StartsWith(u, "--" + upper)) return true;
    }
    return false;
}

void TForm1::FormCreate(const std::vector<std::string>& parameters) {
    Parameters = parameters;
    Label3.setVisible(HasSwitch("UDP_ECHO"));
}

void TForm1::FormActivate() {
    Edit7.set("");
    WorkDir = contest::WithTrailingSeparator(std::filesystem::current_path().string());
    Timer3.start();
    Label39.setCaption("Tarvex Version : " + contest::GetVersionText());

    DbFile = (DbPath.empty() ? WorkDir : contest::PathPart(DbPath)) + "Pellix.db3";
    if (!guard([this] { BindListener(); })) return;  // a bad port ends the start-up
    trace("Listening for WSJT-X on 127.0.0.1 and [::1] port " + Edit3.text());

    SetWriteEnabled(true);
    const bool debug = HasSwitch("DEBUG");
    for (Control* c : std::initializer_list<Control*>{&Button4, &Button18, &Label43, &Edit37, &CheckBox5})
        c->setVisible(debug);
    if (HasSwitch("UDP_ECHO")) CheckBox4.setChecked(true);
    RadioGroup1Click();

    Qso.WriteAllowed = true;
    IdleTicks = 0;
    PointsTotal = 0;
    DbSlotOpen = true;
}

void TForm1::BindListener() { udp_.BindListener(PortNumber(Edit3.text())); }

void TForm1::IdUDPServer1UDPRead(std::string_view bytes) {
    Qso.WriteAllowed = true;
    const std::string text = DecodeDatagram(bytes);
    Edit7.set(RecordBoxText(text));  // runs the pipeline; its errors are reported there
    Shape2.setColour(Colour::Green);
    try {
        contest::AppendLine(ContestFile("udp_log.txt"), text);
    } catch (const std::exception& e) {
        trace(e.what());  // the reception log is best effort: no message box for it
        return;
    }
    if (EchoEnabled()) {
        try {
            udp_.SendEcho(static_cast<std::uint16_t>(PortNumber(Edit3.text()) + 1), text);
        } catch (const std::exception& e) {
            trace(std::string("Echo not sent: ") + e.what());
        }
    }
}

void TForm1::Edit7Change() {
    IdleTicks = 0;
    Timer2.start();
    const std::string record = Edit7.text();
    if (record.empty()) return;

    ParseAdifRecord(record, Qso, Station, platform_.LocalNow());
    ShowContact();
    const std::string line = CalcLogLine(Qso);
    contest::AppendLine(ContestFile("calc_log.txt"), line);
    trace(line);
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
    Qso.Name = StrToInt(Qso.iBand) <= 30 ? "" : Qso.WLctr;
    Edit29.set(Qso.ALctr);
    Edit30.set(Qso.ALctr4);
    Edit34.set(Qso.Heading);
}

void TForm1::Edit3Change() {
    const std::uint16_t port = PortNumber(Edit3.text());
    udp_.BindListener(port);
    Label4.setCaption("Listens UDP port " + Edit3.text());
    if (HasSwitch("UDP_ECHO") || EchoEnabled()) {
        const std::uint16_t echoPort = static_cast<std::uint16_t>(port + 1);
        udp_.MoveSecondEndpoint(echoPort);
        Label3.setCaption("Echos UDP on port " + std::to_string(echoPort));
    }
}

void TForm1::Edit10Change() { Edit24.set(BandNumberOf(Edit10.text())); }

void TForm1::Edit35Change() { SetWriteEnabled(!Edit35.text().empty()); }

void TForm1::CheckBox4Click() { Label3.setVisible(EchoEnabled()); }

void TForm1::RadioGroup1Click() {
    static constexpr TScoringBasis kBases[] = {TScoringBasis::sbRD, TScoringBasis::sbVHF,
                                               TScoringBasis::sbJM, TScoringBasis::sbAnzacDay,
                                               TScoringBasis::sbNone};
    const int i = RadioGroup1.itemIndex();
    ScoringBasis = i >= 0 && i < 5 ? kBases[i] : TScoringBasis::sbNone;
}

void TForm1::Timer1Timer() {
    const contest::DateTimeParts utc = contest::DecodeDateTime(platform_.UtcNow());
    char text[40];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", utc.year, utc.month, utc.day,
                  utc.hour, utc.minute, utc.second);
    Edit38.set(text);
    Shape2.setColour(Colour::White);
}

void TForm1::Timer2Timer() {
    if (++IdleTicks < 5) return;
    Timer2.stop();
    SetWriteEnabled(false);
    IdleTicks = 0;
    Shape1.setColour(Colour::White);
}

void TForm1::Timer3Timer() {
    DbSlotOpen = contest::SlotIsOpen(contest::SlotOwner::Bridge, platform_.LocalNow());
}

std::filesystem::path TForm1::ContestFile(std::string_view name) const {
    return contest::PathPart(DbPath) + std::string(name);
}

}  // namespace tarvex
