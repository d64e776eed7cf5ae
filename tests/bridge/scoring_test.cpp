#include "scoring.h"

#include <gtest/gtest.h>

#include <string>

#include "text.h"

namespace tarvex {
namespace {

// An eligible, fixed 20-metre contact with no heading; each case changes
// what it is about.
ScoringInputs Contact() {
    ScoringInputs in;
    in.iBand = "14";
    in.Freq = "14074";
    in.Mode = "FT8";
    in.callSign = "VK2ABC";
    in.homeSign = "VK2ABC";
    in.nmbSent = "001";
    in.nmbRcvd = "002";
    in.Edit1 = "VK3XYZ";
    in.MyCall = "VK3XYZ";
    in.MyGrid = "QF22AB";
    in.OtherGrid = "QF56CD";
    return in;
}

ScoringInputs OnBand(const char* iBand, const char* freq, const char* heading) {
    ScoringInputs in = Contact();
    in.iBand = iBand;
    in.Freq = freq;
    in.Heading = heading;
    return in;
}

// VHF: 6 m is distance times 1.7 rounded half to even on the exact product,
// 2 m the distance, higher bands their factor; the frequency, not the band
// number, decides whether the contact counts at all.
TEST(BasePointsVHF, DistancePointsOfEachBand) {
    struct Case {
        const char *iBand, *freq, *heading;
        int points;
    } cases[] = {
        {"50", "50313", "5/90", 8},          // 8.5 -> 8
        {"50", "50313", "15/90", 26},        // 25.5 -> 26
        {"50", "50313", "25/90", 42},        // 42.5 -> 42
        {"50", "50313", "35/90", 60},        // 59.5 -> 60
        {"50", "50313", "699/90", 1188},     // 1188.3
        {"50", "50313", "700/90", 700},      // from 700 km the distance itself
        {"50", "54000", "25000/90", 25000},  //
        {"50", "50313", "25001/90", 0},      // beyond every range
        {"50", "50313", "", 0},              // no heading: 0 km
        {"144", "144174", "300/10", 300},    //
        {"144", "148000", "700/10", 700},    //
        {"420", "432174", "100/10", 270},    // 70 cm
        {"420", "432174", "5/10", 14},       // 13.5 -> 14
        {"420", "432174", "15/10", 40},      // 40.5 -> 40
        {"1240", "1296200", "100/10", 370},  //
        {"2400", "2400100", "100/10", 410},  //
        {"3400", "3400100", "100/10", 540},  //
        {"5700", "5760100", "100/10", 640},  //
        {"10000", "10368100", "100/10", 740},
        {"24048", "24048100", "100/10", 1000},  // distance times 10
    };
    for (const auto& c : cases) {
        const VhfPoints p = BasePointsVHF(OnBand(c.iBand, c.freq, c.heading));
        EXPECT_EQ(p.points, c.points) << c.iBand << " " << c.heading;
        EXPECT_TRUE(p.onVhfFrequency) << c.freq;
    }
}

TEST(BasePointsVHF, OffTheVhfFrequenciesIsFlaggedApart) {
    struct Case {
        const char *iBand, *freq;
    } cases[] = {
        {"420", "460000"},    // above 420-450 MHz
        {"14", "14074"},      //
        {"3400", "3420000"},  // the band number lies in 3300-3450, the frequency above 3410
        {"10000", "10100000"}, {"50", "49999"},
    };
    for (const auto& c : cases) {
        const VhfPoints p = BasePointsVHF(OnBand(c.iBand, c.freq, "100/10"));
        EXPECT_FALSE(p.onVhfFrequency) << c.freq;
        EXPECT_EQ(p.points, 0) << c.freq;
    }
    EXPECT_TRUE(BasePointsVHF(OnBand("420", "450999", "100/10")).onVhfFrequency);
}

// JM: 1, 4 on CW, 2 when either station is portable (even on CW); the
// distance bonus on 6 m and on every band above 140.
TEST(BasePointsJM, BaseAndBonus) {
    struct Case {
        const char* what;
        const char *iBand, *freq, *mode, *heading;
        const char *callSign, *homeSign, *nmbSent, *nmbRcvd, *edit1;
        int points;
    } cases[] = {
        {"2 m CW 320 km", "144", "144050", "CW", "320/10", "VK2ABC", "VK2ABC", "001", "002",
         "VK3XYZ", 19},
        {"operator portable by serial", "144", "144050", "CW", "320/10", "VK2ABC", "VK2ABC", "001P",
         "002", "VK3XYZ", 32},
        {"operator portable by callsign", "144", "144050", "CW", "320/10", "VK2ABC", "VK2ABC",
         "001", "002", "VK3XYZ/P", 32},
        {"other /P", "144", "144050", "CW", "320/10", "VK2ABC/P", "VK2ABC", "001", "002", "VK3XYZ",
         17},
        {"other /M", "144", "144050", "CW", "320/10", "VK2ABC/M", "VK2ABC", "001", "002", "VK3XYZ",
         17},
        {"other portable by serial", "144", "144050", "CW", "320/10", "VK2ABC", "VK2ABC", "001",
         "002P", "VK3XYZ", 17},
        {"/P that is the home sign", "144", "144050", "CW", "320/10", "VK2ABC/P", "VK2ABC/P", "001",
         "002", "VK3XYZ", 19},
        {"6 m 400 km", "50", "50313", "FT8", "400/10", "VK2ABC", "VK2ABC", "001", "002", "VK3XYZ",
         3},
        {"6 m 400 km portable", "50", "50313", "FT8", "400/10", "VK2ABC", "VK2ABC", "001P", "002",
         "VK3XYZ", 4},
        {"6 m 60 km portable", "50", "50313", "FT8", "60/10", "VK2ABC", "VK2ABC", "001P", "002",
         "VK3XYZ", 7},
        {"2 m 49 km", "144", "144174", "FT8", "49/10", "VK2ABC", "VK2ABC", "001", "002", "VK3XYZ",
         2},
        {"2 m 50 km", "144", "144174", "FT8", "50/10", "VK2ABC", "VK2ABC", "001", "002", "VK3XYZ",
         3},
        {"2 m 299 km", "144", "144174", "FT8", "299/10", "VK2ABC", "VK2ABC", "001", "002", "VK3XYZ",
         11},
        {"2 m 25001 km", "144", "144174", "FT8", "25001/10", "VK2ABC", "VK2ABC", "001", "002",
         "VK3XYZ", 1},
        {"70 cm 100 km", "420", "432174", "FT8", "100/10", "VK2ABC", "VK2ABC", "001", "002",
         "VK3XYZ", 6},
        {"20 m CW", "14", "14050", "CW", "1530/10", "VK2ABC", "VK2ABC", "001", "002", "VK3XYZ", 4},
        {"20 m data", "14", "14074", "FT8", "1530/10", "VK2ABC", "VK2ABC", "001", "002", "VK3XYZ",
         1},
        {"4 m: no bonus", "70", "70154", "FT8", "100/10", "VK2ABC", "VK2ABC", "001", "002",
         "VK3XYZ", 1},
        {"2 m number off the frequency list", "144", "149000", "FT8", "100/10", "VK2ABC", "VK2ABC",
         "001", "002", "VK3XYZ", 1},
    };
    for (const auto& c : cases) {
        ScoringInputs in = OnBand(c.iBand, c.freq, c.heading);
        in.Mode = c.mode;
        in.callSign = c.callSign;
        in.homeSign = c.homeSign;
        in.nmbSent = c.nmbSent;
        in.nmbRcvd = c.nmbRcvd;
        in.Edit1 = c.edit1;
        EXPECT_EQ(BasePointsJM(in), c.points) << c.what;
    }
}

TEST(BasePointsAnzac, PointsByBandNumber) {
    struct Case {
        const char* iBand;
        int points;
    } cases[] = {{"3", 10}, {"7", 5},  {"14", 1},  {"21", 2}, {"28", 3},
                 {"1", 0},  {"10", 0}, {"144", 0}, {"29", 0}};
    for (const auto& c : cases) {
        ScoringInputs in = Contact();
        in.iBand = c.iBand;
        in.Freq = "not read";  // the rule goes by the band number alone
        EXPECT_EQ(BasePointsAnzac(in), c.points) << c.iBand;
    }
}

// RD: 1 plus the distance bonus (rounded up by half a point, exactly), the
// bonus dropped when the other locator is short, eligibility last.
TEST(BasePointsRD, DistanceBonusFromTheHeading) {
    struct Case {
        const char* what;
        const char *iBand, *freq, *heading, *nmbSent, *otherGrid;
        int points;
    } cases[] = {
        {"20 m", "14", "14074", "1530/10", "001", "QF56CD", 1},
        {"2 m at 0 km", "144", "144174", "", "001", "QF56CD", 3},
        {"6 m at 0 km", "50", "50313", "0/0", "001", "QF56CD", 3},
        {"6 m at 0 km portable", "50", "50313", "0/0", "001P", "QF56CD", 5},
        {"70 cm at 0 km", "420", "432174", "", "001", "QF56CD", 1},
        {"2 m 120 km", "144", "144174", "120/10", "001", "QF56CD", 7},             // 5.5 -> 6
        {"2 m 120 km portable", "144", "144174", "120/10", "001P", "QF56CD", 11},  // 10.5 -> 10
        {"2 m 400 km", "144", "144174", "400/10", "001", "QF56CD", 1},
        {"2 m 600 km", "144", "144174", "600/10", "001", "QF56CD", 17},  // 15.5 -> 16
        {"2 m 120 km, 4-char locator", "144", "144174", "120/10", "001", "QF56", 1},
        {"6 m 60 km", "50", "50313", "60/10", "001", "QF56CD", 10},              // 9.0
        {"6 m 200 km", "50", "50313", "200/10", "001", "QF56CD", 19},            // 17.5 -> 18
        {"6 m 200 km portable", "50", "50313", "200/10", "001P", "QF56CD", 35},  // 34.5 -> 34
        {"6 m 600 km", "50", "50313", "600/10", "001", "QF56CD", 5},             // 3.9 -> 4
        {"70 cm 100 km", "420", "432174", "100/10", "001", "QF56CD", 271},       // 270.5 -> 270
        {"70 cm 10 km", "420", "432174", "10/10", "001", "QF56CD", 29},          // 27.5 -> 28
        {"70 cm 20 km", "420", "432174", "20/10", "001", "QF56CD", 55},          // 54.5 -> 54
        {"70 cm 100 km, 4-char locator", "420", "432174", "100/10", "001", "QF56", 271},
        {"24 GHz 100 km", "24048", "24048100", "100/10", "001", "QF56CD", 1001},
        {"2 m number off the frequency list", "144", "149000", "120/10", "001", "QF56CD", 1},
    };
    for (const auto& c : cases) {
        ScoringInputs in = OnBand(c.iBand, c.freq, c.heading);
        in.nmbSent = c.nmbSent;
        in.OtherGrid = c.otherGrid;
        EXPECT_EQ(BasePointsRD(in), c.points) << c.what;
    }
}

TEST(BasePointsRD, EligibilityOfCallsignsAndLocatorField) {
    struct Case {
        const char *callSign, *myCall, *myGrid;
        int points;
    } cases[] = {
        {"VK2ABC", "VK3XYZ", "QF22AB", 1}, {"ZL1AA", "VK3XYZ", "QF22AB", 1},
        {"P29XX", "VI3ANZ", "PH57", 1},    {"AX2A", "ZM1Z", "RF80", 1},
        {"K1ABC", "VK3XYZ", "QF22AB", 0},  {"VK2ABC", "W1AW", "QF22AB", 0},
        {"VK2ABC", "VK3XYZ", "FN31", 0},   {"V", "VK3XYZ", "QF22AB", 0},
        {"VK2ABC", "VK3XYZ", "", 0},       {"VK2ABC", "", "QF22AB", 0},
        {"K VK", "VK3XYZ", "QF22AB", 0},   {"I VK2", "VK3XYZ", "QF22AB", 0},
    };
    for (const auto& c : cases) {
        ScoringInputs in = Contact();
        in.callSign = c.callSign;
        in.MyCall = c.myCall;
        in.MyGrid = c.myGrid;
        EXPECT_EQ(BasePointsRD(in), c.points) << c.callSign << " " << c.myCall << " " << c.myGrid;
    }
}

// Numbers that are not whole numbers stop the rule.
TEST(Scoring, TextThatIsNotAWholeNumberIsAConversionError) {
    const auto throwsAll = [](const ScoringInputs& in, bool anzacToo) {
        EXPECT_THROW(BasePointsRD(in), contest::ConversionError);
        EXPECT_THROW(BasePointsJM(in), contest::ConversionError);
        EXPECT_THROW(BasePointsVHF(in), contest::ConversionError);
        if (anzacToo) {
            EXPECT_THROW(BasePointsAnzac(in), contest::ConversionError);
        } else {
            EXPECT_NO_THROW(BasePointsAnzac(in));
        }
    };
    for (const char* band : {"", "14.0", "x"}) {
        SCOPED_TRACE(band);
        throwsAll(OnBand(band, "144174", "100/10"), true);
    }
    for (const char* freq : {"", "144.174"}) {
        SCOPED_TRACE(freq);
        throwsAll(OnBand("144", freq, "100/10"), false);
    }
    for (const char* heading : {"abc/10", "/10", "1.5/10"}) {
        SCOPED_TRACE(heading);
        throwsAll(OnBand("144", "144174", heading), false);
    }
    try {
        BasePointsJM(OnBand("144", "144174", "12a/10"));
        FAIL() << "no error";
    } catch (const contest::ConversionError& e) {
        EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
    }
}

TEST(HeadingDistance, NumberBeforeTheSlash) {
    EXPECT_EQ(HeadingDistance("1530/245"), 1530);
    EXPECT_EQ(HeadingDistance("0/0"), 0);
    EXPECT_EQ(HeadingDistance(""), 0);
    EXPECT_EQ(HeadingDistance("77"), 77);
    EXPECT_THROW(HeadingDistance("a/1"), contest::ConversionError);
}

// Every input comes from its own field: a swap would move portability or
// eligibility onto the wrong station.
TEST(ScoringInputsOf, TakesEachFieldFromItsSource) {
    TQsoRecord qso;
    qso.iBand = "144";
    qso.Freq = "144174";
    qso.Mode = "CW";
    qso.callSign = "VK2ABC/P";
    qso.homeSign = "VK2ABC";
    qso.nmbSent = "001";
    qso.nmbRcvd = "002";
    qso.Heading = "320/10";
    const TStationState station{"VK3XYZ", "QF22AB", "QF56CD"};
    const ScoringInputs in = ScoringInputsOf(qso, station, "VK3XYZ/P");
    EXPECT_EQ(in.iBand, "144");
    EXPECT_EQ(in.Freq, "144174");
    EXPECT_EQ(in.Mode, "CW");
    EXPECT_EQ(in.callSign, "VK2ABC/P");
    EXPECT_EQ(in.homeSign, "VK2ABC");
    EXPECT_EQ(in.nmbSent, "001");
    EXPECT_EQ(in.nmbRcvd, "002");
    EXPECT_EQ(in.Heading, "320/10");
    EXPECT_EQ(in.Edit1, "VK3XYZ/P");
    EXPECT_EQ(in.MyCall, "VK3XYZ");
    EXPECT_EQ(in.MyGrid, "QF22AB");
    EXPECT_EQ(in.OtherGrid, "QF56CD");
}

}  // namespace
}  // namespace tarvex
