// Helpers for the submission writer tests: contacts as stored rows.
#pragma once

#include <string>
#include <vector>

#include "log_row.h"
#include "version.h"

namespace morvel::testing {

// The exports' maker line: the programs' one version text, as the windows
// show it.
inline std::string CreatedBy() {
    return "CREATED-BY: Havrel Morvel (Ver " + contest::GetVersionText() + ")";
}

struct Contact {
    std::string callSign, Freq, Mode, Band, iBand, Heading, Points, WLctr, zDTime, rptSent, nmbSent,
        rptRcvd, nmbRcvd;
};

// The stored row of a contact made by station VK2XY at QF56OD.
inline contest::LogRow Row(const Contact& c) {
    return contest::LogRow{"VK2XY",   c.callSign, c.Freq,    c.Mode,   c.Band,   c.iBand,
                           c.Heading, c.Points,   c.WLctr,   "QF56OD", c.zDTime, c.rptSent,
                           c.nmbSent, c.rptRcvd,  c.nmbRcvd, "",       ""};
}

inline std::vector<contest::LogRow> Rows(const std::vector<Contact>& contacts) {
    std::vector<contest::LogRow> rows;
    for (const Contact& c : contacts) rows.push_back(Row(c));
    return rows;
}

}  // namespace morvel::testing
