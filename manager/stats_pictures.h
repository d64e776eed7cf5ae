// The pictures of the statistics window as drawings: the contacts per UTC
// hour stacked by band, and the map of the contacts around the station
// (bearing and distance, range rings, compass points, band colours); what
// lies under the pointer on each; and the picture saved for a report.
// Works with: ContestStats (contest_stats.h) and contest::Drawing, which a
// shell paints.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contest_stats.h"
#include "drawing.h"

namespace morvel {

// The colour of a band, the same on the chart, the map and every log.
contest::Rgb BandColour(std::string_view band);

// The map's distance scale: a contact's distance from the centre grows with
// the square root of its distance, so that the many near contacts of a VHF
// log spread out while the rare far ones stay on the map. The rings lie at
// round distances, the outermost (outerKm) at the map's edge taking in the
// farthest contact, none closer to the next than a few units.
struct MapScale {
    int outerKm = 0;
    std::vector<int> ringsKm;  // inner to outer; the last is outerKm
    bool operator==(const MapScale&) const = default;
};
MapScale MapScaleFor(int farthestKm);

// The map: a page of kMapWidth by kMapHeight units with the station at
// kMapCentre, the outer ring kMapRadius away.
inline constexpr double kMapWidth = 600, kMapHeight = 640;
inline constexpr double kMapCentreX = 300, kMapCentreY = 325, kMapRadius = 250;

struct Point {
    double x = 0, y = 0;
};
// The place on the map of a contact km away on a bearing (degrees clockwise
// from north); beyond the outer ring it stays on the ring.
double MapRadius(const MapScale& scale, int km);
Point MapPosition(const MapScale& scale, int km, int bearing);

// The map; a marked point (index into stats.map) gets a ring around its dot.
// Where the rings' distances are written: the middle of the eighth of the
// map (from north, clockwise) that holds the fewest contacts, the first of
// equally empty ones.
double RingLabelBearing(const ContestStats& stats);

// Below the map, a legend names every band of the contest with its
// contacts on the map.
contest::Drawing MapDrawing(const ContestStats& stats,
                            std::optional<std::size_t> marked = std::nullopt);
// The map point (index into stats.map) whose dot is under (x, y): the
// nearest within a few units, of equally near ones the one drawn last.
std::optional<std::size_t> MapPointAt(const ContestStats& stats, double x, double y);
// "VK3AA  QF22LC  2 m  712 km  225°  2024-06-15 01:05:00"
std::string DescribeMapPoint(const ContestStats& stats, std::size_t point);

// The hour chart: a page of kChartWidth by kChartHeight units, the title
// and the legend (every band, one or two rows) above the plot.
inline constexpr double kChartWidth = 600, kChartHeight = 300;
contest::Drawing RateChartDrawing(const ContestStats& stats);
// The top of the plot, where the tallest bar ends: below the legend's rows.
double ChartPlotTop(const ContestStats& stats);
// The hour (index into stats.hours) whose bar's column holds (x, y).
std::optional<std::size_t> HourAt(const ContestStats& stats, double x, double y);
// "02 UTC: 4 contacts (6 m 1, 2 m 2, 23 cm 1)"
std::string DescribeHour(const ContestStats& stats, std::size_t hour);

// The rate line, by the clock: "Last 10 min: 2   Last 60 min: 3   Best 60
// min: 4 (02:04 - 02:55 UTC)".
std::string RateLine(const ContestStats& stats);
// Once the contest is over (stats.over()), its rates in the log's own time,
// labelled as such: "In log time, up to the last contact at 03:05 UTC: last
// 10 min: 2, last 60 min: 3"; else empty.
std::string LogRateLine(const ContestStats& stats);
// The band table: one row per band, then the total row. Columns as
// kBandColumns.
extern const std::vector<std::string> kBandColumns;
std::vector<std::vector<std::string>> BandTableRows(const ContestStats& stats);
// What the map leaves out: "1 contact without a locator is not on the map.";
// empty when every contact is on it.
std::string OffMapNote(const ContestStats& stats);

// The picture saved for a report: the chart, the rates and the band table
// on the left, the map on the right, under a title.
contest::Drawing StatisticsPicture(const ContestStats& stats, const std::string& title);

}  // namespace morvel
