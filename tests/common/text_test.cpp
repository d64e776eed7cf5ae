/*
 * Pins down the edge cases of the string helpers from text.h by comparing their results for
 * literal inputs; the tests share no state, so their order does not matter.
 */
#include "text.h"

#include <gtest/gtest.h>

namespace contest {
namespace {

// Field splitting as both programs read log lines: wrong counting here
// would shift every column of the history check and the log view.
TEST(ExtractField, CountsFromOneAndIsEmptyWhenAbsent) {
    struct Case {
        const char* text;
        int n;
        const char* expected;
    } cases[] = {
        {"a,b,c", 1, "a"}, {"a,b,c", 2, "b"}, {"a,b,c", 3, "c"}, {"a,b,c", 4, ""},
        {"a,b,", 3, ""},   {"a,b,c", 0, ""},  {"", 1, ""},       {"", 7, ""},
        {",,,,,", 6, ""},  {"1,57", 2, "57"}, {"1", 2, ""},
    };
    // An empty field and an absent one look alike to the caller: "a,b," at 3 and "a,b,c" at 4 both
    // give "".
    for (const auto& c : cases)
        EXPECT_EQ(ExtractField(c.text, ',', c.n), c.expected) << c.text << " " << c.n;
}

TEST(StrToInt, AcceptsLeadingBlanksAndSignOnly) {
    EXPECT_EQ(StrToInt("  144"), 144);
    EXPECT_EQ(StrToInt("-3"), -3);
    EXPECT_EQ(StrToInt("+7"), 7);
    // Blanks pass only in front, so "14 " throws; 99999999999 exceeds a 32-bit int and must throw,
    // not wrap.
    for (const char* bad : {"", " ", "14 ", "1a", "0x10", "99999999999", "-"})
        EXPECT_THROW(StrToInt(bad), ConversionError) << bad;
    try {
        StrToInt("abc");
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
}

TEST(Trim, RemovesBlanksAndControlCharactersAtBothEnds) {
    EXPECT_EQ(Trim("\t  VK3AB \r\n"), "VK3AB");
    // The length 3 is needed: built from the bare literal, the string would end at the first NUL
    // and be empty.
    EXPECT_EQ(Trim(std::string("\0x\0", 3)), "x");
    EXPECT_EQ(TrimRight("  a  "), "  a");
    EXPECT_EQ(Trim("   "), "");
}

TEST(SplitLines, NothingAfterTheLastLineEndCountsUnlessItHoldsText) {
    EXPECT_EQ(SplitLines("a,\r\nb,\r\n"), (std::vector<std::string>{"a,", "b,"}));
    EXPECT_EQ(SplitLines(",,,,,"), (std::vector<std::string>{",,,,,"}));
    EXPECT_TRUE(SplitLines("").empty());
}

TEST(SingleLine, EveryControlCharacterBecomesABlankAndNothingElseChanges) {
    // Each character is replaced singly, so CR LF gives two blanks. The blank after \x7f keeps the
    // f out of the hex escape and makes the fourth blank.
    EXPECT_EQ(SingleLine("a\r\nb\rc\nd\te\x01\x1f\x7f f"), "a  b c d e    f");
    EXPECT_EQ(SingleLine("VK2XY/P \xc3\xa9 ~!"), "VK2XY/P \xc3\xa9 ~!");  // bytes beyond ASCII stay
    EXPECT_EQ(SingleLine(""), "");
}

TEST(AllDigits, OnlyDecimalDigitsAndAtLeastOne) {
    for (const char* yes : {"0", "2024", "0099"}) EXPECT_TRUE(AllDigits(yes)) << yes;
    // The last entry is a full-width digit, several bytes in UTF-8 and none of them '0' to '9'.
    for (const char* no : {"", " 1", "1 ", "+1", "-1", "1a", "１"})
        EXPECT_FALSE(AllDigits(no)) << no;
}

TEST(PathPart, KeepsTheLastSeparator) {
    EXPECT_EQ(PathPart("/home/op/contest/Pellix.db3"), "/home/op/contest/");
    EXPECT_EQ(PathPart("/home/op/contest/"), "/home/op/contest/");
    EXPECT_EQ(PathPart("Pellix.db3"), "");
}

}  // namespace
}  // namespace contest
