#include "locator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tarvex {
namespace {

// Positions: a 4-character locator is its square's south-west corner, a
// 6-character one the centre of its subsquare; later characters, the case
// and a missing sixth character must not move it.
TEST(LocatorToLatLon, PlacesEachLocatorForm) {
    struct Case {
        const char* locator;
        double lat, lon;
    } cases[] = {
        {"JJ00", 0, 0},       // the square at (0, 0)
        {"AA00", -90, -180},  // the first square
        {"RR99", 89, 178},    // the last square's corner
        {"QF56", -34, 150},   //
        {"QF56OD", -34 + 3.0 / 24 + 1.0 / 48, 150 + 14.0 / 12 + 1.0 / 24},
        {"JO62QM", 52 + 12.0 / 24 + 1.0 / 48, 12 + 16.0 / 12 + 1.0 / 24},
        {"JO62QM48", 52 + 12.0 / 24 + 1.0 / 48, 12 + 16.0 / 12 + 1.0 / 24},
        {"jo62qm", 52 + 12.0 / 24 + 1.0 / 48, 12 + 16.0 / 12 + 1.0 / 24},
        {"JO62Q", 52, 12},  // five characters read as the first four
        {"\xff"
         "J00",
         0, (255 - 'A') * 20 - 180},  // an off-grid byte counts as unsigned
        {"JO6", 0, 0},                // too short: (0, 0)
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        const LatLon p = LocatorToLatLon(c.locator);
        EXPECT_NEAR(p.lat, c.lat, 1e-9) << c.locator;
        EXPECT_NEAR(p.lon, c.lon, 1e-9) << c.locator;
    }
}

// Distances and bearings of well-known pairs, worked out separately with the
// haversine distance and the atan2 form of the initial course (not the
// arccos steps the code uses). The bearing includes the extra 0.1 degree
// before rounding: several rows would round the other way without it.
TEST(DistanceBearing, AgreesWithIndependentGreatCircleFigures) {
    struct Case {
        const char* mine;
        const char* other;
        long long km, degrees;  // course before +0.1 in the comment
    } cases[] = {
        {"JO62QM", "IO91WM", 929, 269},    // 268.498
        {"IO91WM", "JO62QM", 929, 78},     // 77.838
        {"FN31PR", "JO62QM", 6227, 47},    // 47.076
        {"QF56OD", "RE78IR", 2221, 119},   // 118.660
        {"PM95VQ", "QF22LE", 8190, 176},   // 175.748
        {"IO91WM", "FN20XR", 5571, 288},   // 288.360
        {"QF22LE", "QF56OD", 715, 54},     // 53.868
        {"QF56OD", "QF22LE", 715, 230},    // 230.205
        {"QF56OD", "RF72", 2098, 109},     // 109.245, to a square's corner
        {"FN31PR", "PM95VQ", 10793, 334},  // 333.913
        {"QF56OD", "IO91WM", 16992, 319},  // 319.213, the long way round
        {"RE78IR", "DM04", 10700, 49},     // 49.253, across the date line
        {"JO67PM", "JO62QM", 556, 180},    // 179.418
        {"JO01", "JN58", 795, 111},        // 110.928
        {"FN42", "FN31", 200, 237},        // 236.939
        {"JJ00AA", "JJ00", 5, 244},        // own subsquare to its corner: not 0
        {"QF56OD", "QF56", 113, 261},      // 261.387
        {"JO62QM48", "IO91WM", 929, 269},  // eight characters count as six
        {"jo62qm", "io91wm", 929, 269},    // case does not matter
    };
    for (const auto& c : cases) {
        const DistanceAndBearing r = DistanceBearing(c.mine, c.other);
        EXPECT_EQ(r.km, c.km) << c.mine << " -> " << c.other;
        EXPECT_EQ(r.degrees, c.degrees) << c.mine << " -> " << c.other;
    }
}

TEST(DistanceBearing, CardinalDirections) {
    // Due south along one meridian: exactly 180 (plus 0.1 rounds back).
    EXPECT_EQ(DistanceBearing("JJ05", "JJ00").km, 556);
    EXPECT_EQ(DistanceBearing("JJ05", "JJ00").degrees, 180);

    // Due north: the course cosine is 1 or a hair below it, so 0 or 360.
    const DistanceAndBearing north = DistanceBearing("JJ00", "JJ05");
    EXPECT_EQ(north.km, 556);
    EXPECT_TRUE(north.degrees == 0 || north.degrees == 360) << north.degrees;

    // Due east on the equator: both latitudes 0, my latitude is nudged by a
    // millionth of a degree and the course stays 90.
    const DistanceAndBearing east = DistanceBearing("JJ00", "KJ00");
    EXPECT_EQ(east.km, 2224);
    EXPECT_EQ(east.degrees, 90);
    EXPECT_EQ(DistanceBearing("KJ00", "JJ00").degrees, 270);
}

TEST(DistanceBearing, CourseJustBelowNorthIsReportedAs360) {
    // Course 359.487: with the extra 0.1 it rounds to 360, which stays 360.
    const DistanceAndBearing r = DistanceBearing("JO62QM", "JO67PM");
    EXPECT_EQ(r.km, 556);
    EXPECT_EQ(r.degrees, 360);
    // Corner to corner of the grid, course 359.958.
    EXPECT_EQ(DistanceBearing("AA00AA", "RR99XX").degrees, 360);
    EXPECT_EQ(DistanceBearing("AA00AA", "RR99XX").km, 20010);
}

TEST(DistanceBearing, IdenticalPositionsGiveZeroZero) {
    for (const auto& [a, b] : {std::pair{"JN58TD", "JN58TD"}, std::pair{"JN58TD", "jn58td"},
                               std::pair{"JN58TD", "JN58TD77"}, std::pair{"JN58", "JN58"},
                               std::pair{"", "AB"}, std::pair{"JJ00", "X"}}) {
        const DistanceAndBearing r = DistanceBearing(a, b);
        EXPECT_EQ(r.km, 0) << a << " " << b;
        EXPECT_EQ(r.degrees, 0) << a << " " << b;
    }
}

// Characters outside the letter and digit ranges are not rejected: they give
// positions off the grid, and the arithmetic must still give whole numbers
// in range (a NaN turned into an integer would be undefined behaviour).
TEST(DistanceBearing, OffGridCharactersStillGiveFiguresInRange) {
    const std::string odd[] = {"ZZ99ZZ", "@@@@",   "\xff\xff\x80\x80",
                               "AA!!",   "JJ00:;", std::string("\0\0\0\0\0\0", 6),
                               "~~~~~~", "SS00",   "A0A0",
                               "RR99",   "AA00",   "JJ00",
                               "JO62QM"};
    for (const std::string& a : odd) {
        for (const std::string& b : odd) {
            const DistanceAndBearing r = DistanceBearing(a, b);
            EXPECT_GE(r.km, 0);
            EXPECT_LE(r.km, 20016);  // half the circumference
            EXPECT_GE(r.degrees, 0);
            EXPECT_LE(r.degrees, 360);
        }
    }
    // Two points a whole turn of longitude apart are one place (the first
    // pair is then 1e-6 degree apart by the equator nudge). In the second
    // pair the cosine of the central angle comes out a hair above 1, which
    // must not turn into a NaN distance.
    for (const auto& [a, b] : {std::pair{"JJ00", "\x5cJ00"}, std::pair{"AA00AL", "SA00AL"}}) {
        const DistanceAndBearing r = DistanceBearing(a, b);
        EXPECT_EQ(r.km, 0) << a << " " << b;
        EXPECT_TRUE(r.degrees >= 0 && r.degrees <= 360) << a << " " << b << " " << r.degrees;
    }
}

TEST(ComputeHeading, JoinsDistanceAndBearingAndKeepsTheLocators) {
    TStationState station{"VK2XY", "OLDGRID", "OLDOTHER"};
    EXPECT_EQ(ComputeHeading("JO62QM", "IO91WM", station), "929/269");
    EXPECT_EQ(station.MyGrid, "JO62QM");
    EXPECT_EQ(station.OtherGrid, "IO91WM");

    EXPECT_EQ(ComputeHeading("JN58TD", "JN58TD", station), "0/0");

    // A locator shorter than four characters is (0, 0) and still reported.
    EXPECT_EQ(ComputeHeading("JJ00", "AB", station), "0/0");
    EXPECT_EQ(ComputeHeading("JJ05", "AB", station), "556/180");
    EXPECT_EQ(station.OtherGrid, "AB");
}

TEST(ComputeHeading, EitherLocatorEmptyDoesNothing) {
    TStationState station{"VK2XY", "QF56OD", "QF22LE"};
    EXPECT_EQ(ComputeHeading("", "IO91WM", station), "");
    EXPECT_EQ(ComputeHeading("JO62QM", "", station), "");
    EXPECT_EQ(station.MyGrid, "QF56OD");
    EXPECT_EQ(station.OtherGrid, "QF22LE");
}

}  // namespace
}  // namespace tarvex
