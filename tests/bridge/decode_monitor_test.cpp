// The monitor spoken to as WSJT-X speaks: Status and Decode datagrams built
// byte by byte go in, HighlightCallsign datagrams come out and are checked
// byte for byte; the heard list, logged contacts, band changes, several
// instances, and every highlight taken back at the end.
#include "decode_monitor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "date_time.h"
#include "locator.h"
#include "wsjtx_datagram.h"

namespace tarvex {
namespace {

using B = TScoringBasis;
using contest::EncodeDate;
using contest::EncodeTime;
using contest::LogRow;
using contest::TDateTime;
using testing_support::WsjtxDecodeDatagram;
using testing_support::WsjtxMessageFrom;
using testing_support::WsjtxStatusDatagram;
using S = HighlightStyle;

const TDateTime kDay = EncodeDate(2024, 4, 27);
const TDateTime kNow = kDay + EncodeTime(5, 30, 0);
const TDateTime kSecond = EncodeTime(0, 0, 1);
const WsjtxPeer kPeer{"127.0.0.1", 50001};

using testing_support::HexBytes;
using testing_support::WsjtxHighlight;
using namespace testing_support::highlight_colours;

using Sent = std::vector<std::pair<std::string, S>>;
Sent Calls(const DecodeUpdate& u) {
    Sent calls;
    for (const HighlightSend& s : u.send) calls.emplace_back(s.call, s.style);
    return calls;
}

LogRow Row(const std::string& call, const char* iBand, TDateTime t) {
    LogRow row;
    row.callSign = row.homeSign = call;
    row.iBand = iBand;
    row.timeText = contest::FormatIsoDateTime(t);
    row.Points = "10";
    return row;
}

class DecodeMonitorTest : public testing::Test {
protected:
    void SetUp() override { Contest(B::sbVHF); }

    void Contest(B basis) {
        DecodeContest c;
        c.basis = basis;
        c.stationBox = "VK2XY";
        c.history = [this](std::string_view call) {
            ++lookups;
            const auto it = stored.find(std::string(call));
            return it == stored.end() ? std::vector<LogRow>{} : it->second;
        };
        monitor.SetContest(std::move(c), kNow);
    }

    DecodeUpdate Status(std::uint64_t dialHz, const std::string& id = "WSJT-X",
                        const WsjtxPeer& peer = kPeer) {
        return monitor.Take(WsjtxStatusDatagram(id, dialHz, "VK2XY", "QF56OD"), peer, kNow);
    }
    DecodeUpdate Decode(const std::string& text, const std::string& id = "WSJT-X",
                        const WsjtxPeer& peer = kPeer, TDateTime at = kNow) {
        return monitor.Take(WsjtxDecodeDatagram(id, text), peer, at);
    }

