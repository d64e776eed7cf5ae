#include "log_row.h"

#include <cstdint>
#include <limits>

#include "text.h"

namespace contest {
namespace {

// A whole number in the range of int, blanks around it allowed.
std::optional<int> WholeNumber(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::string HistoryLine(const LogRow& row) {
    std::string line;
    for (const std::string* value :
         {&row.homeSign, &row.callSign, &row.Freq, &row.Mode, &row.Band, &row.iBand, &row.Heading,
          &row.Points, &row.WLctr, &row.ALctr, &row.timeText})
        line += *value + ",";
    return line;
}

std::string HistoryText(const std::vector<LogRow>& rows) {
    if (rows.empty()) return std::string(kNoRowsLine);
    std::string text;
    for (const LogRow& row : rows) text += HistoryLine(row) + "\r\n";
    return text;
}

std::optional<int> DistanceOf(std::string_view heading) {
    const std::size_t slash = heading.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return WholeNumber(heading.substr(0, slash));
}

std::optional<int> BearingOf(std::string_view heading) {
    const std::size_t slash = heading.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return WholeNumber(heading.substr(slash + 1));
}

long long PointsOf(const LogRow& row) {
    return row.Points.empty() ? 0 : StrToInt64(row.Points);
}

}  // namespace contest
