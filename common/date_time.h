// Date-time numbers as both programs hold them: days since 30 December 1899
// with the time of day as the fraction, and their text forms.
// Works with: text.h for the conversion errors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace contest {

using TDateTime = double;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second);

// Throws ConversionError naming the values when they are out of range.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond = 0);
TDateTime EncodeDateTime(const DateTimeParts& p);

// Rounded to the millisecond, as the display forms read it.
DateTimeParts DecodeDateTime(TDateTime t);

// "yyyy-mm-dd hh:nn:ss"
std::string FormatIsoDateTime(TDateTime t);
// "dd/mm/yyyy hh:nn:ss", the date alone when the time is exactly midnight.
std::string FormatDisplayDateTime(TDateTime t);

// The windows' UTC clock: year as it comes, "-", month, "-", day, " ", hour,
// ":", minute, ":", second, all but the year in two digits.
std::string FormatClockText(TDateTime t);

// Reads "yyyy-mm-dd hh:nn:ss" (the time may be left out); throws
// "'<text>' is not a valid date and time" otherwise.
TDateTime ParseIsoDateTime(std::string_view text);

// Seconds since 1970-01-01 00:00:00 for a date-time, rounded to the second,
// and back (as EncodeDateTime would give that moment).
std::int64_t DateTimeToUnix(TDateTime t);
TDateTime UnixToDateTime(std::int64_t seconds);

constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as a date-time number

}  // namespace contest
