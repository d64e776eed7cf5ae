// The lines of the active log view: one fixed-width line per contact, built
// from the stored rows, with the number of contacts and the sum of their
// points. Works with: the log rows (contest_db.h, ReadLogRows) and the
// window's log box (manager_form.h).
#pragma once

#include <string>
#include <vector>

#include "log_reworks.h"
#include "log_row.h"
#include "qso_record.h"

namespace morvel {

// What the points column shows for a re-work: a contact that the contest's
// re-work rule left without points (log_reworks.h).
inline constexpr const char* kNoPointsMark = "dupe";

// The column heading shown above the view, in the same fixed-pitch font:
// each title stands over its column's values.
const std::string& LogViewHeading();

// The view line of one stored contact: date, time, frequency, mode, report
// and number sent, call, report and number received, locator (above 30 MHz
// only, its column kept blank below), distance and points, one blank between
// columns; a value longer than its column stays whole and moves the rest
// right. A line break (any control character) in a value is a blank, so
// that the line stays one. A re-work of no points shows kNoPointsMark for
// its points. The frequency
// and the points are read as whole numbers; a value that is not one throws
// ConversionError.
std::string LogViewLine(const contest::LogRow& row, bool rework = false);

struct LogView {
    std::vector<std::string> lines;  // one per contact, oldest first
    int contacts = 0;                // the contacts shown
    long long points = 0;            // the sum of their points
    // Empty, or why the rebuild stopped: it names the contact whose
    // frequency or points are not whole numbers. The lines and counts then
    // cover the contacts before it.
    std::string error;
};

// The whole view from the rows, oldest first, the re-works those of the
// contest's basis (ReworkRows): no rows give no line and both counts 0.
// Empty points count as 0 and an empty frequency as not above the bound:
// rows made by another program may leave them out.
LogView BuildLogView(const std::vector<contest::LogRow>& rows, const tarvex::ContestRule& basis);

}  // namespace morvel
