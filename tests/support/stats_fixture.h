// A small VHF log whose statistics are worked out by hand (see the
// statistics tests): seven contacts on four bands between 01:05 and 03:05
// UTC, one re-work, one contact without a locator.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "log_row.h"
#include "qso_record.h"
#include "sqlite_db.h"

namespace testing_support {

inline contest::LogRow StatsRow(const std::string& time, const std::string& call,
                                const std::string& freq, const std::string& band,
                                const std::string& points, const std::string& locator,
                                const std::string& heading) {
    contest::LogRow row;
    row.homeSign = "VK2XY";
    row.callSign = call;
    row.Freq = freq;
    row.Mode = "FT8";
    row.Band = band;
    row.Heading = heading;
    row.Points = points;
    row.WLctr = locator;
    row.ALctr = "QF56OD";
    row.timeText = "2024-06-15 " + time;
    return row;
}

// By hand:
//   last contact 03:05:00; last 10 min (after 02:55:00): 02:55:01, 03:05:00 = 2;
//   last 60 min (after 02:05:00): 02:55:00, 02:55:01, 03:05:00 = 3;
//   best 60 min: 02:04:59 .. 02:55:01 = 4;
//   hours 01: 2 m 1, 70 cm 1; 02: 6 m 1, 2 m 2, 23 cm 1; 03: 70 cm 1;
//   6 m 1/1 pt; 2 m 3/4 pts/1 re-work/VK5EE PF95 840; 70 cm 2/8/VK2FF QF57 95;
//   23 cm 1/8/VK1DD QF44 250; total 7 contacts, 21 points, 1 re-work;
//   map: six dots, VK4CC without a locator.
inline std::vector<contest::LogRow> StatsFixture() {
    return {
        StatsRow("01:05:00", "VK3AA", "144174", "2 m", "2", "QF22LC", "712/225"),
        StatsRow("01:40:00", "VK2BB", "432100", "70 cm", "4", "QF56", "10/90"),
        StatsRow("02:04:59", "VK3AA", "144174", "2 m", "0", "QF22LC", "712/225"),
        StatsRow("02:05:00", "VK4CC", "50313", "6 m", "1", "", ""),
        StatsRow("02:55:00", "VK1DD", "1296100", "23 cm", "8", "QF44", "250/200"),
        StatsRow("02:55:01", "VK5EE", "144174", "2 m", "2", "PF95", "840/250"),
        StatsRow("03:05:00", "VK2FF", "432100", "70 cm", "4", "QF57", "95/20"),
    };
}

// The fixture is a VHF contest's log: its re-works are those of the VHF rule.
inline constexpr tarvex::TScoringBasis kStatsBasis = tarvex::TScoringBasis::sbVHF;

// Stores rows into the contLog table of a contest database, as the bridge
// would have written them.
inline void StoreRows(const std::filesystem::path& db, const std::vector<contest::LogRow>& rows) {
    contest::SqliteDb conn(db);
    contest::SqliteStatement insert(
        conn,
        "insert into contLog (sql_zDTime, sql_homeSign, sql_callSign, sql_Freq, sql_Mode, "
        "sql_Band, sql_Heading, sql_Points, sql_WLctr, sql_ALctr) values (?,?,?,?,?,?,?,?,?,?)");
    for (const contest::LogRow& r : rows) {
        const std::string* values[] = {&r.timeText, &r.homeSign, &r.callSign, &r.Freq,  &r.Mode,
                                       &r.Band,     &r.Heading,  &r.Points,   &r.WLctr, &r.ALctr};
        for (int k = 0; k < 10; ++k) insert.BindText(k + 1, *values[k]);
        insert.Step();
        insert.Reset();
    }
}

}  // namespace testing_support
