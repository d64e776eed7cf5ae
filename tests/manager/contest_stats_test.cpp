// The statistics of a log: rates at the edges of their windows, the best
// hour, the hour chart, the band table with re-works and the contacts that
// stay off the map, over a fixture worked out by hand (stats_fixture.h).
#include "contest_stats.h"

#include <gtest/gtest.h>

#include "log_view.h"
#include "stats_fixture.h"
#include "text.h"

namespace morvel {
namespace {

using testing_support::kStatsBasis;
using testing_support::StatsFixture;
using testing_support::StatsRow;

constexpr std::int64_t kDay = 1718409600;  // 2024-06-15 00:00:00 UTC
constexpr std::int64_t At(int h, int m, int s) {
    return kDay + h * 3600 + m * 60 + s;
}

TEST(ContestStats, RatesCountOnlyContactsInsideTheirWindows) {
    const ContestStats s = ComputeContestStats(StatsFixture(), kStatsBasis);
    ASSERT_TRUE(s.lastTime);
    EXPECT_EQ(*s.lastTime, At(3, 5, 0));
    // 02:55:00 is exactly 10 minutes before the last contact: outside.
    EXPECT_EQ(s.logLast10, 2);
    // 02:05:00 is exactly 60 minutes before it: outside; 02:04:59 too.
    EXPECT_EQ(s.logLast60, 3);
    // The best hour runs from 02:04:59 to 02:55:01; a window that took in a
    // contact exactly 60 minutes back would start it at 01:05:00.
    EXPECT_EQ(s.best60, 4);
    EXPECT_EQ(s.best60First, At(2, 4, 59));
    EXPECT_EQ(s.best60Last, At(2, 55, 1));
    EXPECT_EQ(s.withoutTime, 0);
}

TEST(ContestStats, RatesFollowTheLogsOwnTimeInAnyRowOrder) {
    // Rows out of time order, and a contact a second after the window's edge.
    std::vector<contest::LogRow> rows = {
        StatsRow("10:59:59", "VK3AA", "144174", "2 m", "2", "", ""),
        StatsRow("10:00:00", "VK3BB", "144174", "2 m", "2", "", ""),
        StatsRow("10:00:01", "VK3CC", "144174", "2 m", "2", "", ""),
        StatsRow("10:50:00", "VK3DD", "144174", "2 m", "2", "", ""),
        StatsRow("11:00:00", "VK3EE", "144174", "2 m", "2", "", ""),
    };
    const ContestStats s = ComputeContestStats(rows, kStatsBasis);
    EXPECT_EQ(*s.lastTime, At(11, 0, 0));
    EXPECT_EQ(s.logLast10, 2);  // 10:59:59, 11:00:00; 10:50:00 is on the edge
    EXPECT_EQ(s.logLast60, 4);  // all but 10:00:00
    // 10:00:00 to 10:59:59 is the first stretch of 60 minutes with four.
    EXPECT_EQ(s.best60, 4);
    EXPECT_EQ(s.best60First, At(10, 0, 0));
    EXPECT_EQ(s.best60Last, At(10, 59, 59));
}

// The rates of the last 10 and 60 minutes run on the clock, so that a lull
// reads as one; once the log has been silent for an hour the contest is
// over and its rates in log time are told apart.
TEST(ContestStats, RatesByTheClockFallInALull) {
    const struct {
        std::int64_t now;
        int last10, last60;
        bool over;
    } cases[] = {
        {At(3, 5, 0), 2, 3, false},   // at the last contact: as in log time
        {At(3, 12, 0), 1, 3, false},  // 02:55:01 has left the 10 minutes
        {At(3, 15, 0), 0, 3, false},  // 03:05:00 on the edge: outside
        {At(3, 55, 0), 0, 2, false},  // 02:55:00 on the edge of the hour
        {At(4, 4, 59), 0, 1, false},  // the last second before the end
        {At(4, 5, 0), 0, 0, true},    // an hour without a contact
        {At(2, 56, 0), 2, 4, false},  // a clock behind the log: later ones not yet made
    };
    for (const auto& c : cases) {
        ContestStats s = ComputeContestStats(StatsFixture(), kStatsBasis, c.now);
        EXPECT_EQ(s.last10, c.last10) << c.now - kDay;
        EXPECT_EQ(s.last60, c.last60) << c.now - kDay;
        EXPECT_EQ(s.over(), c.over) << c.now - kDay;
        EXPECT_EQ(s.logLast10, 2);  // the log's own figures stay
        EXPECT_EQ(s.logLast60, 3);
        // Counted again as the clock runs, from the same figures.
        ContestStats later = ComputeContestStats(StatsFixture(), kStatsBasis, At(3, 5, 0));
        CountClockRates(later, c.now);
        EXPECT_EQ(later.last10, c.last10) << c.now - kDay;
        EXPECT_EQ(later.last60, c.last60) << c.now - kDay;
    }
    EXPECT_FALSE(ComputeContestStats({}, kStatsBasis, At(3, 5, 0)).over());  // no log, no end
}

// Best DX is the farthest contact that scored: a contact the contest's rule
// gives no points (an HF contact in a VHF contest, a re-work) is no DX of
// it; without a scoring rule every contact counts.
TEST(ContestStats, BestDxAmongContactsThatScored) {
    auto rows = StatsFixture();
    rows.push_back(StatsRow("03:06:00", "W1AW", "14074", "20 m", "0", "FN31", "15991/80"));
    rows.push_back(StatsRow("03:07:00", "VK5EE", "144174", "2 m", "0", "PF95", "900/250"));
    const ContestStats vhf = ComputeContestStats(rows, kStatsBasis);
    EXPECT_EQ(vhf.total.best, (BestDistance{"VK5EE", "PF95", 840}));
    ASSERT_EQ(vhf.bands[0].band, "20 m");  // the lowest frequency first
    EXPECT_EQ(vhf.bands[0].best, std::nullopt);
    EXPECT_EQ(vhf.bands[0].contacts, 1);  // counted all the same
    ASSERT_EQ(vhf.bands[2].band, "2 m");
    EXPECT_EQ(vhf.bands[2].best, (BestDistance{"VK5EE", "PF95", 840}));

    const ContestStats unscored = ComputeContestStats(rows, tarvex::TScoringBasis::sbNone);
    EXPECT_EQ(unscored.total.best, (BestDistance{"W1AW", "FN31", 15991}));
}

TEST(ContestStats, HoursAreStackedByBandFromTheFirstHourToTheLast) {
    const ContestStats s = ComputeContestStats(StatsFixture(), kStatsBasis);
    std::vector<std::string> bands;
    for (const BandStats& b : s.bands) bands.push_back(b.band);
    EXPECT_EQ(bands, (std::vector<std::string>{"6 m", "2 m", "70 cm", "23 cm"}));
    ASSERT_EQ(s.hours.size(), 3u);
    EXPECT_EQ(s.hours[0].start, At(1, 0, 0));
    EXPECT_EQ(s.hours[2].start, At(3, 0, 0));
    EXPECT_EQ(s.hours[0].perBand, (std::vector<int>{0, 1, 1, 0}));
    EXPECT_EQ(s.hours[1].perBand, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(s.hours[2].perBand, (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(s.maxHour, 4);

    // An hour without contacts between two others still has its bar.
    const ContestStats gap =
        ComputeContestStats({StatsRow("01:59:59", "VK3AA", "144174", "2 m", "2", "", ""),
                             StatsRow("04:00:00", "VK3BB", "144174", "2 m", "2", "", "")},
                            kStatsBasis);
    ASSERT_EQ(gap.hours.size(), 4u);
    EXPECT_EQ(gap.hours[1].total + gap.hours[2].total, 0);
    EXPECT_EQ(gap.hours[3].total, 1);
}

TEST(ContestStats, BandTableWithReworksBestDistancesAndTotal) {
    const ContestStats s = ComputeContestStats(StatsFixture(), kStatsBasis);
    const struct {
        int contacts;
        long long points;
        int reworks;
        std::optional<BestDistance> best;
    } expected[] = {
        {1, 1, 0, std::nullopt},  // 6 m: no distance
        {3, 4, 1, BestDistance{"VK5EE", "PF95", 840}},
        {2, 8, 0, BestDistance{"VK2FF", "QF57", 95}},
        {1, 8, 0, BestDistance{"VK1DD", "QF44", 250}},
    };
    ASSERT_EQ(s.bands.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.bands[i].contacts, expected[i].contacts) << s.bands[i].band;
        EXPECT_EQ(s.bands[i].points, expected[i].points) << s.bands[i].band;
        EXPECT_EQ(s.bands[i].reworks, expected[i].reworks) << s.bands[i].band;
        EXPECT_EQ(s.bands[i].best, expected[i].best) << s.bands[i].band;
    }
    EXPECT_EQ(s.total.contacts, 7);
    EXPECT_EQ(s.total.points, 21);
    EXPECT_EQ(s.total.reworks, 1);
    EXPECT_EQ(s.total.best, (BestDistance{"VK5EE", "PF95", 840}));

    // The total row is the log view's count and points sum.
    const LogView view = BuildLogView(StatsFixture(), kStatsBasis);
    EXPECT_EQ(s.total.contacts, view.contacts);
    EXPECT_EQ(s.total.points, view.points);
}

TEST(ContestStats, MapHoldsContactsWithLocatorAndHeadingAndCountsTheRest) {
    auto rows = StatsFixture();
    rows.push_back(StatsRow("03:06:00", "VK7GG", "144174", "2 m", "2", "QE38", ""));
    const ContestStats s = ComputeContestStats(rows, kStatsBasis);
    ASSERT_EQ(s.map.size(), 6u);
    EXPECT_EQ(s.withoutLocator, 1);  // VK4CC
    EXPECT_EQ(s.withoutHeading, 1);  // VK7GG: a locator, but no distance
    const MapPoint& first = s.map[0];
    EXPECT_EQ(first.call, "VK3AA");
    EXPECT_EQ(first.km, 712);
    EXPECT_EQ(first.bearing, 225);
    EXPECT_EQ(s.bands[first.band].band, "2 m");
    EXPECT_EQ(s.map[4].row, 5u);  // VK5EE, after the contact left off
    EXPECT_EQ(s.farthestKm, 840);
    EXPECT_EQ(s.ownLocator, "QF56OD");
}

TEST(ContestStats, EmptyLogAndUnreadableValues) {
    const ContestStats empty = ComputeContestStats({}, kStatsBasis);
    EXPECT_EQ(empty.contacts, 0);
    EXPECT_FALSE(empty.lastTime);
    EXPECT_EQ(empty.best60, 0);
    EXPECT_TRUE(empty.bands.empty());
    EXPECT_TRUE(empty.hours.empty());
    EXPECT_TRUE(empty.map.empty());
    EXPECT_EQ(empty.total.contacts, 0);

    // A time that cannot be read keeps the contact in the table only; a row
    // without a band is counted under "?" after the others.
    auto rows = StatsFixture();
    rows.push_back(StatsRow("25:00:00", "VK8HH", "144174", "2 m", "2", "", ""));
    rows.push_back(StatsRow("03:00:00", "VK8JJ", "", "", "", "", ""));
    const ContestStats s = ComputeContestStats(rows, kStatsBasis);
    EXPECT_EQ(s.withoutTime, 1);
    EXPECT_EQ(s.total.contacts, 9);
    EXPECT_EQ(s.bands.back().band, "?");
    EXPECT_EQ(s.bands.back().reworks, 0);  // empty points are no re-work
    EXPECT_EQ(s.hours[2].total, 2);

    // Points that are not a whole number stop it, as they stop the log view.
    rows.push_back(StatsRow("03:00:00", "VK8KK", "144174", "2 m", "two", "", ""));
    EXPECT_THROW(ComputeContestStats(rows, kStatsBasis), contest::ConversionError);
}

TEST(ContestStats, ChartKeepsToTheLastWeekBeforeTheLastContact) {
    const ContestStats s =
        ComputeContestStats({StatsRow("01:00:00", "VK3AA", "144174", "2 m", "2", "", ""),
                             [] {
                                 auto r = StatsRow("", "VK3BB", "144174", "2 m", "2", "", "");
                                 r.timeText = "2025-01-01 00:00:00";
                                 return r;
                             }()},
                            kStatsBasis);
    EXPECT_EQ(s.hours.size(), static_cast<std::size_t>(kMaxHourBars));
    EXPECT_EQ(s.hours.back().total, 1);
    EXPECT_EQ(s.best60, 1);
}

}  // namespace
}  // namespace morvel
