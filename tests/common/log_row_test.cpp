// The distance and bearing of a heading, and the history box's text of rows.
#include "log_row.h"

#include <gtest/gtest.h>

namespace contest {
namespace {

TEST(Heading, DistanceAndBearingParts) {
    const struct {
        const char* heading;
        std::optional<int> distance, bearing;
    } cases[] = {
        {"712/225", 712, 225},
        {"0/0", 0, 0},
        {" 85 /10", 85, 10},                 // blanks around a part
        {"+85/10", 85, 10},                  // a sign, as the integer reading allows
        {"85", std::nullopt, std::nullopt},  // no "/": neither part
        {"", std::nullopt, std::nullopt},
        {"/45", std::nullopt, 45},
        {"85/", 85, std::nullopt},
        {"12a/10", std::nullopt, 10},
        {"85/10/x", 85, std::nullopt},  // the bearing is all after the first "/"
        {"12.5/10", std::nullopt, 10},
        {"99999999999/1", std::nullopt, 1},  // beyond int
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DistanceOf(c.heading), c.distance) << c.heading;
        EXPECT_EQ(BearingOf(c.heading), c.bearing) << c.heading;
    }
}

TEST(HistoryText, ElevenValuesPerRowOrTheNoRowsLine) {
    LogRow row{"VK2XY",
               "VK3AB",
               "14074",
               "FT8",
               "20 m",
               "14",
               "712/45",
               "2",
               "QF22",
               "QF56",
               "2024-04-27 01:02:03",
               "-10",
               "001",
               "-12",
               "005",
               "FT8"};
    EXPECT_EQ(HistoryLine(row),
              "VK2XY,VK3AB,14074,FT8,20 m,14,712/45,2,QF22,QF56,2024-04-27 01:02:03,");
    EXPECT_EQ(HistoryText({row, LogRow{}}), HistoryLine(row) + "\r\n,,,,,,,,,,,\r\n");
    EXPECT_EQ(HistoryText({}), kNoRowsLine);
}

}  // namespace
}  // namespace contest
