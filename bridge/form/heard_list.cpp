#include "heard_list.h"

#include <algorithm>

namespace tarvex {

namespace {

// The heading of a row's group: its instance and band.
std::string GroupOf(const HeardRow& row) {
    return row.group.empty() ? row.band : row.group;
}

}  // namespace

std::string HeardLine(const HeardRow& row) {
    std::string line = row.call;
    line.resize(std::max<std::size_t>(line.size(), 10), ' ');
    std::string grid = row.grid;
    grid.resize(std::max<std::size_t>(grid.size(), 6), ' ');
    line += " " + grid;
    if (!row.km.empty()) line += " " + row.km + " km";
    if (!row.points.empty()) line += " " + row.points + " pts";
    if (!row.status.empty()) line += " " + row.status;
    return line;
}

std::vector<std::string> HeardLines(const std::vector<HeardRow>& rows) {
    std::vector<std::string> lines;
    std::size_t inGroup = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string group = GroupOf(rows[i]);
        if (i == 0 || group != GroupOf(rows[i - 1])) {
            lines.push_back(group);
            inGroup = 0;
        }
        if (++inGroup <= kHeardShownPerGroup) {
            lines.push_back("  " + HeardLine(rows[i]));
            continue;
        }
        // The rest of the group, counted once at its end.
        if (i + 1 == rows.size() || GroupOf(rows[i + 1]) != group)
            lines.push_back("  ... and " + std::to_string(inGroup - kHeardShownPerGroup) + " more");
    }
    if (lines.empty()) lines.push_back("No station heard in the last two minutes.");
    return lines;
}

std::string HeardSummary(const std::vector<HeardRow>& rows) {
    if (rows.empty()) return "Heard: none";
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const HeardRow& r = rows[i];
        const bool first = i == 0 || GroupOf(r) != GroupOf(rows[i - 1]);
        if (first) text += (i == 0 ? "Heard on " : "\nHeard on ") + GroupOf(r) + ": ";
        text += (first ? "" : ", ") + r.call;
        if (!r.points.empty() && r.status.rfind("dupe", 0) != 0) text += " " + r.points;
        if (!r.status.empty()) text += " " + r.status;
    }
    return text;
}

}  // namespace tarvex
