// One contLog row as both programs read it back: named fields, each value
// whole (a comma, quote or line break inside a value never shifts another).
// Works with: contest_db.h (the reader), the log view, the exports, the
// re-work check and the statistics.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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
};

// The distance in km of a "distance/bearing" text; nothing when the text has
// no "/" or the part before it is not a whole number.
std::optional<int> DistanceOf(std::string_view heading);
// The bearing in degrees of a "distance/bearing" text; nothing when absent
// or not a whole number.
std::optional<int> BearingOf(std::string_view heading);

}  // namespace contest