    DecodeMonitor monitor;
    std::map<std::string, std::vector<LogRow>> stored;
    int lookups = 0;
};

TEST_F(DecodeMonitorTest, ACycleOfDecodesOnTwoMetresUnderTheVhfRule) {
    stored["VK1ABC"] = {Row("VK1ABC", "144", kDay + EncodeTime(5, 0, 0))};
    EXPECT_TRUE(Status(144174000).send.empty());

    // One station worth points: coloured, nothing to be best against.
    DecodeUpdate u = Decode("CQ VK3AAA QF22");
    EXPECT_TRUE(u.listChanged);
    ASSERT_EQ(u.send.size(), 1u);
    EXPECT_EQ(u.send[0].to, kPeer);
    EXPECT_EQ(u.send[0].bytes, WsjtxHighlight("VK3AAA", kBlueBack, kBlack));

    // A nearer one: the farther becomes the best.
    u = Decode("CQ VK4DDD QG62");
    ASSERT_EQ(Calls(u), (Sent{{"VK3AAA", S::Best}, {"VK4DDD", S::Points}}));
    EXPECT_EQ(u.send[0].bytes, WsjtxHighlight("VK3AAA", kStrongBlue, kWhite));
    EXPECT_EQ(u.send[1].bytes, WsjtxHighlight("VK4DDD", kBlueBack, kBlack));

    // Worked half an hour ago: grey.
    u = Decode("VK9XX VK1ABC QF44");
    ASSERT_EQ(Calls(u), (Sent{{"VK1ABC", S::Dupe}}));
    EXPECT_EQ(u.send[0].bytes, WsjtxHighlight("VK1ABC", kGreyBack, kGreyFore));

    // Heard again unchanged: nothing to send.
    EXPECT_TRUE(Decode("VK9XX VK1ABC RR73").send.empty());
    // Our own call, a station without locator, a decode of low confidence.
    EXPECT_TRUE(Decode("CQ VK2XY QF56").send.empty());
    EXPECT_TRUE(Decode("VK2XY VK5ZZZ -12").send.empty());
    EXPECT_TRUE(monitor.Take(WsjtxDecodeDatagram("WSJT-X", "CQ VK7QQ QE38", true), kPeer, kNow)
                    .send.empty());

    const std::vector<HeardRow> rows = monitor.Rows();
    ASSERT_EQ(rows.size(), 4u);
    const std::string km3 = std::to_string(DistanceBearing("QF56OD", "QF22").km);
    const std::string km4 = std::to_string(DistanceBearing("QF56OD", "QG62").km);
    EXPECT_EQ(rows[0], (HeardRow{"VK3AAA", "QF22", km3, km3, "new", "2 m", "WSJT-X", "WSJT-X - 2 m",
                                 S::Best, rows[0].judgement, kNow}));
    EXPECT_EQ(rows[1].call, "VK4DDD");
    EXPECT_EQ(rows[1].points, km4);
    EXPECT_EQ(rows[2].call, "VK5ZZZ");
    EXPECT_EQ(rows[2].points, "?");
    EXPECT_EQ(rows[2].style, S::None);
    EXPECT_EQ(rows[3].call, "VK1ABC");
    EXPECT_EQ(rows[3].status, "dupe 05:00");
    EXPECT_EQ(rows[3].points, "0");
    EXPECT_EQ(rows[3].style, S::Dupe);

    // The best is logged: grey at once; the other is then alone, no best.
    stored["VK3AAA"] = {Row("VK3AAA", "144", kNow)};
    u = monitor.ContactLogged("vk3aaa", kNow + kSecond);
    EXPECT_TRUE(u.listChanged);
    ASSERT_EQ(Calls(u), (Sent{{"VK3AAA", S::Dupe}}));
    EXPECT_EQ(u.send[0].bytes, WsjtxHighlight("VK3AAA", kGreyBack, kGreyFore));
    EXPECT_EQ(monitor.HighlightsSet(), 3u);

    // Off to 6 m: the stations of 2 m are not there; their highlights go.
    u = Status(50313000);
    EXPECT_TRUE(u.listChanged);
    ASSERT_EQ(Calls(u), (Sent{{"VK1ABC", S::None}, {"VK3AAA", S::None}, {"VK4DDD", S::None}}));
    EXPECT_EQ(u.send[1].bytes, WsjtxHighlight("VK3AAA", kInvalid, kInvalid));
    EXPECT_TRUE(monitor.Rows().empty());

    // The VHF rule counts a contact on any band: still a dupe on 6 m.
    EXPECT_EQ(Calls(Decode("CQ VK1ABC QF44")), (Sent{{"VK1ABC", S::Dupe}}));
    EXPECT_EQ(monitor.Rows().at(0).band, "6 m");

    // The bridge closes: every highlight it set is taken back.
    u = monitor.ClearAll();
    ASSERT_EQ(Calls(u), (Sent{{"VK1ABC", S::None}}));
    EXPECT_EQ(u.send[0].bytes, WsjtxHighlight("VK1ABC", kInvalid, kInvalid));
    EXPECT_EQ(monitor.HighlightsSet(), 0u);
}

TEST_F(DecodeMonitorTest, SameBandRuleClearsADupeOnAnotherBand) {
    Contest(B::sbRD);
    stored["VK3AAA"] = {Row("VK3AAA", "144", kDay + EncodeTime(4, 30, 0))};
    Status(144174000);
    EXPECT_EQ(Calls(Decode("CQ VK3AAA QF22")), (Sent{{"VK3AAA", S::Dupe}}));
    Status(50313000);
    // RD on 6 m: workable again, 1 point (a 4-character locator earns no bonus).
    EXPECT_EQ(Calls(Decode("CQ VK3AAA QF22")), (Sent{{"VK3AAA", S::Points}}));
}

TEST_F(DecodeMonitorTest, TwoInstancesEachWithItsBandAndAddress) {
    Contest(B::sbRD);
    stored["VK3AAA"] = {Row("VK3AAA", "144", kDay + EncodeTime(4, 30, 0))};
    const WsjtxPeer twoMetres{"127.0.0.1", 50001}, sixMetres{"::1", 50002};
    Status(144174000, "WSJT-X - 2m", twoMetres);
    monitor.Take(WsjtxStatusDatagram("WSJT-X - 6m", 50313000, "VK2XY", "QF56OD", "FT8", 3),
                 sixMetres, kNow);

    DecodeUpdate u = Decode("CQ VK3AAA QF22", "WSJT-X - 2m", twoMetres);
    ASSERT_EQ(u.send.size(), 1u);
    EXPECT_EQ(u.send[0].to, twoMetres);
    EXPECT_EQ(u.send[0].style, S::Dupe);
    u = monitor.Take(WsjtxDecodeDatagram("WSJT-X - 6m", "CQ VK3AAA QF22", false, false, true, 3),
                     sixMetres, kNow);
    ASSERT_EQ(u.send.size(), 1u);
    EXPECT_EQ(u.send[0].to, sixMetres);
    EXPECT_EQ(u.send[0].style, S::Points);
    // Addressed to that instance, in the schema it spoke.
    EXPECT_EQ(u.send[0].bytes, HexBytes("adbccbda 00000003 0000000d 0000000b") + "WSJT-X - 6m" +
                                   HexBytes("00000006") + "VK3AAA" + HexBytes(kBlueBack) +
                                   HexBytes(kBlack) + HexBytes("00"));
    EXPECT_EQ(monitor.Rows().size(), 2u);

    // A band change on one instance leaves the other alone.
    u = Status(7074000, "WSJT-X - 2m", twoMetres);
    ASSERT_EQ(Calls(u), (Sent{{"VK3AAA", S::None}}));
    EXPECT_EQ(u.send[0].to, twoMetres);
    EXPECT_EQ(monitor.HighlightsSet(), 1u);

    // An instance that closes forgets its highlights with its window.
    u = monitor.Take(WsjtxMessageFrom("WSJT-X - 6m", 6, "", 3), sixMetres, kNow);
    EXPECT_TRUE(u.listChanged);
    EXPECT_TRUE(u.send.empty());
    EXPECT_EQ(monitor.HighlightsSet(), 0u);
    EXPECT_TRUE(monitor.ClearAll().send.empty());
}

TEST_F(DecodeMonitorTest, StationsNotHeardForTwoMinutesLeaveTheListAndTheirColours) {
    Status(144174000);
    Decode("CQ VK3AAA QF22");
    Decode("CQ VK4DDD QG62", "WSJT-X", kPeer, kNow + 60 * kSecond);
    EXPECT_TRUE(monitor.Tick(kNow + 119 * kSecond).send.empty());
    // VK3AAA has gone, and its colour with it; VK4DDD keeps its own.
    DecodeUpdate u = monitor.Tick(kNow + 121 * kSecond);
    EXPECT_TRUE(u.listChanged);
    EXPECT_EQ(Calls(u), (Sent{{"VK3AAA", S::None}}));
    ASSERT_EQ(monitor.Rows().size(), 1u);
    EXPECT_EQ(monitor.Rows()[0].call, "VK4DDD");
}

TEST_F(DecodeMonitorTest, TurningHighlightingOffClearsAndSendsNothingMore) {
    Status(144174000);
    Decode("CQ VK3AAA QF22");
    Decode("CQ VK4DDD QG62");
    DecodeUpdate u = monitor.SetHighlighting(false);
    EXPECT_EQ(Calls(u), (Sent{{"VK3AAA", S::None}, {"VK4DDD", S::None}}));
    EXPECT_EQ(u.send[1].bytes, WsjtxHighlight("VK4DDD", kInvalid, kInvalid));
    EXPECT_TRUE(Decode("CQ VK1ABC QF44").send.empty());
    EXPECT_EQ(monitor.Rows().size(), 3u);  // the list goes on
    EXPECT_TRUE(monitor.SetHighlighting(false).send.empty());
    u = monitor.SetHighlighting(true);
    EXPECT_EQ(Calls(u), (Sent{{"VK1ABC", S::Points}, {"VK3AAA", S::Best}, {"VK4DDD", S::Points}}));
}

TEST_F(DecodeMonitorTest, AContestChangeClearsThenJudgesByTheNewRule) {
    Status(7074000);
    EXPECT_TRUE(Decode("CQ VK3AAA QF22").send.empty());  // VHF rule: nothing on 40 m
    EXPECT_EQ(monitor.Rows().at(0).points, "");
    Contest(B::sbAnzacDay);
    EXPECT_EQ(monitor.Rows().at(0).points, "5");
    Decode("CQ VK3AAA QF22");
    EXPECT_EQ(monitor.HighlightsSet(), 1u);
    stored["VK3AAA"] = {Row("VK3AAA", "7", kNow)};
    DecodeContest rd;
    rd.basis = B::sbRD;
    rd.stationBox = "VK2XY";
    rd.history = [this](std::string_view call) { return stored[std::string(call)]; };
    const DecodeUpdate u = monitor.SetContest(std::move(rd), kNow);
    EXPECT_TRUE(u.listChanged);
    // What the old contest set is cleared before the new one sets its own.
    EXPECT_EQ(Calls(u), (Sent{{"VK3AAA", S::None}, {"VK3AAA", S::Dupe}}));
}

TEST_F(DecodeMonitorTest, ADecodeWithoutAStatusMakesNoInstanceAndKeepsNothing) {
    // Any program may send Decodes under ids by the thousand: none is kept.
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(Decode("CQ VK3AAA QF22", "WSJT-X - " + std::to_string(i)).listChanged);
    EXPECT_EQ(monitor.Instances(), 0u);
    EXPECT_EQ(monitor.LocatorsKept(), 0u);
    // An id longer than WSJT-X's own is refused, Status or not.
    const std::string longId = "WSJT-X - " + std::string(DecodeMonitor::kMaxIdLength, 'R');
    Status(144174000, longId);
    EXPECT_EQ(monitor.Instances(), 0u);
    Status(144174000);
    EXPECT_TRUE(Decode("VK2XY VK3AAA R-12").send.empty());  // no locator heard: points unknown
    EXPECT_EQ(monitor.Rows().at(0).points, "?");
    EXPECT_EQ(Calls(Decode("CQ VK3AAA QF22")), (Sent{{"VK3AAA", S::Points}}));
    EXPECT_EQ(monitor.Rows().at(0).grid, "QF22");
}

TEST_F(DecodeMonitorTest, TheLocatorsGoWithTheHeardListsAndTheListsHaveASize) {
    const WsjtxPeer other{"127.0.0.1", 50002};
    Status(144174000);
    Status(50313000, "WSJT-X - 6m", other);
    Decode("CQ VK3AAA QF22");
    Decode("CQ VK3AAA QF22", "WSJT-X - 6m", other);
    Decode("CQ VK4DDD QG62", "WSJT-X", kPeer, kNow + 90 * kSecond);
    EXPECT_EQ(monitor.LocatorsKept(), 2u);
    // VK3AAA leaves the 2 m list, but 6 m still hears it: its locator stays.
    monitor.Take(WsjtxDecodeDatagram("WSJT-X - 6m", "VK2XY VK3AAA R-12"), other,
                 kNow + 100 * kSecond);
    monitor.Tick(kNow + 121 * kSecond);
    EXPECT_EQ(monitor.LocatorsKept(), 2u);
    monitor.Tick(kNow + 215 * kSecond);
    EXPECT_EQ(monitor.LocatorsKept(), 1u);  // VK4DDD's has gone too
    monitor.Tick(kNow + 300 * kSecond);
    EXPECT_EQ(monitor.LocatorsKept(), 0u);
    EXPECT_TRUE(monitor.Rows().empty());

    // A flood of distinct calls: the least recently heard go, with their
    // colours and locators.
    const TDateTime later = kNow + 301 * kSecond;
    Status(144174000);
    std::size_t cleared = 0;
    for (std::size_t i = 0; i < DecodeMonitor::kMaxHeard + 50; ++i) {
        const std::string call = "VK3" + std::string(1, static_cast<char>('A' + i % 26)) +
                                 static_cast<char>('A' + i / 26 % 26) +
                                 static_cast<char>('A' + i / 676 % 26);
        for (const HighlightSend& s : Decode("CQ " + call + " QF22", "WSJT-X", kPeer, later).send)
            if (s.style == S::None) ++cleared;
    }
    EXPECT_EQ(monitor.Rows().size(), DecodeMonitor::kMaxHeard);
    EXPECT_EQ(monitor.HighlightsSet(), DecodeMonitor::kMaxHeard);
    EXPECT_EQ(monitor.LocatorsKept(), DecodeMonitor::kMaxHeard);
    EXPECT_EQ(cleared, 50u);
}

// The life of an instance: what the bridge sends as it is first seen, falls
// silent, starts again and closes.
TEST_F(DecodeMonitorTest, AnInstanceSeenAnewGetsItsColoursAgain) {
    struct Case {
        const char* what;
        std::function<DecodeUpdate(DecodeMonitor&)> after;  // once VK3AAA is coloured
        Sent sent;
        std::size_t instances;
    };
    const std::vector<Case> cases = {
        {"a Status 20 s later changes nothing",
         [](DecodeMonitor& m) {
             return m.Take(WsjtxStatusDatagram("WSJT-X", 144174000, "VK2XY", "QF56OD"), kPeer,
                           kNow + 20 * kSecond);
         },
         {},
         1},
        {"WSJT-X 2.6.1's first Status with dial 0 keeps the band and the list",
         [](DecodeMonitor& m) {
             return m.Take(WsjtxStatusDatagram("WSJT-X", 0, "VK2XY", "QF56OD"),
                           {"127.0.0.1", 50999}, kNow + 20 * kSecond);
         },
         {{"VK3AAA", S::Points}},
         1},
        {"a restart from another port with its real dial: coloured again at once",
         [](DecodeMonitor& m) {
             return m.Take(WsjtxStatusDatagram("WSJT-X", 144174000, "VK2XY", "QF56OD"),
                           {"127.0.0.1", 50999}, kNow + 20 * kSecond);
         },
         {{"VK3AAA", S::Points}},
         1},
        {"a Status after a minute's silence",
         [](DecodeMonitor& m) {
             return m.Take(WsjtxStatusDatagram("WSJT-X", 144174000, "VK2XY", "QF56OD"), kPeer,
                           kNow + 60 * kSecond);
         },
         {{"VK3AAA", S::Points}},
         1},
        {"another schema",
         [](DecodeMonitor& m) {
             return m.Take(WsjtxStatusDatagram("WSJT-X", 144174000, "VK2XY", "QF56OD", "FT8", 3),
                           kPeer, kNow + 20 * kSecond);
         },
         {{"VK3AAA", S::Points}},
         1},
        {"a heartbeat of another version",
         [](DecodeMonitor& m) {
             m.Take(testing_support::WsjtxMessageFrom("WSJT-X", 0,
                                                      testing_support::WsjtxNumber(3) +
                                                          testing_support::WsjtxBytes("2.6.1") +
                                                          testing_support::WsjtxBytes("a")),
                    kPeer, kNow + 5 * kSecond);
             return m.Take(
                 testing_support::WsjtxMessageFrom("WSJT-X", 0,
                                                   testing_support::WsjtxNumber(3) +
                                                       testing_support::WsjtxBytes("2.7.0") +
                                                       testing_support::WsjtxBytes("b")),
                 kPeer, kNow + 20 * kSecond);
         },
         {{"VK3AAA", S::Points}},
         1},
        {"silent for five minutes: dropped, nothing sent to it",
         [](DecodeMonitor& m) { return m.Tick(kNow + 301 * kSecond); },
         {},
         0},
        {"a Close: dropped, nothing sent to it",
         [](DecodeMonitor& m) {
             return m.Take(WsjtxMessageFrom("WSJT-X", 6, ""), kPeer, kNow + kSecond);
         },
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        monitor = DecodeMonitor();
        Contest(B::sbVHF);
        Status(144174000);
        ASSERT_EQ(Calls(Decode("CQ VK3AAA QF22")), (Sent{{"VK3AAA", S::Points}}));
        const DecodeUpdate u = c.after(monitor);
        EXPECT_EQ(Calls(u), c.sent);
        EXPECT_EQ(monitor.Instances(), c.instances);
        EXPECT_EQ(monitor.HighlightsSet(), c.instances);
        EXPECT_EQ(monitor.Rows().size(), c.instances);
    }
}

TEST_F(DecodeMonitorTest, TheListGroupsByInstanceAndBandEachBestFirst) {
    const WsjtxPeer ic9700{"127.0.0.1", 50002}, ic7300{"127.0.0.1", 50003};
    Status(432174000, "WSJT-X - IC9700", ic9700);
    Status(50313000, "WSJT-X - IC7300", ic7300);
    Decode("CQ VK3AAA QF22", "WSJT-X - IC9700", ic9700);
    Decode("CQ VK4DDD QG62", "WSJT-X - IC7300", ic7300);
    Decode("CQ VK3AAA QF22", "WSJT-X - IC7300", ic7300);
    Decode("CQ VK4DDD QG62", "WSJT-X - IC9700", ic9700);
    std::vector<std::string> groups;
    const std::vector<HeardRow> rows = monitor.Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i == 0 || rows[i].group != rows[i - 1].group) {
            groups.push_back(rows[i].group);
            continue;
        }
        EXPECT_GE(std::stoi(rows[i - 1].points), std::stoi(rows[i].points)) << rows[i].call;
    }
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(groups, (std::vector<std::string>{"IC7300 - 6 m", "IC9700 - 70 cm"}));
}

TEST_F(DecodeMonitorTest, WhatWsjtxSendsAroundTheDecodes) {
    // An older Status that ends after the Tx offset: the own call comes
    // from the station box then.
    monitor.Take(WsjtxStatusDatagram("WSJT-X", 144174000, "", "", "FT8", 2, 10), kPeer, kNow);
    EXPECT_TRUE(Decode("CQ VK2XY QF56").send.empty());
    EXPECT_TRUE(Decode("VK3AAA VK2XY/P R-12").send.empty());
    // Without our own locator the points hang on it.
    EXPECT_TRUE(Decode("CQ VK3AAA QF22").send.empty());
    EXPECT_EQ(monitor.Rows().at(0).points, "?");
    // A line sent again on request, or decoded from a recording, counts.
    EXPECT_TRUE(
        monitor
            .Take(WsjtxDecodeDatagram("WSJT-X", "CQ VK4DDD QG62", false, true, false), kPeer, kNow)
            .listChanged);
    // Other messages, a cut Decode and bytes of no message change nothing.
    const std::string decode = WsjtxDecodeDatagram("WSJT-X", "CQ VK5ZZZ PF95");
    for (const std::string& bytes :
         {WsjtxMessageFrom("WSJT-X", 0, ""), WsjtxMessageFrom("WSJT-X", 5, ""),
          decode.substr(0, decode.size() - 8), std::string("hello")})
        EXPECT_FALSE(monitor.Take(bytes, kPeer, kNow).listChanged);
    EXPECT_EQ(monitor.Rows().size(), 2u);
}

TEST_F(DecodeMonitorTest, OneHistoryLookupPerDecodeOfAStation) {
    Status(144174000);
    lookups = 0;
    Decode("CQ VK3AAA QF22");
    Decode("VK2XY VK3AAA R-12");
    Decode("TNX BOB 73 GL");
    EXPECT_EQ(lookups, 2);
}

TEST_F(DecodeMonitorTest, AStoredTimeThatCannotBeReadIsReportedAndTheStationStaysListed) {
    stored["VK3AAA"] = {Row("VK3AAA", "144", kNow)};
    stored["VK3AAA"][0].timeText = "yesterday";
    Status(144174000);
    const DecodeUpdate u = Decode("CQ VK3AAA QF22");
    EXPECT_NE(u.problem.find("yesterday"), std::string::npos) << u.problem;
    EXPECT_TRUE(u.send.empty());
    ASSERT_EQ(monitor.Rows().size(), 1u);
    EXPECT_EQ(monitor.Rows()[0].status, "");
}

}  // namespace
}  // namespace tarvex
