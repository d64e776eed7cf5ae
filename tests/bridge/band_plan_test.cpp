#include "band_plan.h"

#include <gtest/gtest.h>

#include "text.h"

namespace tarvex {
namespace {

// The band plan's worked table: names and numbers come from different
// ranges, and both ends of every range belong to it.
TEST(BandPlan, NameAndNumberOfEachFrequency) {
    struct Case {
        const char* khz;
        const char* name;
        const char* number;
    } cases[] = {
        {"475", "600 m", ""},
        {"1840", "160 m", "1"},
        {"3573", "80 m", "3"},
        {"7074", "40 m", "7"},
        {"10136", "30 m", "10"},
        {"14074", "20 m", "14"},
        {"24915", "12 m", "24"},
        {"24991", "", "24"},
        {"29700", "10 m", "29"},
        {"29701", "", "29"},
        {"50313", "6 m", "50"},
        {"70154", "4 m", "70"},
        {"144174", "2 m", "144"},
        {"222100", "1.25 m", "222"},
        {"432174", "70 cm", "420"},
        {"1296200", "23 cm", "1240"},
        {"2304000", "", "2304"},
        {"2400100", "", "2400"},
        {"3400100", "13 cm", "3400"},
        {"10368100", "3 cm", "10000"},
        {"24048100", "1.25 cm", "24048"},
        // range ends
        {"400", "600 m", ""},
        {"500", "600 m", ""},
        {"1800", "160 m", "1"},
        {"54000", "6 m", "50"},
        {"54001", "", "54"},
        {"420000", "", "420"},
        {"450000", "", "420"},
        {"450001", "", "450"},
        {"449999", "", "420"},
        {"1200000", "23 cm", "1200"},
        {"1239999", "23 cm", "1239"},
        {"1240000", "23 cm", "1240"},
        {"81000000", "4 mm", "81000"},
        {"47000000", "6.5 mm", "47000"},
        {"30", "", ""},
        {"999", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BandNameOf(c.khz), c.name) << c.khz;
        EXPECT_EQ(BandNumberOf(c.khz), c.number) << c.khz;
    }
}

// Messages name the low-frequency allocations as operators do.
TEST(BandPlan, SpokenNameOfTheLowBands) {
    struct Case {
        const char *khz, *name;
    } cases[] = {{"134", ""},      {"135", "2200 m"}, {"137", "2200 m"},
                 {"471", "600 m"}, {"472", "630 m"},  {"479", "630 m"},
                 {"480", "600 m"}, {"14074", "20 m"}, {"2304000", ""}};
    for (const auto& c : cases) EXPECT_EQ(SpokenBandName(c.khz), c.name) << c.khz;
}

TEST(BandPlan, TextThatIsNotAWholeNumberIsAnError) {
    for (const char* bad : {"", "14.074", "abc", "14074 "}) {
        EXPECT_THROW(BandNameOf(bad), contest::ConversionError) << bad;
        EXPECT_THROW(BandNumberOf(bad), contest::ConversionError) << bad;
    }
}

}  // namespace
}  // namespace tarvex
