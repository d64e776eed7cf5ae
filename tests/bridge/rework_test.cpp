#include "rework.h"

#include <gtest/gtest.h>

#include <string>

#include "contest_rules.h"
#include "date_time.h"
#include "text.h"

namespace tarvex {
namespace {

using contest::EncodeDate;
using contest::EncodeTime;
using contest::FormatIsoDateTime;
using contest::ParseIsoDateTime;
using contest::TDateTime;

const TDateTime kDay = EncodeDate(2024, 11, 9);

TDateTime At(int hour, int minute, int second = 0, TDateTime day = kDay) {
    return day + EncodeTime(hour, minute, second);
}

using contest::LogRow;
using History = std::vector<LogRow>;

// A stored contact with VK2ABC: what the check reads is its band number and
// its time text.
LogRow Row(const std::string& band, const std::string& timeText) {
    LogRow row;
    row.homeSign = row.callSign = "VK2ABC";
    row.iBand = band;
    row.timeText = timeText;
    return row;
}

LogRow Row(const std::string& band, TDateTime t) {
    return Row(band, FormatIsoDateTime(t));
}

ReworkKind KindOf(TScoringBasis basis) {
    return RuleOf(basis).rework;
}

// The worked grid: RD periods of three hours from 01:00, the eighth ending
// at 01:00 of the next day; JM periods of two hours, the last ending at 17:00.
TEST(PeriodLabel, LabelsOfTheWorkedGrids) {
    struct Case {
        int hours;
        TDateTime t;
        const char* label;
    } cases[] = {
        {3, At(6, 30), "2"},
        {3, At(4, 10), "2"},
        {3, At(7, 5), "3"},
        {3, At(1, 0, 1), "1"},
        {3, At(22, 30), "8"},
        {3, At(0, 30, 0, kDay + 1), "8"},  // after midnight, still the day's last period
        {3, At(1, 0, 0, kDay + 1), ""},    // the grid's end
        {3, At(4, 0), ""},                 // on a bound
        {3, At(1, 0), ""},                 // the grid's start
        {3, At(0, 59, 59), ""},            // before the first period
        {3, At(0, 0), ""},
        {3, At(6, 30, 0, kDay - 1), ""},  // another day
        {2, At(16, 59, 59), "8"},
        {2, At(17, 0), ""},
        {2, At(17, 1), ""},
        {2, At(23, 0), ""},
        {2, At(2, 59), "1"},
        {2, At(3, 1), "2"},
        {24, At(12, 0), "1"},
        {24, At(12, 0, 0, kDay + 3), "4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeriodLabel(c.t, At(6, 30), c.hours), c.label)
            << c.hours << " h, " << FormatIsoDateTime(c.t);
}

// A time read from its text that lies exactly on a bound is in no period, on
// every day and for every period length, while a second either side is in
// the neighbouring periods. Bounds built by repeated addition of two hours
// land a fraction beside the time read from text on many days.
TEST(PeriodLabel, ExactBoundsAreInNoPeriodOnEveryDay) {
    for (int hours : {2, 3, 24}) {
        for (int d = 0; d < 400; ++d) {
            const TDateTime day = kDay + d;
            const TDateTime contact = day + EncodeTime(5, 17, 3);
            for (int k = 0; k <= 8; ++k) {
                const int h = 1 + k * hours;
                const TDateTime bound = day + h / 24 + EncodeTime(h % 24, 0, 0);
                const std::string text = FormatIsoDateTime(bound);
                const TDateTime read = ParseIsoDateTime(text);
                ASSERT_EQ(PeriodLabel(read, contact, hours), "") << hours << " h, " << text;
                if (k > 0) {
                    ASSERT_EQ(PeriodLabel(read - 1.0 / 86400, contact, hours), std::to_string(k))
                        << hours << " h, " << text;
                }
                if (k < 8) {
                    ASSERT_EQ(PeriodLabel(read + 1.0 / 86400, contact, hours),
                              std::to_string(k + 1))
                        << hours << " h, " << text;
                }
            }
        }
    }
}

TEST(ReworkFails, NoStoredContactPasses) {
    for (TScoringBasis basis : {TScoringBasis::sbRD, TScoringBasis::sbVHF, TScoringBasis::sbJM,
                                TScoringBasis::sbAnzacDay})
        EXPECT_FALSE(ReworkFails(KindOf(basis), History{}, "14", At(6, 30), 3))
            << static_cast<int>(basis);
}

// Each contest's rule against one stored contact.
TEST(ReworkFails, RuleOfEachContest) {
    using enum TScoringBasis;
    struct Case {
        const char* what;
        TScoringBasis basis;
        int hours;
        const char* storedBand;
        TDateTime stored, current;
        bool fails;
    } cases[] = {
        {"RD same band, same period", sbRD, 3, "14", At(4, 10), At(6, 30), true},
        {"RD same band, next period", sbRD, 3, "14", At(4, 10), At(7, 5), false},
        {"RD other band, same period", sbRD, 3, "21", At(4, 10), At(6, 30), false},
        {"RD stored on a bound", sbRD, 3, "14", At(4, 0), At(6, 30), false},
        {"RD 00:00 against a period of its day", sbRD, 3, "14", At(2, 0, 0, kDay + 1),
         At(0, 0, 0, kDay + 1), false},
        // Both outside every period of the current contact's day: empty labels are equal.
        {"RD 00:00 against an earlier day", sbRD, 3, "14", At(10, 0), At(0, 0, 0, kDay + 1), true},
        {"RD 00:30 against 22:30 the evening before", sbRD, 3, "14", At(22, 30),
         At(0, 30, 0, kDay + 1), true},
        {"JM same band, last period", sbJM, 2, "144", At(15, 10), At(16, 30), true},
        {"JM neighbouring periods", sbJM, 2, "144", At(14, 59), At(16, 30), false},
        {"JM both after 17:00", sbJM, 2, "144", At(17, 10), At(17, 30), true},
        {"JM after 17:00 against the last period", sbJM, 2, "144", At(16, 30), At(17, 30), false},
        {"VHF 1 h 59 earlier, other band", sbVHF, 2, "50", At(4, 31), At(6, 30), true},
        {"VHF 2 h 1 earlier", sbVHF, 2, "144", At(4, 29), At(6, 30), false},
        {"VHF exactly 2 h earlier", sbVHF, 2, "144", At(4, 30), At(6, 30), false},
        {"VHF stored later", sbVHF, 2, "144", At(9, 0), At(6, 30), true},
        {"Anzac 23 h earlier, same band", sbAnzacDay, 24, "14", At(7, 30), At(6, 30, 0, kDay + 1),
         true},
        {"Anzac 1 h earlier, other band", sbAnzacDay, 24, "7", At(5, 30), At(6, 30), false},
        {"Anzac exactly 24 h earlier", sbAnzacDay, 24, "14", At(6, 30), At(6, 30, 0, kDay + 1),
         false},
        {"Anzac stored later, same band", sbAnzacDay, 24, "14", At(8, 0), At(6, 30), true},
        {"None", sbNone, 0, "14", At(6, 30), At(6, 30), false},
    };
    for (const auto& c : cases) {
        const std::string currentBand =
            c.basis == sbJM || c.basis == sbVHF ? std::string("144") : std::string("14");
        EXPECT_EQ(ReworkFails(KindOf(c.basis), {Row(c.storedBand, c.stored)}, currentBand,
                              c.current, c.hours),
                  c.fails)
            << c.what;
    }
}

// Exactly the period before counts as outside it on every day, though the
// difference of two date-time numbers is rarely exactly 2/24.
TEST(ReworkFails, ExactlyThePeriodEarlierPassesOnEveryDay) {
    for (int d = 0; d < 400; ++d) {
        const TDateTime current = ParseIsoDateTime(FormatIsoDateTime(At(6, 30, 17, kDay + d)));
        const History history = {Row("144", At(4, 30, 17, kDay + d))};
        const ReworkKind vhf = KindOf(TScoringBasis::sbVHF);
        ASSERT_FALSE(ReworkFails(vhf, history, "144", current, 2)) << FormatIsoDateTime(current);
        ASSERT_TRUE(ReworkFails(vhf, history, "144", current - 1.0 / 86400, 2))
            << FormatIsoDateTime(current);
    }
}

// The walk goes in time order and stops at the first failing row.
TEST(ReworkFails, WalkStopsAtTheFirstFailingRow) {
    const History history = {Row("21", At(5, 0)), Row("14", At(4, 10)),
                             Row("14", "2024-11-09 25:00:00")};  // pass, fail, unreadable
    EXPECT_TRUE(ReworkFails(KindOf(TScoringBasis::sbRD), history, "14", At(6, 30), 3));
}

// A stored time that cannot be read stops the check with a message naming
// it, whatever the band of its row.
TEST(ReworkFails, UnreadableStoredTimeIsAConversionError) {
    const History history = {Row("21", At(5, 0)), Row("7", "09/11/2024 04:10")};
    try {
        ReworkFails(KindOf(TScoringBasis::sbRD), history, "14", At(6, 30), 3);
        FAIL() << "no error";
    } catch (const contest::ConversionError& e) {
        EXPECT_STREQ(e.what(), "'09/11/2024 04:10' is not a valid date and time");
    }
    EXPECT_THROW(ReworkFails(KindOf(TScoringBasis::sbVHF), {Row("", "")}, "14", At(6, 30), 2),
                 contest::ConversionError);
}

// A contact recovered from WSJT-X's log after later contacts of the same
// station were stored: earlier rows judge it as live; a later row that kept
// its points and that it would have cost them makes it take the zero; a
// later row the rule would not have touched lets it score.
TEST(FirstReworkFailureBeforeStored, LaterStoredContactsCountOnlyWhereTheyWouldHaveLost) {
    using enum TScoringBasis;
    struct Case {
        const char* what;
        TScoringBasis basis;
        int hours;
        const char* storedBand;
        TDateTime stored;
        const char* storedPoints;
        const char* currentBand;
        TDateTime current;
        bool fails;
    } cases[] = {
        {"VHF later, inside the period", sbVHF, 2, "144", At(7, 30), "120", "50", At(6, 30), true},
        {"VHF later, outside the period", sbVHF, 2, "144", At(9, 0), "120", "50", At(6, 30), false},
        {"VHF later, exactly the period", sbVHF, 2, "144", At(8, 30), "120", "50", At(6, 30),
         false},
        {"VHF later, inside, it scored 0", sbVHF, 2, "144", At(7, 30), "0", "50", At(6, 30), false},
        {"VHF later, inside, no points", sbVHF, 2, "144", At(7, 30), "", "50", At(6, 30), false},
        {"VHF later, inside, points unreadable", sbVHF, 2, "144", At(7, 30), "x", "50", At(6, 30),
         true},
        {"VHF earlier, inside the period", sbVHF, 2, "144", At(5, 30), "120", "50", At(6, 30),
         true},
        {"RD later, same period, same band", sbRD, 3, "14", At(6, 50), "1", "14", At(6, 30), true},
        {"RD later, same period, other band", sbRD, 3, "21", At(6, 50), "1", "14", At(6, 30),
         false},
        {"RD later, next period", sbRD, 3, "14", At(7, 5), "1", "14", At(6, 30), false},
        {"Anzac later, same band", sbAnzacDay, 24, "7", At(20, 0), "5", "7", At(6, 30), true},
        {"Anzac later, other band", sbAnzacDay, 24, "14", At(7, 0), "1", "7", At(6, 30), false},
        {"Anzac next day, past the period", sbAnzacDay, 24, "7", At(7, 0, 0, kDay + 1), "5", "7",
         At(6, 30), false},
    };
    for (const auto& c : cases) {
        LogRow row = Row(c.storedBand, c.stored);
        row.Points = c.storedPoints;
        const History history = {row};
        EXPECT_EQ(FirstReworkFailureBeforeStored(KindOf(c.basis), history, c.currentBand, c.current,
                                                 c.hours) != nullptr,
                  c.fails)
            << c.what;
    }
}

// Rows of both sides: an earlier row that passes and a later one that the
// contact would have cost its points. The row named is the one that fails it.
TEST(FirstReworkFailureBeforeStored, EarlierAndLaterRowsTogether) {
    LogRow before = Row("144", At(3, 0)), after = Row("144", At(7, 0));
    before.Points = after.Points = "100";
    const History history = {before, after};
    const ReworkKind vhf = KindOf(TScoringBasis::sbVHF);
    EXPECT_EQ(FirstReworkFailureBeforeStored(vhf, history, "144", At(6, 0), 2), &history[1]);
    EXPECT_EQ(FirstReworkFailureBeforeStored(vhf, history, "144", At(4, 0), 2), &history[0]);
    // 5:00 is exactly the period after 3:00 and before 7:00: neither fails it.
    EXPECT_EQ(FirstReworkFailureBeforeStored(vhf, history, "144", At(5, 0), 2), nullptr);
    EXPECT_EQ(
        FirstReworkFailureBeforeStored(KindOf(TScoringBasis::sbNone), history, "144", At(6, 0), 0),
        nullptr);
}

}  // namespace
}  // namespace tarvex
