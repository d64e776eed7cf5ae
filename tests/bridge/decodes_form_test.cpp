// The bridge spoken to as WSJT-X speaks: Status, Decode and Logged ADIF
// datagrams go into the window's model, and the HighlightCallsign datagrams
// it sends back through its UDP ports are checked byte for byte, with the
// heard list, the setting that turns highlighting off, rows that another
// program adds, and the clearing when the bridge closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_form.h"
#include "contest_fixture.h"
#include "date_time.h"
#include "fake_platform.h"
#include "fake_udp.h"
#include "ini_file.h"
#include "locator.h"
#include "system_env.h"
#include "temp_dir.h"
#include "text.h"
#include "wsjtx_datagram.h"

namespace tarvex {
namespace {

using contest::EncodeDate;
using contest::EncodeTime;
using testing_support::FakeUdp;
using testing_support::WsjtxDecodeDatagram;
using testing_support::WsjtxStatusDatagram;

const contest::TDateTime kNow = EncodeDate(2024, 4, 27) + EncodeTime(5, 30, 0);
const std::string kPeer = "::1";
constexpr std::uint16_t kPeerPort = 50123;

using testing_support::HexBytes;
using testing_support::WsjtxHighlight;
using namespace testing_support::highlight_colours;

// A contact on 2 m as WSJT-X logs it.
std::string Logged(const std::string& call, const std::string& grid) {
    return testing_support::WsjtxLoggedAdif(
        "<call:" + std::to_string(call.size()) + ">" + call + " <gridsquare:4>" + grid +
        " <mode:3>FT8 <qso_date:8>20240427 <time_on:6>052900 <time_off:6>052945 "
        "<freq:10>144.175000 <station_callsign:5>VK2XY <my_gridsquare:6>QF56OD");
}

class DecodesForm : public ::testing::Test {
protected:
    DecodesForm() {
        platform.utc = platform.local = kNow;
        form.setErrorSink([this](const std::string& e) { errors.push_back(e); });
        form.Trace = [this](const std::string& line) { traced.push_back(line); };
        testing_support::MakeContest(dir.path() / "Pellix.db3", "Spring VHF");
        form.Settings.DbPath = dir.str() + "Pellix.db3";
    }
    void Start(std::vector<std::string> switches = {}) {
        form.FormCreate(switches);
        form.FormActivate();
        errors.clear();
        udp.sent.clear();
    }
    // A datagram from WSJT-X on the IPv6 loopback, as the socket hands it on.
    void FromWsjtx(const std::string& bytes) { form.Receive(bytes, kPeerPort, kPeer); }
    void Status() { FromWsjtx(WsjtxStatusDatagram("WSJT-X", 144174000, "VK2XY", "QF56OD")); }
    void Decode(const std::string& text) { FromWsjtx(WsjtxDecodeDatagram("WSJT-X", text)); }
    // What was sent since the last look, each to WSJT-X's address and port.
    std::vector<std::string> Sent() {
        std::vector<std::string> bytes;
        for (const FakeUdp::Sent& s : udp.sent) {
            EXPECT_EQ(s.address, kPeer);
            EXPECT_EQ(s.port, kPeerPort);
            bytes.push_back(s.bytes);
        }
        udp.sent.clear();
        return bytes;
    }

