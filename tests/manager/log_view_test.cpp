// The active log view's lines and counts from the stored rows.
#include "log_view.h"

#include <gtest/gtest.h>

#include "text.h"

namespace morvel {
namespace {

using contest::LogRow;
// Re-works are judged in their own tests (rework_marks_test.cpp).
constexpr auto kNoRule = tarvex::TScoringBasis::sbNone;

// A stored 20 m contact with the values that vary in these tests.
LogRow Row(const std::string& call, const std::string& freq, const std::string& points,
           const std::string& heading = "712/45", const std::string& time = "2024-06-15 01:02:03") {
    LogRow r;
    r.homeSign = r.callSign = call;
    r.Freq = freq;
    r.Mode = "DIG";
    r.Band = "20 m";
    r.iBand = "14";
    r.Heading = heading;
    r.Points = points;
    r.WLctr = "QF22LC";
    r.ALctr = "QF56OD";
    r.timeText = time;
    r.rptSent = "-10";
    r.nmbSent = "001";
    r.rptRcvd = "-12";
    r.nmbRcvd = "005";
    return r;
}

struct LineCase {
    const char* what;
    LogRow row;
    std::string viewLine;
};

TEST(LogViewLine, FixedWidthColumns) {
    const LineCase cases[] = {
        {"HF: the locator shown as on any band", Row("VK3AB", "14074", "2"),
         "2024-06-15 0102    14074 DIG  -10 001  VK3AB      -12 005  QF22LC   712    2"},
        {"VHF: the locator before the distance", Row("VK3AB", "144174", "2"),
         "2024-06-15 0102   144174 DIG  -10 001  VK3AB      -12 005  QF22LC   712    2"},
        {"no locator: the column stays blank",
         [] {
             LogRow r = Row("VK3AB", "14074", "2");
             r.WLctr.clear();
             return r;
         }(),
         "2024-06-15 0102    14074 DIG  -10 001  VK3AB      -12 005           712    2"},
        {"a 12-character callsign moves the rest right, uncut", Row("VK3ABC/P1234", "14074", "2"),
         "2024-06-15 0102    14074 DIG  -10 001  VK3ABC/P1234 -12 005  QF22LC   712    2"},
        {"a heading without '/' gives no distance", Row("VK3AB", "14074", "2", "712"),
         "2024-06-15 0102    14074 DIG  -10 001  VK3AB      -12 005  QF22LC          2"},
        {"no time: date and time are empty", Row("VK3AB", "7074", "2", "712/45", ""),
         "                    7074 DIG  -10 001  VK3AB      -12 005  QF22LC   712    2"},
        {"a contact of no points that is no re-work shows its 0", Row("VK3AB", "14074", "0"),
         "2024-06-15 0102    14074 DIG  -10 001  VK3AB      -12 005  QF22LC   712    0"},
        {"no points given (no scoring): nothing shown", Row("VK3AB", "14074", ""),
         "2024-06-15 0102    14074 DIG  -10 001  VK3AB      -12 005  QF22LC   712"},
        {"a comma and a quote stay, a line break is a blank", Row("VK4,\"Q\r\n", "14074", "2"),
         "2024-06-15 0102    14074 DIG  -10 001  VK4,\"Q     -12 005  QF22LC   712    2"},
    };
    for (const LineCase& c : cases) EXPECT_EQ(LogViewLine(c.row), c.viewLine) << c.what;
}

// The words of a text, each with the columns where it starts and ends.
struct Word {
    std::string text;
    std::size_t start, end;
};
std::vector<Word> Words(const std::string& s) {
    std::vector<Word> words;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < s.size() && s[i] != ' ') ++i;
        words.push_back({s.substr(start, i - start), start, i});
    }
    return words;
}

