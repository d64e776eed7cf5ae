// The companion's contest configuration block, byte for byte.
#include "companion_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <streambuf>

#include "failing_buffer.h"
#include "temp_dir.h"
#include "text.h"

namespace morvel {
namespace {

// The block as the layout table gives it, built here independently.
std::string ExpectedBlock(const std::string& call, const std::string& contest,
                          const std::string& category, const std::string& date,
                          const std::string& nextDay) {
    std::string b(3240, '\0');
    auto text = [&b](std::size_t at, const std::string& t) { b.replace(at, t.size(), t); };
    text(0, "Ver3a");
    text(10, call);
    text(28, call);
    text(46, call);
    text(64, contest);
    text(98, category);
    text(132, "SSB");
    text(136, " 40 m ");
    text(144, "SSB");
    b[148] = 5;
    for (std::size_t i = 152; i < 232; ++i) b[i] = '\xFF';
    for (std::size_t at : {160u, 164u, 180u}) text(at, std::string("\x01\0\0\0", 4));
    text(176, std::string("\x03\0\0\0", 4));
    b[280] = 1;
    if (!date.empty()) {
        text(288, date);
        text(300, "01:00");
        text(306, nextDay);
    }
    text(318, "01:00");
    b[376] = 4;
    b[380] = 1;
    text(622, "SSB");
    text(626, "SSB");
    text(1546, "QF44NX17");
    b[1636] = 1;
    b[2048] = 90;
    text(2112, "Locl");
    b[2268] = 1;
    text(2276, "00");
    return b;
}

TEST(CompanionConfig, BlockMatchesTheLayoutByteForByte) {
    const std::string block =
        CompanionConfigBlock({"VK2XY/P", "Remembrance Day", "All Band/All Mode", "2024-06-15"});
    ASSERT_EQ(block.size(), 3240u);
    const std::string expected = ExpectedBlock("VK2XY/P", "Remembrance Day", "All Band/All Mode",
                                               "2024-06-15", "2024-06-16");
    for (std::size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(block[i])),
                  static_cast<int>(static_cast<unsigned char>(expected[i])))
            << "byte " << i;
    EXPECT_EQ(block.substr(288, 10), "2024-06-15");
    EXPECT_EQ(block.substr(306, 10), "2024-06-16");
}

TEST(CompanionConfig, EmptyFieldsWriteNothing) {
    const std::string block = CompanionConfigBlock({"", "", "", ""});
    EXPECT_EQ(block, ExpectedBlock("", "", "", "", ""));
    EXPECT_EQ(block.substr(10, 54), std::string(54, '\0'));   // no callsign
    EXPECT_EQ(block.substr(288, 30), std::string(30, '\0'));  // no dates
    EXPECT_EQ(block.substr(318, 5), "01:00");                 // always
}

TEST(CompanionConfig, LongTextsRunOnAndAreOverwrittenInTableOrder) {
    // A 40-character contest name runs past offset 98, where the category
    // then stands; a callsign of 20 characters runs into the next copy.
    const std::string name(40, 'N');
    const std::string call = "ABCDEFGHIJKLMNOPQRST";
    const std::string block = CompanionConfigBlock({call, name, "Cat", ""});
    EXPECT_EQ(block, ExpectedBlock(call, name, "Cat", "", ""));
    EXPECT_EQ(block.substr(46, 20), call.substr(0, 18) + "NN");
    EXPECT_EQ(block.substr(98, 5), "CatNN");
}

TEST(CompanionConfig, DayAfterCrossesMonthYearAndLeapDays) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-06-15", "2024-06-16"}, {"2024-12-31", "2025-01-01"}, {"2024-02-28", "2024-02-29"},
        {"2024-02-29", "2024-03-01"}, {"2023-02-28", "2023-03-01"}, {"2024-04-30", "2024-05-01"},
        {"2000-02-28", "2000-02-29"}, {"1900-02-28", "1900-03-01"},
    };
    for (const auto& [date, next] : cases) EXPECT_EQ(DayAfter(date), next) << date;
    // The last day of year 9999 has no day after it in ten characters.
    EXPECT_THROW(DayAfter("9999-12-31"), contest::ConversionError);
}

TEST(CompanionConfig, StartDateThatIsNotADateIsNamedInTheError) {
    for (const char* date : {"2024-13-01", "2023-02-29", "2024-06-31", "15/06/2024", "2024-6-15",
                             "2024-06", "abcd-ef-gh", "0000-01-01", "2024-06-1x"}) {
        try {
            CompanionConfigBlock({"VK2XY", "JM", "Cat", date});
            ADD_FAILURE() << date << " was taken as a date";
        } catch (const contest::ConversionError& e) {
            EXPECT_NE(std::string(e.what()).find(date), std::string::npos) << e.what();
        }
    }
}

TEST(CompanionConfig, StreamWriteAndItsFailure) {
    std::ostringstream out;
    WriteCompanionConfig(out, {"VK2XY", "JM", "Cat", "2024-06-15"});
    EXPECT_EQ(out.str(), CompanionConfigBlock({"VK2XY", "JM", "Cat", "2024-06-15"}));

    testing_support::FailingBuffer buffer(1000);
    std::ostream failing(&buffer);
    EXPECT_THROW(WriteCompanionConfig(failing, {"VK2XY", "JM", "Cat", ""}), std::runtime_error);
}

TEST(CompanionConfig, FileIsReplacedWholeOrLeftAsItWas) {
    testing_support::TempDir dir;
    const auto file = dir.path() / kCompanionConfigName;
    {
        std::ofstream old(file, std::ios::binary);
        old << "older block";
    }
    EXPECT_THROW(WriteCompanionConfig(file, {"VK2XY", "JM", "Cat", "2024-02-30"}),
                 contest::ConversionError);
    EXPECT_EQ(testing_support::ReadFile(file), "older block");

    WriteCompanionConfig(file, {"VK2XY", "JM", "Cat", "2024-02-28"});
    EXPECT_EQ(testing_support::ReadFile(file),
              CompanionConfigBlock({"VK2XY", "JM", "Cat", "2024-02-28"}));
}

}  // namespace
}  // namespace morvel
