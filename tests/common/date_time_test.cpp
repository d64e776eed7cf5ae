#include "date_time.h"

#include <gtest/gtest.h>

#include "text.h"

namespace contest {
namespace {

TEST(DateTime, NumbersCountDaysFrom30December1899) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1970, 1, 1), kUnixEpochDays);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351);
    EXPECT_THROW(EncodeDate(2023, 2, 29), ConversionError);
    EXPECT_THROW(EncodeTime(24, 0, 0), ConversionError);
}

TEST(DateTime, TextFormsRoundTripToTheSecond) {
    const TDateTime t = EncodeDate(2024, 4, 27) + EncodeTime(23, 59, 59);
    EXPECT_EQ(FormatIsoDateTime(t), "2024-04-27 23:59:59");
    EXPECT_EQ(FormatDisplayDateTime(t), "27/04/2024 23:59:59");
    EXPECT_EQ(ParseIsoDateTime("2024-04-27 23:59:59"), t);
    // Midnight shows the date alone in the display form.
    EXPECT_EQ(FormatDisplayDateTime(EncodeDate(2024, 1, 1)), "01/01/2024");
}

TEST(DateTime, ParseRejectsWhatIsNotADateAndTime) {
    for (const char* bad : {"", "2024-13-01 00:00:00", "2024-02-30", "2024-01-01 24:00:00",
                            "01/01/2024", "2024-01-01 1:00:00", "garbage"})
        EXPECT_THROW(ParseIsoDateTime(bad), ConversionError) << bad;
}

TEST(DateTime, UnixSeconds) {
    const TDateTime t = EncodeDate(2022, 1, 25) + EncodeTime(22, 21, 42);
    EXPECT_EQ(DateTimeToUnix(t), 1643149302);
    EXPECT_EQ(FormatIsoDateTime(UnixToDateTime(1643149302)), "2022-01-25 22:21:42");
    // Before 1899-12-30 the time of day counts away from the date: both ways
    // must agree with EncodeDateTime there too.
    const TDateTime early = EncodeDateTime({1899, 12, 29, 12, 0, 0, 0});
    EXPECT_EQ(DateTimeToUnix(early), -2209204800);
    EXPECT_EQ(FormatIsoDateTime(UnixToDateTime(-2209204800)), "1899-12-29 12:00:00");
    EXPECT_EQ(FormatIsoDateTime(UnixToDateTime(-62135596800)), "0001-01-01 00:00:00");
    EXPECT_EQ(DateTimeToUnix(EncodeDate(1969, 12, 31) + EncodeTime(23, 59, 59)), -1);
}

}  // namespace
}  // namespace contest
