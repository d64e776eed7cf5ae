// Judging a heard station: a dupe inside each rule's re-work period and
// not outside it, on this band or (under the VHF rule) any band; the points
// it would score, "?" while they hang on a locator not yet heard; and the
// same points a logged contact with it would get.
#include "station_judge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "adif_parser.h"
#include "contest_rules.h"
#include "date_time.h"
#include "locator.h"

namespace tarvex {
namespace {

using B = TScoringBasis;
using contest::EncodeDate;
using contest::EncodeTime;
using contest::LogRow;
using contest::TDateTime;

const TDateTime kDay = EncodeDate(2024, 4, 27);
const TDateTime kNow = kDay + EncodeTime(5, 30, 0);

constexpr std::uint64_t k2m = 144174000, k6m = 50313000, k20m = 14074000, k40m = 7074000;

LogRow Row(const char* iBand, TDateTime t) {
    LogRow row;
    row.callSign = row.homeSign = "VK3AAA";
    row.iBand = iBand;
    row.timeText = contest::FormatIsoDateTime(t);
    row.Points = "5";
    return row;
}

TDateTime At(int hour, int minute, int dayOffset = 0) {
    return kDay + dayOffset + EncodeTime(hour, minute, 0);
}

JudgeContext Context(B basis) {
    JudgeContext c;
    c.basis = basis;
    c.stationBox = "VK2XY";
    c.myCall = "VK2XY";
    c.myGrid = "QF56OD";
    c.mode = "FT8";
    return c;
}

TEST(JudgeStation, DupeInsideTheRuleOfEachContestAndNotOutside) {
    struct Case {
        const char* what;
        B basis;
        std::uint64_t dialHz;
        std::vector<LogRow> history;
        bool scored, dupe;
        const char* dupeOf;
    } cases[] = {
        // RD: the same band in the same 3-hour period (04:00 to 07:00).
        {"RD same band, same period", B::sbRD, k2m, {Row("144", At(4, 10))}, true, true, "04:10"},
        {"RD same band, period before", B::sbRD, k2m, {Row("144", At(3, 50))}, true, false, ""},
        {"RD other band, same period", B::sbRD, k2m, {Row("50", At(4, 10))}, true, false, ""},
        {"RD on HF too", B::sbRD, k20m, {Row("14", At(5, 0))}, true, true, "05:00"},
        // VHF: any band less than 2 hours ago.
        {"VHF cross-band inside 2 h", B::sbVHF, k2m, {Row("50", At(4, 0))}, true, true, "04:00"},
        {"VHF same band 1 h 59 ago", B::sbVHF, k2m, {Row("144", At(3, 31))}, true, true, "03:31"},
        {"VHF same band 2 h 01 ago", B::sbVHF, k2m, {Row("144", At(3, 29))}, true, false, ""},
        {"VHF below 50 MHz scores nothing",
         B::sbVHF,
         k20m,
         {Row("14", At(5, 20))},
         false,
         false,
         ""},
        // JM: the same band in the same 2-hour period (05:00 to 07:00).
        {"JM same band, same period", B::sbJM, k2m, {Row("144", At(5, 10))}, true, true, "05:10"},
        {"JM same band, period before", B::sbJM, k2m, {Row("144", At(4, 50))}, true, false, ""},
        // Anzac Day: the same band less than 24 hours ago.
        {"Anzac same band 23.5 h ago",
         B::sbAnzacDay,
         k40m,
         {Row("7", At(6, 0, -1))},
         true,
         true,
         "06:00"},
        {"Anzac same band 24.5 h ago",
         B::sbAnzacDay,
         k40m,
         {Row("7", At(5, 0, -1))},
         true,
         false,
         ""},
        {"Anzac other band", B::sbAnzacDay, k40m, {Row("14", At(5, 0))}, true, false, ""},
        // No rule: nothing is judged.
        {"no rule", B::sbNone, k2m, {Row("144", At(5, 20))}, false, false, ""},
        // The first failing row counts, wherever it stands.
        {"RD second row fails",
         B::sbRD,
         k2m,
         {Row("144", At(2, 0)), Row("144", At(5, 1))},
         true,
         true,
         "05:01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Judgement j =
            JudgeStation("VK3AAA", "QF22", DialBandOf(c.dialHz), Context(c.basis), c.history, kNow);
        EXPECT_EQ(j.scored, c.scored);
        EXPECT_EQ(j.dupe, c.dupe);
        EXPECT_EQ(j.dupeOf, c.dupeOf);
        EXPECT_FALSE(j.newToLog);
        if (c.dupe) {
            EXPECT_EQ(j.points, 0);
        }
    }
}

TEST(JudgeStation, ABandChangeChangesTheDupe) {
    const std::vector<LogRow> worked{Row("144", At(5, 0))};
    // Same band only: a dupe on 2 m, workable on 6 m.
    EXPECT_TRUE(
        JudgeStation("VK3AAA", "QF22", DialBandOf(k2m), Context(B::sbRD), worked, kNow).dupe);
    EXPECT_FALSE(
        JudgeStation("VK3AAA", "QF22", DialBandOf(k6m), Context(B::sbRD), worked, kNow).dupe);
    // Any band: a dupe on 6 m as well.
    EXPECT_TRUE(
        JudgeStation("VK3AAA", "QF22", DialBandOf(k6m), Context(B::sbVHF), worked, kNow).dupe);
}

TEST(JudgeStation, PointsFromTheLocatorOrUnknownUntilHeard) {
    const long long km = DistanceBearing("QF56OD", "QF22").km;
    struct Case {
        const char* what;
        B basis;
        std::uint64_t dialHz;
        const char* grid;
        std::optional<int> points;
        std::optional<long long> km;
    } cases[] = {
        {"VHF 2 m: the distance", B::sbVHF, k2m, "QF22", static_cast<int>(km), km},
        {"VHF 2 m without locator", B::sbVHF, k2m, "", std::nullopt, std::nullopt},
        {"VHF 6 m: 1.7 per km below 700", B::sbVHF, k6m, "QF44",
         static_cast<int>(std::nearbyint(DistanceBearing("QF56OD", "QF44").km * 1.7)),
         DistanceBearing("QF56OD", "QF44").km},
        {"RD 2 m without locator", B::sbRD, k2m, "", std::nullopt, std::nullopt},
        {"RD on 20 m: no distance in it", B::sbRD, k20m, "", 1, std::nullopt},
        {"Anzac 40 m: by band alone", B::sbAnzacDay, k40m, "", 5, std::nullopt},
        {"Anzac 40 m with locator", B::sbAnzacDay, k40m, "QF22", 5, km},
        {"JM 20 m: by mode alone", B::sbJM, k20m, "", 1, std::nullopt},
        {"JM 2 m without locator", B::sbJM, k2m, "", std::nullopt, std::nullopt},
        {"no rule", B::sbNone, k2m, "QF22", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Judgement j =
            JudgeStation("VK3AAA", c.grid, DialBandOf(c.dialHz), Context(c.basis), {}, kNow);
        EXPECT_EQ(j.points, c.points);
        EXPECT_FALSE(j.dupe);
        EXPECT_TRUE(j.newToLog);
        if (c.basis != B::sbNone) {
            EXPECT_EQ(j.km, c.km);
        }
    }
}

// The points judged before the call are those the logged contact gets: the
// ADIF record WSJT-X would send, parsed and scored as the bridge does.
TEST(JudgeStation, SamePointsAsTheLoggedContact) {
    const auto field = [](const std::string& name, const std::string& value) {
        return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
    };
    struct Case {
        B basis;
        const char* call;
        const char* grid;
        const char* freqMhz;
        std::uint64_t dialHz;
        const char* stationBox;
    } cases[] = {
        {B::sbVHF, "VK3AAA", "QF22", "144.175500", k2m, "VK2XY"},
        {B::sbVHF, "VK4DDD", "QG62", "50.314500", k6m, "VK2XY"},
        {B::sbVHF, "VK6ABC", "OF78", "432.175000", 432174000, "VK2XY"},
        {B::sbRD, "VK3AAA", "QF22LC", "144.175500", k2m, "VK2XY"},
        {B::sbRD, "VK3AAA/P", "QF22", "50.314500", k6m, "VK2XY/P"},
        {B::sbRD, "ZL1ABC", "RF72", "14.075500", k20m, "VK2XY"},
        {B::sbJM, "VK4DDD/P", "QG62", "144.175500", k2m, "VK2XY"},
        {B::sbJM, "VK3AAA", "QF22", "50.314500", k6m, "VK2XY/P"},
        {B::sbAnzacDay, "VK3AAA", "QF22", "7.075500", k40m, "VK2XY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(RuleOf(c.basis).label) + " " + c.call + " " + c.freqMhz);
        const std::string record =
            field("call", c.call) + field("gridsquare", c.grid) + field("mode", "FT8") +
            field("qso_date", "20240427") + field("time_on", "053000") + field("freq", c.freqMhz) +
            field("station_callsign", "VK2XY") + field("my_gridsquare", "QF56OD") + "<eor>";
        TQsoRecord qso;
        TStationState station;
        ParseAdifRecord(record, qso, station, kNow);
        const RulePoints logged =
            RuleOf(c.basis).score(ScoringInputsOf(qso, station, c.stationBox));

        JudgeContext context = Context(c.basis);
        context.stationBox = c.stationBox;
        const Judgement j = JudgeStation(c.call, c.grid, DialBandOf(c.dialHz), context, {}, kNow);
        EXPECT_EQ(j.scored, logged.counts);
        EXPECT_EQ(j.points, logged.points);
    }
}

TEST(DialBandOf, BandOfTheDialFrequency) {
    EXPECT_EQ(DialBandOf(14074000), (DialBand{"14074", "14", "20 m"}));
    EXPECT_EQ(DialBandOf(144174000), (DialBand{"144174", "144", "2 m"}));
    EXPECT_EQ(DialBandOf(432174000), (DialBand{"432174", "420", "70 cm"}));
    EXPECT_EQ(DialBandOf(0).iBand, "");
}

}  // namespace
}  // namespace tarvex
