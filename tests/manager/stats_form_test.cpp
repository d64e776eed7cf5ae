// The statistics window's pictures and model over the hand-worked fixture
// (stats_fixture.h): where the map puts a contact, the rings it chooses,
// the stacked hour bars, what the pointer names, the controls after a
// rebuild and the saved picture.
#include "stats_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "stats_fixture.h"
#include "stats_pictures.h"
#include "text.h"

namespace morvel {
namespace {

using contest::Shape;
using testing_support::kStatsBasis;
using testing_support::StatsFixture;

TEST(StatsPictures, RingsAtRoundDistancesTakeInTheFarthestContact) {
    const struct {
        int farthest;
        std::vector<int> rings;
    } cases[] = {
        {0, {10, 20, 50, 100}},  // an empty map still has its rings
        {100, {10, 20, 50, 100}},
        {101, {20, 50, 100, 200}},
        {840, {100, 200, 500, 1000}},
        {3460, {200, 500, 1000, 2000, 5000}},  // 100 km would crowd 200 km
        {20000, {2000, 5000, 10000, 20000}},
        {20010, {2000, 5000, 10000, 20000, 25000}},
        {99999, {2000, 5000, 10000, 20000, 25000}},  // beyond: on the edge
    };
    for (const auto& c : cases) {
        const MapScale s = MapScaleFor(c.farthest);
        EXPECT_EQ(s.ringsKm, c.rings) << c.farthest;
        EXPECT_EQ(s.outerKm, c.rings.back()) << c.farthest;
    }
}

TEST(StatsPictures, MapPutsEachContactAtItsBearingAndDistance) {
    const MapScale scale{1000, {100, 200, 500, 1000}};
    const double R = kMapRadius;
    const struct {
        int km, bearing;
        double x, y;
    } cases[] = {
        {0, 123, kMapCentreX, kMapCentreY},
        {1000, 0, kMapCentreX, kMapCentreY - R},       // north is up
        {250, 90, kMapCentreX + R / 2, kMapCentreY},   // east is right; a quarter of
        {250, 180, kMapCentreX, kMapCentreY + R / 2},  // the distance is half way
        {1000, 270, kMapCentreX - R, kMapCentreY},
        {3000, 270, kMapCentreX - R, kMapCentreY},  // beyond: on the edge
        // VK3AA of the fixture: 712 km at 225 degrees.
        {712, 225, kMapCentreX - R * std::sqrt(0.712 / 2), kMapCentreY + R * std::sqrt(0.712 / 2)},
    };
    for (const auto& c : cases) {
        const Point p = MapPosition(scale, c.km, c.bearing);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.km << "/" << c.bearing;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.km << "/" << c.bearing;
    }
}

TEST(StatsPictures, MapDrawsOneDotPerContactInItsBandsColourAndNamesIt) {
    const ContestStats stats = ComputeContestStats(StatsFixture(), kStatsBasis);
    const contest::Drawing map = MapDrawing(stats);
    std::vector<Shape> dots;
    for (const Shape& s : map.shapes)
        if (s.type == Shape::Type::Circle && s.filled && s.x2 < 10) dots.push_back(s);
    ASSERT_EQ(dots.size(), 6u);
    const Point vk3aa = MapPosition(MapScaleFor(840), 712, 225);
    EXPECT_NEAR(dots[0].x, vk3aa.x, 1e-9);
    EXPECT_NEAR(dots[0].y, vk3aa.y, 1e-9);
    EXPECT_EQ(dots[0].fill, BandColour("2 m"));
    EXPECT_EQ(dots[3].fill, BandColour("23 cm"));  // VK1DD
    EXPECT_NE(BandColour("2 m"), BandColour("70 cm"));

    // The pointer on a dot names it; a few units off still; far off nothing.
    // VK3AA was worked twice at the same place: the later one is on top.
    EXPECT_EQ(MapPointAt(stats, vk3aa.x + 3, vk3aa.y - 3), 2u);
    EXPECT_EQ(DescribeMapPoint(stats, 2),
              "VK3AA  QF22LC  2 m  712 km  225\xC2\xB0  2024-06-15 02:04:59");
    EXPECT_FALSE(MapPointAt(stats, vk3aa.x + 12, vk3aa.y));
    EXPECT_FALSE(MapPointAt(stats, 0, 0));
    const Point vk2bb = MapPosition(MapScaleFor(840), 10, 90);
    EXPECT_EQ(MapPointAt(stats, vk2bb.x, vk2bb.y), 1u);

    // The ring labels go where no dot is: the fixture's contacts lie at 20,
    // 90, 200, 225 and 250 degrees, so the second eighth (45 to 90) is the
    // first empty one.
    EXPECT_EQ(RingLabelBearing(stats), 67.5);
    EXPECT_EQ(RingLabelBearing(ComputeContestStats({}, kStatsBasis)), 22.5);
}

TEST(StatsPictures, HourBarsStackTheBandsInOrderAndTheTallestReachesTheTop) {
    const ContestStats stats = ComputeContestStats(StatsFixture(), kStatsBasis);
    const contest::Drawing chart = RateChartDrawing(stats);
    // The boxes of the bars: 2 + 3 + 1 = six (the legend's swatches are 12 by 12).
    std::vector<Shape> boxes;
    for (const Shape& s : chart.shapes)
        if (s.type == Shape::Type::Rect && !(s.x2 == 12 && s.y2 == 12)) boxes.push_back(s);
    ASSERT_EQ(boxes.size(), 6u);
    // Hour 02: 6 m, 2 m (two), 23 cm from the bottom up, four contacts on
    // an axis up to four.
    const Shape& m6 = boxes[2];
    const Shape& m2 = boxes[3];
    const Shape& cm23 = boxes[4];
    EXPECT_EQ(m6.fill, BandColour("6 m"));
    EXPECT_EQ(m2.fill, BandColour("2 m"));
    EXPECT_EQ(cm23.fill, BandColour("23 cm"));
    EXPECT_NEAR(m2.y2, 2 * m6.y2, 1e-9);
    EXPECT_NEAR(m6.y + m6.y2, 250, 1e-9);            // on the axis
    EXPECT_NEAR(m2.y + m2.y2, m6.y, 1e-9);           // on the 6 m part
    EXPECT_NEAR(cm23.y + cm23.y2, m2.y, 1e-9);       // on the 2 m part
    EXPECT_NEAR(cm23.y, ChartPlotTop(stats), 1e-9);  // at the top of the axis
    EXPECT_GT(m6.x, boxes[0].x);                     // right of hour 01

    const double centre02 = m6.x + m6.x2 / 2;
    ASSERT_EQ(HourAt(stats, centre02, 200), 1u);
    EXPECT_EQ(DescribeHour(stats, 1), "02 UTC 2024-06-15: 4 contacts (6 m 1, 2 m 2, 23 cm 1)");
    EXPECT_FALSE(HourAt(stats, 5, 200));
    EXPECT_FALSE(HourAt(ComputeContestStats({}, kStatsBasis), centre02, 200));
}

// The legend entries of a drawing: the texts laid out with a width of
// their own, in drawing order.
std::vector<Shape> LegendTexts(const contest::Drawing& d) {
    std::vector<Shape> texts;
    for (const Shape& s : d.shapes)
        if (s.type == Shape::Type::Text && s.fit > 0) texts.push_back(s);
    return texts;
}

std::vector<std::string> TextsOf(const std::vector<Shape>& shapes) {
    std::vector<std::string> texts;
    for (const Shape& s : shapes) texts.push_back(s.text);
    return texts;
}

// Each legend names every band of the contest (a band with nothing on the
// map too), each entry within its own slot, off the title's line and inside
// the page; with many bands the entries share two rows, and the chart's
// plot and the map's circle make room for them.
TEST(StatsPictures, LegendsNameEveryBandInSlotsOfTheirOwnOffTheTitles) {
    std::vector<contest::LogRow> rows = StatsFixture();
    const ContestStats four = ComputeContestStats(rows, kStatsBasis);
    std::vector<contest::LogRow> many = rows;
    const char* const extra[][2] = {{"1815", "160 m"},    {"3573", "80 m"},    {"7074", "40 m"},
                                    {"10136", "30 m"},    {"14074", "20 m"},   {"18100", "17 m"},
                                    {"21074", "15 m"},    {"24915", "12 m"},   {"28074", "10 m"},
                                    {"2304100", "13 cm"}, {"10368100", "3 cm"}};
    for (const auto& [freq, band] : extra)
        many.push_back(
            testing_support::StatsRow("03:00:00", "VK2ZZ", freq, band, "1", "QF57", "95/20"));
    const ContestStats fifteen = ComputeContestStats(many, kStatsBasis);

    const struct {
        const char* what;
        contest::Drawing drawing;
        std::vector<std::string> entries;
        double titleY, top, bottom;  // where the legend may lie
    } cases[] = {
        {"chart",
         RateChartDrawing(four),
         {"6 m 1", "2 m 3", "70 cm 2", "23 cm 1"},
         16,
         24,
         ChartPlotTop(four) - 16},
        {"map",
         MapDrawing(four),
         {"6 m 0", "2 m 3", "70 cm 2", "23 cm 1"},
         16,
         kMapCentreY + kMapRadius + 24,
         kMapHeight},
        {"chart of fifteen bands",
         RateChartDrawing(fifteen),
         {},
         16,
         24,
         ChartPlotTop(fifteen) - 16},
        {"map of fifteen bands",
         MapDrawing(fifteen),
         {},
         16,
         kMapCentreY + kMapRadius + 24,
         kMapHeight},
    };
    for (const auto& c : cases) {
        const std::vector<Shape> legend = LegendTexts(c.drawing);
        if (!c.entries.empty()) {
            EXPECT_EQ(TextsOf(legend), c.entries) << c.what;
        }
        const ContestStats& stats = c.entries.empty() ? fifteen : four;
        ASSERT_EQ(legend.size(), stats.bands.size()) << c.what;
        std::vector<double> rowsAt;
        for (std::size_t i = 0; i < legend.size(); ++i) {
            const Shape& t = legend[i];
            EXPECT_TRUE(contest::StartsWith(t.text, stats.bands[i].band + " ")) << c.what;
            EXPECT_GE(t.y - t.size / 2, c.top) << c.what << ": " << t.text;
            EXPECT_LE(t.y + t.size / 2, c.bottom) << c.what << ": " << t.text;
            EXPECT_GE(std::abs(t.y - c.titleY), 16) << c.what << ": " << t.text;
            EXPECT_LE(t.x + t.fit, c.drawing.width - 12) << c.what << ": " << t.text;
            // The next entry of the row starts beyond this one's width.
            if (i + 1 < legend.size() && legend[i + 1].y == t.y) {
                EXPECT_LT(t.x + t.fit, legend[i + 1].x - 12) << c.what << ": " << t.text;
            }
            if (std::find(rowsAt.begin(), rowsAt.end(), t.y) == rowsAt.end()) rowsAt.push_back(t.y);
        }
        EXPECT_LE(rowsAt.size(), 2u) << c.what;
    }
    // Four bands take one row; the plot starts lower for a second one.
    EXPECT_EQ(LegendTexts(RateChartDrawing(four)).back().y,
              LegendTexts(RateChartDrawing(four)).front().y);
    EXPECT_GT(ChartPlotTop(fifteen), ChartPlotTop(four));

    // In the saved picture the chart's legend stays left of the map.
    const contest::Drawing picture = StatisticsPicture(four, "VK2XY  Winter VHF");
    for (const Shape& t : LegendTexts(picture)) {
        if (t.x < 620) {
            EXPECT_LT(t.x + t.fit, 620) << t.text;
        }
    }
}

class StatsForm : public ::testing::Test {
protected:
    StatsForm() {
        form.setErrorSink([this](const std::string& e) { errors.push_back(e); });
    }
    // The clock at the fixture's last contact.
    contest::TDateTime utc = contest::EncodeDate(2024, 6, 15) + contest::EncodeTime(3, 5, 0);
    TStatsForm form{[this] { return utc; }};
    std::vector<std::string> errors;
};

TEST_F(StatsForm, OpenShowsTheFiguresAndClosedItIsNotRebuilt) {
    EXPECT_FALSE(form.StatsForm.visible());
    form.Open(StatsFixture(), kStatsBasis, "/tmp/Winter/", "VK2XY  Winter VHF");
    EXPECT_TRUE(form.StatsForm.visible());
    EXPECT_EQ(form.StatsForm.raises(), 1);
    EXPECT_EQ(form.Rate10.caption(), "2");
    EXPECT_EQ(form.Rate60.caption(), "3");
    EXPECT_EQ(form.RateBest.caption(), "4");
    EXPECT_EQ(form.BestHour.caption(), "02:04 - 02:55 UTC");
    EXPECT_EQ(form.LogTime.caption(), "Log time 2024-06-15 03:05:00 UTC");
    ASSERT_EQ(form.BandGrid.rows().size(), 5u);
    EXPECT_EQ(form.BandGrid.rows()[1],
              (contest::Grid::Row{"2 m", "3", "4", "1", "VK5EE", "PF95", "840"}));
    EXPECT_EQ(form.BandGrid.rows()[0], (contest::Grid::Row{"6 m", "1", "1", "0", "", "", ""}));
    EXPECT_EQ(form.BandGrid.rows().back(),
              (contest::Grid::Row{"Total", "7", "21", "1", "VK5EE", "PF95", "840"}));
    EXPECT_EQ(form.BandGrid.totalRows(), 1);
    EXPECT_EQ(form.MapNote.caption(), "1 contact without a locator is not on the map.");

    // The pointer over VK5EE's dot names it and rings the dot; off the dots
    // both stay, so the name can be read; a rebuild forgets them.
    const Point vk5ee = MapPosition(MapScaleFor(840), 840, 250);
    const auto rings = [&] {
        int n = 0;
        for (const Shape& s : form.ContactMap.drawing().shapes)
            if (s.type == Shape::Type::Circle && !s.filled && s.x2 == 8 && s.x == vk5ee.x) ++n;
        return n;
    };
    EXPECT_EQ(rings(), 0);
    form.ContactMap.pointAt(vk5ee.x, vk5ee.y);
    EXPECT_EQ(form.PointedContact.caption().substr(0, 12), "VK5EE  PF95 ");
    EXPECT_EQ(rings(), 1);
    form.ContactMap.pointAt(2, 2);
    EXPECT_EQ(form.PointedContact.caption().substr(0, 5), "VK5EE");
    EXPECT_EQ(rings(), 1);
    form.Rebuild(StatsFixture(), kStatsBasis, "/tmp/Winter/", "VK2XY  Winter VHF");
    EXPECT_EQ(form.PointedContact.caption(), "Point at a dot to name its contact.");
    EXPECT_EQ(rings(), 0);

    // Closed, the window keeps its figures until it is opened again.
    form.Close();
    form.Rebuild({}, kStatsBasis, "/tmp/Winter/", "");
    EXPECT_EQ(form.stats().contacts, 7);
    form.Open({}, kStatsBasis, "/tmp/Winter/", "", "QF56OD");  // the map's centre without rows
    EXPECT_EQ(form.StatsForm.raises(), 2);
    EXPECT_EQ(form.BandGrid.rows(),
              (std::vector<contest::Grid::Row>{{"Total", "0", "0", "0", "", "", ""}}));
    EXPECT_EQ(form.LogTime.caption(), "No contacts with a time yet");
    EXPECT_EQ(form.MapNote.caption(), "");
    EXPECT_EQ(form.PointedContact.caption(), "");  // nothing to point at
    EXPECT_EQ(form.ContactMap.drawing().shapes.front().text, "Contacts around QF56OD");
}

// The rates follow the clock's ticks while the window is open: in a lull
// they fall; an hour after the last contact the log's own rates are told,
// labelled as log time, in the window and in its picture.
TEST_F(StatsForm, RatesFollowTheClockAndTellLogTimeOnceOver) {
    form.Open(StatsFixture(), kStatsBasis, "/tmp/Winter/", "VK2XY  Winter VHF");
    const struct {
        int h, m;
        const char *rate10, *rate60, *logTime;
    } ticks[] = {
        {3, 12, "1", "3", "Log time 2024-06-15 03:05:00 UTC"},
        {3, 20, "0", "3", "Log time 2024-06-15 03:05:00 UTC"},
        {4, 5, "0", "0",
         "In log time, up to the last contact at 03:05 UTC: last 10 min: 2, last 60 min: 3"},
    };
    for (const auto& t : ticks) {
        utc = contest::EncodeDate(2024, 6, 15) + contest::EncodeTime(t.h, t.m, 0);
        form.ClockTick();
        EXPECT_EQ(form.Rate10.caption(), t.rate10) << t.h << ":" << t.m;
        EXPECT_EQ(form.Rate60.caption(), t.rate60) << t.h << ":" << t.m;
        EXPECT_EQ(form.LogTime.caption(), t.logTime) << t.h << ":" << t.m;
    }
    EXPECT_EQ(form.RateBest.caption(), "4");  // the best hour is the log's own
    contest::Drawing written;
    form.WritePicture = [&](const std::string&, const contest::Drawing& d) { written = d; };
    form.SavePicture.click();
    int logTimeLines = 0;
    for (const Shape& s : written.shapes) logTimeLines += s.text == form.LogTime.caption();
    EXPECT_EQ(logTimeLines, 1);

    // Closed, it is not counted again.
    form.Close();
    utc = contest::EncodeDate(2024, 6, 15) + contest::EncodeTime(3, 6, 0);
    form.ClockTick();
    EXPECT_EQ(form.Rate10.caption(), "0");
}

TEST_F(StatsForm, SavePictureWritesChartTableAndMapIntoTheContestFolder) {
    std::string path;
    contest::Drawing written;
    form.WritePicture = [&](const std::string& p, const contest::Drawing& d) {
        path = p;
        written = d;
    };
    form.Open(StatsFixture(), kStatsBasis, "/tmp/Winter/", "VK2XY  Winter VHF");
    form.SavePicture.click();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(path, "/tmp/Winter/Statistics.png");
    EXPECT_EQ(form.PictureNote.caption(), "Saved /tmp/Winter/Statistics.png");
    // The chart on the left, the map on the right; nothing outside the page.
    EXPECT_EQ(written.width, 1220);
    int dots = 0, texts = 0;
    for (const Shape& s : written.shapes) {
        EXPECT_GE(s.x, 0);
        EXPECT_LE(s.x, written.width);
        EXPECT_LE(s.y, written.height);
        if (s.type == Shape::Type::Circle && s.filled && s.x2 < 10) {
            ++dots;
            EXPECT_GT(s.x, 620);  // on the map
        }
        if (s.type == Shape::Type::Text &&
            (s.text == "VK2XY  Winter VHF" || s.text == "Total" || s.text == "21"))
            ++texts;
    }
    EXPECT_EQ(dots, 6);
    EXPECT_EQ(texts, 3);

    // Without a contest, or when the file cannot be written, the user is told.
    form.WritePicture = [](const std::string&, const contest::Drawing&) {
        throw std::runtime_error("disk full");
    };
    form.SavePicture.click();
    form.Open(StatsFixture(), kStatsBasis, "", "");
    form.SavePicture.click();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "disk full");
    EXPECT_NE(errors[1].find("Open a contest first"), std::string::npos) << errors[1];
}

}  // namespace
}  // namespace morvel
