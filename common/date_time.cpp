#include "date_time.h"

#include <cmath>
#include <cstdio>

#include "text.h"

namespace contest {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 0001-01-01 (day 1) on the proleptic Gregorian calendar.
std::int64_t DayNumber(int y, int m, int d) {
    const std::int64_t yy = y - 1;
    std::int64_t n = yy * 365 + yy / 4 - yy / 100 + yy / 400;
    for (int i = 1; i < m; ++i) n += DaysInMonth(y, i);
    return n + d;
}

constexpr std::int64_t kDay18991230 = 693594;  // DayNumber(1899, 12, 30)

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    // z: days since 1970-01-01 (H. Hinnant's algorithm)
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yr = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yr + (m <= 2));
}

std::string Two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

TDateTime EncodeDate(int year, int month, int day) {
    if (!IsValidDate(year, month, day))
        throw ConversionError("Invalid argument to date encode: " + std::to_string(year) + "-" +
                              std::to_string(month) + "-" + std::to_string(day));
    return static_cast<double>(DayNumber(year, month, day) - kDay18991230);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    if (!IsValidTime(hour, minute, second) || millisecond < 0 || millisecond > 999)
        throw ConversionError("Invalid argument to time encode: " + std::to_string(hour) + ":" +
                              std::to_string(minute) + ":" + std::to_string(second));
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
    const TDateTime date = EncodeDate(p.year, p.month, p.day);
    const TDateTime time = EncodeTime(p.hour, p.minute, p.second, p.millisecond);
    return date >= 0 ? date + time : date - time;
}

DateTimeParts DecodeDateTime(TDateTime t) {
    DateTimeParts p;
    const std::int64_t totalMs = std::llround(t * kMsPerDay);
    std::int64_t days = totalMs / kMsPerDay;
    std::int64_t ms = totalMs % kMsPerDay;
    if (ms < 0) ms = -ms;  // times before 1899-12-30 count the fraction the other way
    CivilFromDays(days - 25569, p.year, p.month, p.day);
    p.hour = static_cast<int>(ms / 3'600'000);
    p.minute = static_cast<int>(ms / 60'000 % 60);
    p.second = static_cast<int>(ms / 1000 % 60);
    p.millisecond = static_cast<int>(ms % 1000);
    return p;
}

std::string FormatIsoDateTime(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    return b;
}

std::string FormatDisplayDateTime(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    std::string r = Two(p.day) + "/" + Two(p.month) + "/";
    char y[8];
    std::snprintf(y, sizeof y, "%04d", p.year);
    r += y;
    if (p.hour || p.minute || p.second || p.millisecond)
        r += " " + Two(p.hour) + ":" + Two(p.minute) + ":" + Two(p.second);
    return r;
}

std::string FormatClockText(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    char b[48];
    std::snprintf(b, sizeof b, "%d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    return b;
}

TDateTime ParseIsoDateTime(std::string_view text) {
    const auto fail = [&] {
        return ConversionError("'" + std::string(text) + "' is not a valid date and time");
    };
    const std::string s = Trim(text);
    auto digits = [&](std::size_t pos, std::size_t len, int& out) {
        if (pos + len > s.size()) return false;
        int v = 0;
        for (std::size_t i = pos; i < pos + len; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            v = v * 10 + (s[i] - '0');
        }
        out = v;
        return true;
    };
    DateTimeParts p;
    if (!digits(0, 4, p.year) || s.size() < 10 || s[4] != '-' || !digits(5, 2, p.month) ||
        s[7] != '-' || !digits(8, 2, p.day))
        throw fail();
    if (s.size() > 10) {
        if (s.size() != 19 || s[10] != ' ' || !digits(11, 2, p.hour) || s[13] != ':' ||
            !digits(14, 2, p.minute) || s[16] != ':' || !digits(17, 2, p.second))
            throw fail();
    }
    if (!IsValidDate(p.year, p.month, p.day) || !IsValidTime(p.hour, p.minute, p.second))
        throw fail();
    return EncodeDateTime(p);
}

std::int64_t DateTimeToUnix(TDateTime t) {
    // Days and the time of day as DecodeDateTime reads them, to the millisecond.
    const std::int64_t totalMs = std::llround(t * kMsPerDay);
    const std::int64_t days = totalMs / kMsPerDay;
    std::int64_t ms = totalMs % kMsPerDay;
    if (ms < 0) ms = -ms;
    return (days - static_cast<std::int64_t>(kUnixEpochDays)) * 86400 + (ms + 500) / 1000;
}

TDateTime UnixToDateTime(std::int64_t seconds) {
    const std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const std::int64_t rest = seconds - days * 86400;
    const double date = static_cast<double>(days) + kUnixEpochDays;
    const double time = static_cast<double>(rest) / 86400.0;
    // Before 1899-12-30 the time of day counts the other way, as EncodeDateTime has it.
    return date >= 0 ? date + time : date - time;
}

}  // namespace contest
