#include "log_view.h"

#include <optional>

#include "text.h"

namespace morvel {

const char* const kLogViewHeading =
    "Date              Time           Freq        Mode     RSout  NrOut     Call                  "
    "RSIn   NrIn          Grid       Dist KM";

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

}  // namespace

std::string LogViewLine(const contest::LogRow& row) {
    const std::string& time = row.timeText;  // "yyyy-mm-dd hh:nn:ss"
    const std::optional<int> km = contest::DistanceOf(row.Heading);

    std::string line;
    line.reserve(96);
    line += Substring(time, 0, 10) + " ";
    line += Substring(time, 11, 2) + Substring(time, 14, 2) + " ";
    AppendRight(line, row.Freq, 9);
    line += "  ";
    AppendLeft(line, row.Mode, 6);
    AppendLeft(line, row.rptSent, 4);
    AppendLeft(line, row.nmbSent, 6);
    AppendLeft(line, row.callSign, 11);
    AppendLeft(line, row.rptRcvd, 4);
    AppendLeft(line, row.nmbRcvd, 6);
    if (WholeNumber(row.Freq) > kGridColumnAboveKHz) AppendLeft(line, row.WLctr, 6);
    line += " ";
    AppendLeft(line, km ? std::to_string(*km) : std::string(), 8);
    // One line per contact: a line break in a value would split it.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return line;
}

LogView BuildLogView(const std::vector<contest::LogRow>& rows) {
    LogView view;
    for (const contest::LogRow& row : rows) {
        try {
            std::string line = LogViewLine(row);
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
