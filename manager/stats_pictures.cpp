#include "stats_pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "date_time.h"

namespace morvel {

using contest::Drawing;
using contest::Rgb;
using contest::Shape;
using Align = contest::Shape::Align;

namespace {

constexpr Rgb kInk{30, 34, 40};
constexpr Rgb kMuted{100, 108, 118};
constexpr Rgb kGrid{200, 205, 212};
constexpr Rgb kRing{150, 160, 172};
constexpr Rgb kSea{244, 248, 252};
constexpr const char* kDegree = "\xC2\xB0";  // UTF-8

struct BandColourEntry {
    const char* band;
    Rgb colour;
};

// Neighbouring bands get colours far apart.
constexpr BandColourEntry kBandColours[] = {
    {"160 m", {140, 86, 75}},  {"80 m", {188, 189, 34}},     {"60 m", {127, 127, 127}},
    {"40 m", {23, 190, 207}},  {"30 m", {148, 103, 189}},    {"20 m", {227, 119, 194}},
    {"17 m", {140, 86, 75}},   {"15 m", {188, 189, 34}},     {"12 m", {23, 190, 207}},
    {"10 m", {148, 103, 189}}, {"6 m", {214, 39, 40}},       {"4 m", {227, 119, 194}},
    {"2 m", {31, 119, 180}},   {"1.25 m", {188, 189, 34}},   {"70 cm", {44, 160, 44}},
    {"23 cm", {255, 127, 14}}, {"13 cm", {148, 103, 189}},   {"6 cm", {140, 86, 75}},
    {"3 cm", {23, 190, 207}},  {"1.25 cm", {227, 119, 194}},
};
constexpr Rgb kOtherBand{127, 127, 127};

// Ring distances to choose from, in km; the last takes in the far side of
// the earth.
constexpr int kRingDistances[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 25000};
constexpr int kSmallestOuterKm = 100;
constexpr double kRingGap = 24;  // the least space between two rings
constexpr double kMapLegendWidth = 576;

Rgb Darker(Rgb c) {
    return {static_cast<std::uint8_t>(c.r * 2 / 3), static_cast<std::uint8_t>(c.g * 2 / 3),
            static_cast<std::uint8_t>(c.b * 2 / 3)};
}

// An estimate of a text's width; the pictures only need it to space
// legends and never to fit text exactly.
double TextWidth(std::string_view text, double size) {
    return 0.6 * size * static_cast<double>(text.size());
}

std::string TimeText(std::int64_t unixSeconds) {
    return contest::FormatIsoDateTime(contest::UnixToDateTime(unixSeconds));
}
std::string ClockOf(std::int64_t unixSeconds) {  // "hh:nn"
    return TimeText(unixSeconds).substr(11, 5);
}

// The legends: one entry per band of the contest, a swatch and "2 m 45",
// in equal slots of rows. A slot is wide enough for the widest entry as
// estimated; where the entries need more rows than a legend has, the slots
// share its width. Each text may take only its slot (Shape::fit), so that
// no entry runs into the next or out of its legend whatever the font.
constexpr double kSwatch = 12, kSwatchGap = 5, kEntryGap = 12, kLegendSize = 12;
constexpr double kLegendRow = 16;
constexpr int kLegendRows = 2;  // the most rows of a legend

struct LegendLayout {
    std::size_t perRow = 1;
    int rows = 0;
    double slot = 0;
};

std::string LegendText(const ContestStats& stats, const std::vector<int>& counts, std::size_t b) {
    return stats.bands[b].band + " " + std::to_string(counts[b]);
}

LegendLayout LayOutLegend(const ContestStats& stats, const std::vector<int>& counts, double width) {
    LegendLayout l;
    const std::size_t n = stats.bands.size();
    if (n == 0) return l;
    double natural = 0;
    for (std::size_t b = 0; b < n; ++b)
        natural =
            std::max(natural, kSwatch + kSwatchGap +
                                  TextWidth(LegendText(stats, counts, b), kLegendSize) + kEntryGap);
    l.perRow = std::max<std::size_t>(1, static_cast<std::size_t>(width / natural));
    l.rows = static_cast<int>((n + l.perRow - 1) / l.perRow);
    if (l.rows > kLegendRows) {
        l.rows = kLegendRows;
        l.perRow = (n + kLegendRows - 1) / kLegendRows;
    }
    l.slot = std::min(natural, width / static_cast<double>(l.perRow));
    return l;
}

// Draws the legend laid out for left to left + width, its first row at y.
void Legend(Drawing& d, const ContestStats& stats, const std::vector<int>& counts, double left,
            double width, double y) {
    const LegendLayout l = LayOutLegend(stats, counts, width);
    for (std::size_t b = 0; b < stats.bands.size(); ++b) {
        const double x = left + l.slot * static_cast<double>(b % l.perRow);
        const double row = y + kLegendRow * static_cast<double>(b / l.perRow);
        const Rgb colour = BandColour(stats.bands[b].band);
        d.shapes.push_back(
            Shape::Box(x, row - kSwatch / 2, kSwatch, kSwatch, colour, Darker(colour)));
        d.shapes.push_back(Shape::Label(x + kSwatch + kSwatchGap, row, LegendText(stats, counts, b),
                                        kInk, kLegendSize, Align::Left, false,
                                        l.slot - kSwatch - kSwatchGap - kEntryGap / 2));
    }
}

// The step of the chart's count axis: 1, 2 or 5 times a power of ten, with
// at most five steps up to the largest bar.
int CountStep(int largest) {
    for (int power = 1;; power *= 10)
        for (int m : {1, 2, 5})
            if (largest <= 5 * m * power) return m * power;
}

// The chart's plot area; its top lies below the title and the legend.
constexpr double kPlotLeft = 44, kPlotRight = 588, kPlotBottom = 250;
constexpr double kChartLegendLeft = 12, kChartLegendWidth = 576, kChartLegendY = 38;

// The contacts of each band on the chart: those with a time.
std::vector<int> ChartCounts(const ContestStats& stats) {
    std::vector<int> perBand(stats.bands.size(), 0);
    for (const HourBar& bar : stats.hours)
        for (std::size_t b = 0; b < perBand.size(); ++b) perBand[b] += bar.perBand[b];
    return perBand;
}

double SlotWidth(const ContestStats& stats) {
    return (kPlotRight - kPlotLeft) / static_cast<double>(stats.hours.size());
}

}  // namespace

double ChartPlotTop(const ContestStats& stats) {
    const int rows = LayOutLegend(stats, ChartCounts(stats), kChartLegendWidth).rows;
    return kChartLegendY + kLegendRow * std::max(0, rows - 1) + 26;
}

double RingLabelBearing(const ContestStats& stats) {
    int count[8] = {};
    for (const MapPoint& p : stats.map) ++count[((p.bearing % 360 + 360) % 360) / 45];
    const int emptiest =
        static_cast<int>(std::min_element(std::begin(count), std::end(count)) - std::begin(count));
    return 45.0 * emptiest + 22.5;
}

Rgb BandColour(std::string_view band) {
    for (const BandColourEntry& e : kBandColours)
        if (band == e.band) return e.colour;
    return kOtherBand;
}

MapScale MapScaleFor(int farthestKm) {
    const int wanted = std::max(farthestKm, kSmallestOuterKm);
    const int* outer = std::find_if(std::begin(kRingDistances), std::end(kRingDistances),
                                    [wanted](int km) { return km >= wanted; });
    if (outer == std::end(kRingDistances)) --outer;
    MapScale scale{*outer, {*outer}};
    // Inwards while the next ring keeps its distance from the last one.
    for (const int* ring = outer; ring != std::begin(kRingDistances);) {
        --ring;
        const double r = MapRadius(scale, *ring);
        if (r < kRingGap || MapRadius(scale, scale.ringsKm.front()) - r < kRingGap) break;
        scale.ringsKm.insert(scale.ringsKm.begin(), *ring);
    }
    return scale;
}

double MapRadius(const MapScale& scale, int km) {
    const double part = static_cast<double>(std::max(km, 0)) / scale.outerKm;
    return kMapRadius * std::sqrt(std::min(1.0, part));
}

Point MapPosition(const MapScale& scale, int km, int bearing) {
    const double r = MapRadius(scale, km);
    const double a = static_cast<double>(bearing) * std::numbers::pi / 180.0;
    return {kMapCentreX + r * std::sin(a), kMapCentreY - r * std::cos(a)};
}

Drawing MapDrawing(const ContestStats& stats, std::optional<std::size_t> marked) {
    Drawing d{kMapWidth, kMapHeight, {}};
    const MapScale scale = MapScaleFor(stats.farthestKm);
    const double cx = kMapCentreX, cy = kMapCentreY, R = kMapRadius;
    auto& s = d.shapes;

    const std::string centre = stats.ownLocator.empty() ? "the station" : stats.ownLocator;
    s.push_back(Shape::Label(12, 16, "Contacts around " + centre, kInk, 15, Align::Left, true));
    s.push_back(Shape::Label(588, 16, std::to_string(stats.map.size()) + " on the map", kMuted, 12,
                             Align::Right));

    s.push_back(Shape::Dot(cx, cy, R, kSea, kRing));
    for (int bearing = 0; bearing < 360; bearing += 45) {
        const Point p = MapPosition(scale, scale.outerKm, bearing);
        s.push_back(Shape::Line(cx, cy, p.x, p.y, kGrid, 1, true));
    }
    for (int km : scale.ringsKm) {
        const double r = MapRadius(scale, km);
        if (km != scale.outerKm) s.push_back(Shape::Circle(cx, cy, r, kRing, 1));
    }
    static const char* const kCompass[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    for (int i = 0; i < 8; ++i) {
        const double a = i * 45 * std::numbers::pi / 180.0;
        const double r = R + 16;
        const bool cardinal = i % 2 == 0;
        s.push_back(Shape::Label(cx + r * std::sin(a), cy - r * std::cos(a), kCompass[i], kInk,
                                 cardinal ? 14 : 11, Align::Centre, cardinal));
    }
    s.push_back(Shape::Line(cx - 6, cy, cx + 6, cy, kInk, 2));
    s.push_back(Shape::Line(cx, cy - 6, cx, cy + 6, kInk, 2));

    std::vector<int> onMap(stats.bands.size(), 0);
    for (const MapPoint& p : stats.map) {
        const Point at = MapPosition(scale, p.km, p.bearing);
        const Rgb colour = BandColour(stats.bands[p.band].band);
        s.push_back(Shape::Dot(at.x, at.y, 4, colour, Darker(colour)));
        ++onMap[p.band];
    }
    // The rings' distances on top of the dots, where the fewest dots are.
    const double labelBearing = RingLabelBearing(stats) * std::numbers::pi / 180.0;
    for (int km : scale.ringsKm) {
        const double r = MapRadius(scale, km);
        const std::string text = std::to_string(km) + " km";
        const double x = cx + r * std::sin(labelBearing), y = cy - r * std::cos(labelBearing);
        const double w = TextWidth(text, 10) + 4;
        s.push_back(Shape::Box(x - w / 2, y - 7, w, 14, kSea, kSea, 0));
        s.push_back(Shape::Label(x, y, text, kMuted, 10, Align::Centre));
    }
    if (marked && *marked < stats.map.size()) {
        const Point at = MapPosition(scale, stats.map[*marked].km, stats.map[*marked].bearing);
        s.push_back(Shape::Circle(at.x, at.y, 8, kInk, 2));
    }
    // Every band of the contest, also one with no contact on the map; the
    // rows end at the foot of the page, below the compass's "S".
    const int rows = LayOutLegend(stats, onMap, kMapLegendWidth).rows;
    Legend(d, stats, onMap, 12, kMapLegendWidth,
           kMapHeight - 14 - kLegendRow * std::max(0, rows - 1));
    return d;
}

std::optional<std::size_t> MapPointAt(const ContestStats& stats, double x, double y) {
    constexpr double kReach = 7;
    const MapScale scale = MapScaleFor(stats.farthestKm);
    std::optional<std::size_t> found;
    double best = kReach * kReach;
    for (std::size_t i = 0; i < stats.map.size(); ++i) {
        const Point at = MapPosition(scale, stats.map[i].km, stats.map[i].bearing);
        const double d2 = (at.x - x) * (at.x - x) + (at.y - y) * (at.y - y);
        if (d2 <= best) {
            best = d2;
            found = i;
        }
    }
    return found;
}

std::string DescribeMapPoint(const ContestStats& stats, std::size_t point) {
    const MapPoint& p = stats.map.at(point);
    return p.call + "  " + p.locator + "  " + stats.bands[p.band].band + "  " +
           std::to_string(p.km) + " km  " + std::to_string(p.bearing) + kDegree + "  " + p.time;
}

Drawing RateChartDrawing(const ContestStats& stats) {
    Drawing d{kChartWidth, kChartHeight, {}};
    auto& s = d.shapes;
    s.push_back(Shape::Label(12, 16, "Contacts per UTC hour", kInk, 15, Align::Left, true));
    if (stats.hours.empty()) {
        s.push_back(Shape::Label(kChartWidth / 2, (ChartPlotTop(stats) + kPlotBottom) / 2,
                                 "No contacts with a time yet", kMuted, 14, Align::Centre));
        return d;
    }
    Legend(d, stats, ChartCounts(stats), kChartLegendLeft, kChartLegendWidth, kChartLegendY);

    const int step = CountStep(std::max(1, stats.maxHour));
    const int top = (std::max(1, stats.maxHour) + step - 1) / step * step;
    const double plotTop = ChartPlotTop(stats);
    const double height = kPlotBottom - plotTop;
    auto yOf = [&](double count) { return kPlotBottom - height * count / top; };
    for (int v = 0; v <= top; v += step) {
        s.push_back(Shape::Line(kPlotLeft, yOf(v), kPlotRight, yOf(v), kGrid, 1, v > 0));
        s.push_back(
            Shape::Label(kPlotLeft - 6, yOf(v), std::to_string(v), kMuted, 10, Align::Right));
    }

    const double slot = SlotWidth(stats);
    const double barWidth = std::max(1.0, slot * 0.75);
    // Every n-th hour is labelled so that the labels do not run together.
    const int labelEvery = std::max(1, static_cast<int>(std::ceil(22.0 / slot)));
    for (std::size_t h = 0; h < stats.hours.size(); ++h) {
        const HourBar& bar = stats.hours[h];
        const double centre = kPlotLeft + slot * (static_cast<double>(h) + 0.5);
        int below = 0;
        for (std::size_t b = 0; b < bar.perBand.size(); ++b) {
            const int n = bar.perBand[b];
            if (n == 0) continue;
            const Rgb colour = BandColour(stats.bands[b].band);
            s.push_back(Shape::Box(centre - barWidth / 2, yOf(below + n), barWidth,
                                   yOf(below) - yOf(below + n), colour, Darker(colour), 0.5));
            below += n;
        }
        if (bar.total > 0 && slot >= 16)
            s.push_back(Shape::Label(centre, yOf(bar.total) - 7, std::to_string(bar.total), kInk,
                                     10, Align::Centre));
        const std::string when = TimeText(bar.start);  // "yyyy-mm-dd hh:..."
        if (static_cast<int>(h) % labelEvery == 0)
            s.push_back(Shape::Label(centre, kPlotBottom + 12, when.substr(11, 2), kInk, 10,
                                     Align::Centre));
        if (h == 0 || when.substr(11, 2) == "00")
            s.push_back(Shape::Label(centre - slot / 2, kPlotBottom + 30, when.substr(0, 10),
                                     kMuted, 10, Align::Left));
    }
    s.push_back(Shape::Line(kPlotLeft, kPlotBottom, kPlotRight, kPlotBottom, kInk, 1));
    s.push_back(Shape::Label(kPlotRight, kPlotBottom + 30, "UTC", kMuted, 10, Align::Right));
    return d;
}

std::optional<std::size_t> HourAt(const ContestStats& stats, double x, double y) {
    if (stats.hours.empty() || x < kPlotLeft || x >= kPlotRight || y < ChartPlotTop(stats) - 10 ||
        y > kPlotBottom + 20)
        return std::nullopt;
    const auto h = static_cast<std::size_t>((x - kPlotLeft) / SlotWidth(stats));
    return std::min(h, stats.hours.size() - 1);
}

std::string DescribeHour(const ContestStats& stats, std::size_t hour) {
    const HourBar& bar = stats.hours.at(hour);
    const std::string when = TimeText(bar.start);
    std::string text = when.substr(11, 2) + " UTC " + when.substr(0, 10) + ": " +
                       std::to_string(bar.total) + (bar.total == 1 ? " contact" : " contacts");
    std::string parts;
    for (std::size_t b = 0; b < bar.perBand.size(); ++b)
        if (bar.perBand[b] > 0)
            parts += (parts.empty() ? "" : ", ") + stats.bands[b].band + " " +
                     std::to_string(bar.perBand[b]);
    return parts.empty() ? text : text + " (" + parts + ")";
}

std::string RateLine(const ContestStats& stats) {
    if (!stats.lastTime) return "No contacts with a time yet.";
    return "Last 10 min: " + std::to_string(stats.last10) +
           "   Last 60 min: " + std::to_string(stats.last60) +
           "   Best 60 min: " + std::to_string(stats.best60) + " (" + ClockOf(stats.best60First) +
           " - " + ClockOf(stats.best60Last) + " UTC)";
}

std::string LogRateLine(const ContestStats& stats) {
    if (!stats.over()) return "";
    return "In log time, up to the last contact at " + ClockOf(*stats.lastTime) +
           " UTC: last 10 min: " + std::to_string(stats.logLast10) +
           ", last 60 min: " + std::to_string(stats.logLast60);
}

const std::vector<std::string> kBandColumns = {"Band",    "QSOs",    "Points", "Re-works",
                                               "Best DX", "Locator", "km"};

std::vector<std::vector<std::string>> BandTableRows(const ContestStats& stats) {
    std::vector<std::vector<std::string>> rows;
    auto add = [&rows](const BandStats& b) {
        rows.push_back({b.band, std::to_string(b.contacts), std::to_string(b.points),
                        std::to_string(b.reworks), b.best ? b.best->call : "",
                        b.best ? b.best->locator : "", b.best ? std::to_string(b.best->km) : ""});
    };
    for (const BandStats& b : stats.bands) add(b);
    add(stats.total);
    return rows;
}

std::string OffMapNote(const ContestStats& stats) {
    auto contacts = [](int n) { return std::to_string(n) + (n == 1 ? " contact" : " contacts"); };
    std::string note;
    if (stats.withoutLocator > 0) note = contacts(stats.withoutLocator) + " without a locator";
    if (stats.withoutHeading > 0)
        note +=
            (note.empty() ? "" : " and ") + contacts(stats.withoutHeading) + " without a distance";
    if (note.empty()) return note;
    const int n = stats.withoutLocator + stats.withoutHeading;
    return note + (n == 1 ? " is" : " are") + " not on the map.";
}

Drawing StatisticsPicture(const ContestStats& stats, const std::string& title) {
    constexpr double kTop = 36, kRight = 620, kTableTop = kTop + kChartHeight + 52, kRow = 22;
    const std::vector<std::vector<std::string>> rows = BandTableRows(stats);
    const double tableEnd = kTableTop + kRow * static_cast<double>(rows.size() + 1) + 30;
    Drawing d{kRight + kMapWidth, std::max(kTop + kMapHeight + 4, tableEnd), {}};
    d.shapes.push_back(Shape::Label(12, 18, title, kInk, 16, Align::Left, true));
    d.Append(RateChartDrawing(stats), 10, kTop);
    d.shapes.push_back(Shape::Label(22, kTop + kChartHeight + 20, RateLine(stats), kInk, 13));
    if (const std::string logRates = LogRateLine(stats); !logRates.empty())
        d.shapes.push_back(Shape::Label(22, kTop + kChartHeight + 38, logRates, kMuted, 11));

    // The band table: text columns from the left, numbers to the right.
    struct Column {
        double x;
        Align align;
    };
    const Column columns[] = {{22, Align::Left},   {140, Align::Right}, {210, Align::Right},
                              {290, Align::Right}, {316, Align::Left},  {430, Align::Left},
                              {560, Align::Right}};
    for (std::size_t c = 0; c < kBandColumns.size(); ++c)
        d.shapes.push_back(Shape::Label(columns[c].x, kTableTop, kBandColumns[c], kMuted, 12,
                                        columns[c].align, true));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const double y = kTableTop + kRow * static_cast<double>(r + 1);
        const bool total = r + 1 == rows.size();
        if (total) d.shapes.push_back(Shape::Line(22, y - kRow / 2, 580, y - kRow / 2, kRing, 1));
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            d.shapes.push_back(
                Shape::Label(columns[c].x, y, rows[r][c], kInk, 12, columns[c].align, total));
    }
    const std::string note = OffMapNote(stats);
    if (!note.empty())
        d.shapes.push_back(Shape::Label(
            22, kTableTop + kRow * static_cast<double>(rows.size() + 1) + 8, note, kMuted, 12));
    d.Append(MapDrawing(stats), kRight, kTop);
    return d;
}

}  // namespace morvel
