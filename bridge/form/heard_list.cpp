#include "heard_list.h"

#include <algorithm>

namespace tarvex {

std::string HeardLine(const HeardRow& row) {
    std::string line = row.call;
    line.resize(std::max<std::size_t>(line.size(), 10), ' ');
    std::string grid = row.grid;
    grid.resize(std::max<std::size_t>(grid.size(), 6), ' ');
    line += " " + grid;
    if (!row.km.empty()) line += " " + row.km + " km";
    if (!row.points.empty()) line += " " + row.points + " pts";
    if (!row.status.empty()) line += " " + row.status;
    if (!row.band.empty()) line += " (" + row.band + ")";
    return line;
}

std::vector<std::string> HeardLines(const std::vector<HeardRow>& rows) {
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    for (const HeardRow& row : rows) lines.push_back(HeardLine(row));
    if (lines.empty()) lines.push_back("No station heard in the last two minutes.");
    return lines;
}

std::string HeardSummary(const std::vector<HeardRow>& rows) {
    std::string text = "Heard:";
    if (rows.empty()) return text + " none";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HeardRow& r = rows[i];
        text += (i == 0 ? " " : ", ") + r.call;
        if (!r.points.empty() && r.status.rfind("dupe", 0) != 0) text += " " + r.points;
        if (!r.status.empty()) text += " " + r.status;
    }
    return text;
}

}  // namespace tarvex