    testing_support::TempDir dir;
    testing_support::CurrentDir cwd{dir.path()};
    testing_support::FakePlatform platform;
    FakeUdp udp;
    // Before the form: its closing at the end still traces into them.
    std::vector<std::string> errors, traced;
    TForm1 form{platform, udp};
};

TEST_F(DecodesForm, DecodesAreAnsweredByteForByteAndClearedWhenTheBridgeCloses) {
    Start();
    Status();
    EXPECT_TRUE(Sent().empty());

    Decode("CQ VK3AAA QF22");
    EXPECT_EQ(Sent(), (std::vector<std::string>{WsjtxHighlight("VK3AAA", kBlueBack, kBlack)}));
    Decode("CQ TEST VK4DDD QG62");
    EXPECT_EQ(Sent(), (std::vector<std::string>{WsjtxHighlight("VK3AAA", kStrongBlue, kWhite),
                                                WsjtxHighlight("VK4DDD", kBlueBack, kBlack)}));
    const std::string km3 = std::to_string(DistanceBearing("QF56OD", "QF22").km);
    ASSERT_EQ(form.MemoHeard.lines().size(), 3u);
    EXPECT_EQ(form.MemoHeard.lines()[0], "WSJT-X - 2 m");
    EXPECT_EQ(form.MemoHeard.lines()[1], "  VK3AAA     QF22   " + km3 + " km " + km3 + " pts new");
    EXPECT_TRUE(contest::StartsWith(form.MemoHeard.lines()[2], "  VK4DDD"));

    // The best is worked: a dupe at once; the other is then alone, no best.
    FromWsjtx(Logged("VK3AAA", "QF22"));
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(form.Edit13.text(), "VK3AAA");
    EXPECT_EQ(Sent(), (std::vector<std::string>{WsjtxHighlight("VK3AAA", kGreyBack, kGreyFore)}));
    ASSERT_EQ(form.MemoHeard.lines().size(), 3u);
    EXPECT_TRUE(contest::StartsWith(form.MemoHeard.lines()[1], "  VK4DDD"));
    EXPECT_NE(form.MemoHeard.lines()[2].find("0 pts dupe 05:29"), std::string::npos)
        << form.MemoHeard.lines()[2];
    // Heard again: nothing changes, nothing is sent.
    Decode("VK9XX VK3AAA RR73");
    EXPECT_TRUE(Sent().empty());

    // Decodes are neither journaled nor in the reception log: only the contact.
    EXPECT_EQ(contest::SplitLines(testing_support::ReadFile(dir.path() / "udp_log.txt")).size(),
              1u);

    form.FormClose();
    EXPECT_EQ(Sent(), (std::vector<std::string>{WsjtxHighlight("VK3AAA", kInvalid, kInvalid),
                                                WsjtxHighlight("VK4DDD", kInvalid, kInvalid)}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(DecodesForm, TurningHighlightingOffClearsKeepsTheListAndIsSaved) {
    Start();
    Status();
    Decode("CQ VK3AAA QF22");
    Sent();
    form.CheckBoxHighlight.setChecked(false);
    EXPECT_EQ(Sent(), (std::vector<std::string>{WsjtxHighlight("VK3AAA", kInvalid, kInvalid)}));
    Decode("CQ VK4DDD QG62");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(form.MemoHeard.lines().size(), 3u);  // the heading and both
    EXPECT_EQ(
        contest::IniFile(dir.path() / "Tarvex.ini").ReadString("General", "Highlight_WSJTX", ""),
        "0");
    form.FormClose();
    EXPECT_TRUE(Sent().empty());  // nothing was left to take back
}

TEST_F(DecodesForm, TheSavedSettingHoldsAtTheNextStart) {
    contest::IniFile(dir.path() / "Tarvex.ini").WriteStrings({{"General", "Highlight_WSJTX", "0"}});
    Start();
    EXPECT_FALSE(form.CheckBoxHighlight.checked());
    Status();
    Decode("CQ VK3AAA QF22");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(form.MemoHeard.lines().size(), 2u);
    form.CheckBoxHighlight.setChecked(true);
    EXPECT_EQ(Sent(), (std::vector<std::string>{WsjtxHighlight("VK3AAA", kBlueBack, kBlack)}));
}

TEST_F(DecodesForm, ARowAnotherProgramAddsMakesADupeAtTheNextTick) {
    Start();
    Status();
    Decode("CQ VK3AAA QF22");
    EXPECT_EQ(Sent(), (std::vector<std::string>{WsjtxHighlight("VK3AAA", kBlueBack, kBlack)}));
    // Another program writes the contact straight into the database.
    {
        LogStore other(platform);
        other.Open(dir.path() / "Pellix.db3");
        TStationState station;
        const std::string record =
            "<call:6>VK3AAA <gridsquare:4>QF22 <mode:3>FT8 <qso_date:8>20240427 "
            "<time_on:6>052000 <freq:10>144.175000 <station_callsign:5>VK2XY "
            "<my_gridsquare:6>QF56OD <eor>";
        const auto outcomes = other.Write({{ContactSource::Typed, record}},
                                          ContestContext{TScoringBasis::sbVHF, "VK2XY"}, station);
        ASSERT_EQ(outcomes.at(0).kind, ContactOutcome::Kind::Logged) << outcomes[0].reason;
    }
    Decode("CQ VK3AAA QF22");  // the cached history still stands
    EXPECT_TRUE(Sent().empty());
    form.intake.Tick();  // the log's count changed: read again
    EXPECT_EQ(Sent(), (std::vector<std::string>{WsjtxHighlight("VK3AAA", kGreyBack, kGreyFore)}));
}

TEST_F(DecodesForm, TheHeardSwitchPrintsEachChange) {
    Start({"/HEARD"});
    traced.clear();
    Status();
    Decode("CQ VK3AAA QF22");
    const std::string km3 = std::to_string(DistanceBearing("QF56OD", "QF22").km);
    EXPECT_EQ(traced, (std::vector<std::string>{"WSJT-X: VK3AAA points",
                                                "Heard on WSJT-X - 2 m: VK3AAA " + km3 + " new"}));
}

TEST_F(DecodesForm, WithoutTheSwitchNothingIsPrinted) {
    Start();
    traced.clear();
    Status();
    Decode("CQ VK3AAA QF22");
    EXPECT_TRUE(traced.empty()) << traced.front();
}

}  // namespace
}  // namespace tarvex
