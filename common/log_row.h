// One contLog row as both programs read it back: named fields, each value
// whole (a comma, quote or line break inside a value never shifts another).
// Works with: contest_db.h (the reader), the log view, the exports, the
// re-work check and the bridge's history box.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace contest {

struct LogRow {
    std::string homeSign;  // sql_homeSign
    std::string callSign;  // sql_callSign
    std::string Freq;      // sql_Freq, whole kHz as text
    std::string Mode;      // sql_Mode
    std::string Band;      // sql_Band, e.g. "20 m"
    std::string iBand;     // sql_iBand, e.g. "14", "144"
    std::string Heading;   // sql_Heading, "distance/bearing" or empty
    std::string Points;    // sql_Points
    std::string WLctr;     // sql_WLctr, the worked station's locator
    std::string ALctr;     // sql_ALctr, the station's own locator
    std::string timeText;  // sql_zDTime as "yyyy-mm-dd hh:nn:ss", empty when absent
    std::string rptSent, nmbSent, rptRcvd, nmbRcvd;
    // sql_pcMode: the mode as WSJT-X named it ("FT8", "FT4", "Q65", ...),
    // where sql_Mode holds "DIG"; empty in rows written without it.
    std::string pcMode;
    std::string rowId;  // sql_rowId, the contact's entry number; empty when the table has none
};

// What the history box shows in place of rows when there are none.
inline constexpr std::string_view kNoRowsLine = ",,,,,";

// The history box's line of a row: homeSign, callSign, Freq, Mode, Band,
// iBand, Heading, Points, WLctr, ALctr and the time, each followed by ",".
// For showing only: a value holding "," is shown as it is.
std::string HistoryLine(const LogRow& row);
// The history box's text: each row's line followed by CR LF, or kNoRowsLine
// alone (without a line end) when there is no row.
std::string HistoryText(const std::vector<LogRow>& rows);

// The distance in km of a "distance/bearing" text; nothing when the text has
// no "/" or the part before it is not a whole number.
std::optional<int> DistanceOf(std::string_view heading);
// The bearing in degrees of a "distance/bearing" text; nothing when absent
// or not a whole number.
std::optional<int> BearingOf(std::string_view heading);

// The points of a row as the log view and the statistics add them up: an
// empty value counts as 0 (rows made by another program may leave it out);
// a value that is not a whole number throws ConversionError.
long long PointsOf(const LogRow& row);

}  // namespace contest
