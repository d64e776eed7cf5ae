#include "log_view.h"

#include <optional>
#include <utility>

#include "log_reworks.h"
#include "text.h"

namespace morvel {

namespace {

// The value followed by blanks up to the width; a longer value stays whole.
void AppendLeft(std::string& line, std::string_view value, std::size_t width) {
    line += value;
    if (value.size() < width) line.append(width - value.size(), ' ');
}

// Blanks up to the width, then the value; a longer value stays whole.
void AppendRight(std::string& line, std::string_view value, std::size_t width) {
    if (value.size() < width) line.append(width - value.size(), ' ');
    line += value;
}

// A whole number, where the empty text counts as 0.
long long WholeNumber(const std::string& text) {
    return text.empty() ? 0 : contest::StrToInt64(text);
}

std::string Substring(const std::string& s, std::size_t pos, std::size_t n) {
    return pos < s.size() ? s.substr(pos, n) : std::string();
}

// The view's columns, left to right, one blank between two of them. The
// heading's titles stand where the values stand: at the start of a column
// whose values are left-aligned, at its end when they are right-aligned.
// Reports and serial numbers sent stand before the call, those received
// after it.
enum class Align { Left, Right };
struct Column {
    const char* title;
    std::size_t width;
    Align align;
};
enum Col { Date, Time, Freq, Mode, RsOut, NrOut, Call, RsIn, NrIn, Grid, Dist, Points, kColumns };
constexpr Column kColumnsOf[kColumns] = {
    {"Date", 10, Align::Left}, {"Time", 4, Align::Left},  {"Freq", 8, Align::Right},
    {"Mode", 4, Align::Left},  {"RS", 3, Align::Left},    {"Nr", 4, Align::Left},
    {"Call", 10, Align::Left}, {"RS", 3, Align::Left},    {"Nr", 4, Align::Left},
    {"Grid", 6, Align::Left},  {"Dist", 5, Align::Right}, {"Pts", 4, Align::Right},
};

std::string JoinColumns(const std::string (&values)[kColumns]) {
    std::string line;
    line.reserve(88);
    for (int i = 0; i < kColumns; ++i) {
        if (i > 0) line += ' ';
        const Column& c = kColumnsOf[i];
        c.align == Align::Left ? AppendLeft(line, values[i], c.width)
                               : AppendRight(line, values[i], c.width);
    }
    return line;
}

}  // namespace

const std::string& LogViewHeading() {
    static const std::string heading = [] {
        std::string titles[kColumns];
        for (int i = 0; i < kColumns; ++i) titles[i] = kColumnsOf[i].title;
        return JoinColumns(titles);
    }();
    return heading;
}

std::string LogViewLine(const contest::LogRow& row, bool rework) {
    const std::string& time = row.timeText;  // "yyyy-mm-dd hh:nn:ss"
    const std::optional<int> km = contest::DistanceOf(row.Heading);
    const std::string points = contest::Trim(row.Points);

    std::string values[kColumns];
    values[Date] = Substring(time, 0, 10);
    values[Time] = Substring(time, 11, 2) + Substring(time, 14, 2);
    values[Freq] = row.Freq;
    values[Mode] = row.Mode;
    values[RsOut] = row.rptSent;
    values[NrOut] = row.nmbSent;
    values[Call] = row.callSign;
    values[RsIn] = row.rptRcvd;
    values[NrIn] = row.nmbRcvd;
    WholeNumber(row.Freq);     // a frequency that is no whole number of kHz stops the view
    values[Grid] = row.WLctr;  // on every band: a distance needs it
    if (km) values[Dist] = std::to_string(*km);
    // A re-work that scored nothing says so in place of its 0.
    values[Points] = rework && !points.empty() && WholeNumber(points) == 0 ? kNoPointsMark : points;
    std::string line = JoinColumns(values);
    // One line per contact: a line break in a value would split it.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    // Nothing is cut, and no blanks are left at the end of a line.
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

LogView BuildLogView(const std::vector<contest::LogRow>& rows, const tarvex::ContestRule& basis) {
    LogView view;
    const std::vector<bool> reworks = tarvex::ReworkRows(rows, basis);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const contest::LogRow& row = rows[i];
        try {
            std::string line = LogViewLine(row, reworks[i]);
            view.points += contest::PointsOf(row);
            view.lines.push_back(std::move(line));
            ++view.contacts;
        } catch (const contest::ConversionError& e) {
            view.error = "The log view stops at contact " + std::to_string(view.contacts + 1) +
                         " (" + row.callSign + " at " + row.timeText + "): " + e.what();
            break;
        }
    }
    return view;
}

}  // namespace morvel