// The view reads as a table: each title of the heading stands over its
// column's values, at the column's start for text and at its end for the
// numbers aligned right, with the shortest and the longest usual values.
TEST(LogViewHeading, EachTitleStandsOverItsColumnsValues) {
    const std::vector<std::string> titles{"Date", "Time", "Freq", "Mode", "RS",   "Nr",
                                          "Call", "RS",   "Nr",   "Grid", "Dist", "Pts"};
    const std::vector<bool> atEnd{false, false, true,  false, false, false,
                                  false, false, false, false, true,  true};
    const std::vector<Word> heading = Words(LogViewHeading());
    ASSERT_EQ(heading.size(), titles.size()) << LogViewHeading();
    for (std::size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(heading[i].text, titles[i]);

    LogRow shortest = Row("K1A", "50313", "1", "7/45");
    shortest.rptSent = shortest.rptRcvd = "59";
    shortest.nmbSent = shortest.nmbRcvd = "1";
    LogRow longest = Row("VK2XYZ/QRP", "10368100", "1114", "19999/45");
    longest.nmbSent = longest.nmbRcvd = "0123";
    longest.Mode = "SSB";
    for (const LogRow& row : {shortest, longest}) {
        const std::string line = LogViewLine(row);
        const std::vector<Word> words = Words(line);
        ASSERT_EQ(words.size(), titles.size()) << line;
        for (std::size_t i = 0; i < titles.size(); ++i)
            EXPECT_EQ(atEnd[i] ? words[i].end : words[i].start,
                      atEnd[i] ? heading[i].end : heading[i].start)
                << titles[i] << " in\n"
                << LogViewHeading() << "\n"
                << line;
    }

    // A blank locator keeps the distance and the points in their columns;
    // so does the mark of no points.
    LogRow noLocator = Row("VK3AB", "14074", "0");
    noLocator.WLctr.clear();
    const std::vector<Word> hf = Words(LogViewLine(noLocator, true));
    ASSERT_EQ(hf.size(), 11u);
    EXPECT_EQ(hf[9].end, heading[10].end);  // distance
    EXPECT_EQ(hf[10].end, heading[11].end);
    EXPECT_EQ(hf[10].text, "dupe");
}

TEST(BuildLogView, LinesAndCountsInLogOrder) {
    const LogView view = BuildLogView(
        {Row("VK3AB", "14074", "2"), Row("VK2XY", "144174", "10"), Row("VK4ZZ", "7074", "1")},
        kNoRule);
    ASSERT_EQ(view.lines.size(), 3u);
    EXPECT_EQ(view.lines[1], LogViewLine(Row("VK2XY", "144174", "10")));
    EXPECT_EQ(view.contacts, 3);
    EXPECT_EQ(view.points, 13);
    EXPECT_TRUE(view.error.empty());
}

TEST(BuildLogView, ALogWithoutContactsIsEmptyWithZeroCounts) {
    const LogView view = BuildLogView({}, kNoRule);
    EXPECT_TRUE(view.lines.empty());
    EXPECT_EQ(view.contacts, 0);
    EXPECT_EQ(view.points, 0);
    EXPECT_TRUE(view.error.empty());
}

TEST(BuildLogView, EmptyPointsCountAsNothing) {
    const LogView view = BuildLogView({Row("VK3AB", "14074", ""), Row("VK2XY", "", "3")}, kNoRule);
    EXPECT_TRUE(view.error.empty()) << view.error;
    EXPECT_EQ(view.contacts, 2);
    EXPECT_EQ(view.points, 3);
}

TEST(BuildLogView, AValueThatIsNotWholeStopsAtThatContactAndNamesIt) {
    struct Case {
        const char* what;
        LogRow bad;
        std::string value;
    };
    const Case cases[] = {
        {"fractional frequency", Row("VK9BAD", "14074.5", "2"), "14074.5"},
        {"fractional points", Row("VK9BAD", "14074", "2.5"), "2.5"},
    };
    for (const Case& c : cases) {
        const LogView view = BuildLogView({Row("VK3AB", "14074", "2"), Row("VK2XY", "144174", "10"),
                                           c.bad, Row("VK4ZZ", "7074", "1")},
                                          kNoRule);
        EXPECT_EQ(view.lines.size(), 2u) << c.what;
        EXPECT_EQ(view.contacts, 2) << c.what;
        EXPECT_EQ(view.points, 12) << c.what;
        EXPECT_NE(view.error.find("contact 3"), std::string::npos) << view.error;
        EXPECT_NE(view.error.find("VK9BAD"), std::string::npos) << view.error;
        EXPECT_NE(view.error.find("'" + c.value + "'"), std::string::npos) << view.error;
    }
}

}  // namespace
}  // namespace morvel
