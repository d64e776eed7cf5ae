#include "log_writer.h"

#include <cstdint>
#include <cstdio>

#include "contest_db.h"
#include "date_time.h"
#include "text.h"

namespace tarvex {

namespace {

using contest::ConversionError;

// The contlog columns the bridge fills, in statement order, with the column
// number that names each value's parameter (":v2" ...). The time, column 1,
// is always the placeholder kContactTimeParameter. sql_pcMode keeps the mode
// as WSJT-X named it (FT8, FT4, Q65, ...), which sql_Mode folds into "DIG":
// what a logbook export of the contest needs.
struct Column {
    int number;
    const char* name;
    std::string TQsoRecord::*source;
};

constexpr Column kColumns[] = {
    {2, "sql_Mode", &TQsoRecord::Mode},         {3, "sql_band", &TQsoRecord::Band},
    {4, "sql_iband", &TQsoRecord::iBand},       {5, "sql_freq", &TQsoRecord::Freq},
    {6, "sql_callsign", &TQsoRecord::callSign}, {7, "sql_homesign", &TQsoRecord::homeSign},
    {8, "sql_rptSent", &TQsoRecord::rptSent},   {9, "sql_nmbSent", &TQsoRecord::nmbSent},
    {10, "sql_rptRcvd", &TQsoRecord::rptRcvd},  {11, "sql_nmbRcvd", &TQsoRecord::nmbRcvd},
    {12, "sql_Country", &TQsoRecord::Country},  {13, "sql_Contnt", &TQsoRecord::Contnt},
    {14, "sql_Multpl", &TQsoRecord::Multpl},    {15, "sql_Points", &TQsoRecord::Points},
    {16, "sql_WLctr", &TQsoRecord::WLctr},      {17, "sql_nPref", &TQsoRecord::nPref},
    {18, "sql_nCtry", &TQsoRecord::nCtry},      {19, "sql_Name", &TQsoRecord::Name},
    {20, "sql_ALctr", &TQsoRecord::ALctr},      {21, "sql_ALctr4", &TQsoRecord::ALctr4},
    {22, "sql_nALctr", &TQsoRecord::nALctr},    {23, "sql_nWLctr", &TQsoRecord::nWLctr},
    {24, "sql_WLctr4", &TQsoRecord::WLctr4},    {25, "sql_Heading", &TQsoRecord::Heading},
    {26, "sql_seq", &TQsoRecord::Seq},          {27, "sql_pcMode", &TQsoRecord::ModeName},
};

// From this band number on, a contact's Name is its worked locator.
constexpr std::int64_t kLocatorNameBandNumber = 30;

ConversionError BadDateTime(std::string_view text) {
    return ConversionError("'" + std::string(text) + "' is not a valid date and time");
}

// Fields of s split at runs of blanks.
std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> words;
    std::string word;
    for (char c : s) {
        if (static_cast<unsigned char>(c) <= ' ') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// Fields of s split at sep, empty ones included.
std::vector<std::string> Split(std::string_view s, char sep) {
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// A field of one to nine decimal digits and nothing else.
bool ReadDigits(const std::string& s, int& out) {
    if (s.empty() || s.size() > 9) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// "hh:nn", "hh:nn:ss" or "hh:nn:ss.fff" to seconds of the day, rounded to the
// nearest second (so 23:59:59.5 gives a whole day).
bool ReadTime(const std::string& s, std::int64_t& seconds) {
    const std::vector<std::string> parts = Split(s, ':');
    if (parts.size() < 2 || parts.size() > 3) return false;
    int hour = 0, minute = 0, second = 0;
    bool roundUp = false;
    if (!ReadDigits(parts[0], hour) || !ReadDigits(parts[1], minute)) return false;
    if (parts.size() == 3) {
        const std::vector<std::string> secondParts = Split(parts[2], '.');
        if (secondParts.size() > 2 || !ReadDigits(secondParts[0], second)) return false;
        if (secondParts.size() == 2) {
            const std::string& fraction = secondParts[1];
            if (fraction.empty()) return false;
            for (char c : fraction)
                if (c < '0' || c > '9') return false;
            roundUp = fraction[0] >= '5';
        }
    }
    if (!contest::IsValidTime(hour, minute, second)) return false;
    seconds = hour * 3600 + minute * 60 + second + (roundUp ? 1 : 0);
    return true;
}

const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr std::int64_t kFirstUnixSecond = -62135596800;  // 0001-01-01 00:00:00
constexpr std::int64_t kLastUnixSecond = 253402300799;   // 9999-12-31 23:59:59

}  // namespace

std::string PadBand(const std::string& band) {
    const std::size_t n = band.size();
    const std::string padded =
        n == 5 ? " " + band + "  " : std::string(n < 5 ? 5 - n : 0, ' ') + band + "      ";
    return padded.substr(0, 6);
}

std::string PadBandNumber(const std::string& bandNumber) {
    const std::size_t n = bandNumber.size();
    return std::string(n < 6 ? 6 - n : 0, ' ') + bandNumber;
}

ContactInsert BuildContactInsert(TQsoRecord& qso) {
    // Read the band number before anything changes, so that a contact without
    // a usable one is left as it was.
    const std::string paddedBandNumber = PadBandNumber(qso.iBand);
    const std::int64_t bandNumber = contest::StrToInt64(paddedBandNumber);

    std::string columns = "sql_zDTime";
    std::string literals = kContactTimeParameter;
    std::string parameters = kContactTimeParameter;
    ContactInsert insert;
    for (const Column& column : kColumns) {
        std::string& value = qso.*column.source;
        if (column.source == &TQsoRecord::Band && !value.empty()) value = PadBand(value);
        if (column.source == &TQsoRecord::iBand) value = paddedBandNumber;
        if (column.source == &TQsoRecord::Name && bandNumber >= kLocatorNameBandNumber)
            value = contest::LowerCase(qso.WLctr);
        if (value.empty()) continue;
        const std::string parameter = ":v" + std::to_string(column.number);
        columns += ",";
        columns += column.name;
        literals += "," + contest::QuoteSqlLiteral(value);
        parameters += "," + parameter;
        insert.values.emplace_back(parameter, value);
    }
    const std::string head = "Insert into contlog ( " + columns + " ) values ( ";
    insert.text = head + literals + " )";
    insert.boundText = head + parameters + " )";
    return insert;
}

std::string DateTextToUnixText(std::string_view text) {
    const std::vector<std::string> words = Words(text);
    if (words.empty()) return "0";
    if (words.size() > 2) throw BadDateTime(text);
    const std::string& datePart = words[0];

    char sep = '.';
    if (contest::Contains(datePart, "-"))
        sep = '-';
    else if (contest::Contains(datePart, "/"))
        sep = '/';
    const std::size_t p = datePart.find(sep) + 1;  // from 1; 0 when absent
    const std::vector<std::string> fields = Split(datePart, sep);
    if ((p != 3 && p != 5) || fields.size() != 3) throw BadDateTime(text);
    const std::string& yearField = p == 3 ? fields[2] : fields[0];
    const std::string& dayField = p == 3 ? fields[0] : fields[2];
    int year = 0, month = 0, day = 0;
    if (!ReadDigits(yearField, year) || !ReadDigits(fields[1], month) || !ReadDigits(dayField, day))
        throw BadDateTime(text);
    if (yearField.size() <= 2) year += 2000;
    if (!contest::IsValidDate(year, month, day)) throw BadDateTime(text);

    std::int64_t timeSeconds = 0;
    if (words.size() == 2 && !ReadTime(words[1], timeSeconds)) throw BadDateTime(text);

    return std::to_string(contest::DateTimeToUnix(contest::EncodeDate(year, month, day)) +
                          timeSeconds);
}

std::string UnixTextToDateText(std::string_view text) {
    const std::int64_t seconds = contest::StrToInt64(text);
    if (seconds < kFirstUnixSecond || seconds > kLastUnixSecond)
        throw ConversionError("'" + std::string(text) + "' is out of the date range");
    const contest::DateTimeParts p = contest::DecodeDateTime(contest::UnixToDateTime(seconds));
    char b[40];
    std::snprintf(b, sizeof b, "%02d%s%04d", p.day, kMonthNames[p.month - 1], p.year);
    std::string r = b;
    if (p.hour != 0 || p.minute != 0 || p.second != 0) {
        std::snprintf(b, sizeof b, " %02d:%02d:%02d", p.hour, p.minute, p.second);
        r += b;
    }
    return r;
}

}  // namespace tarvex
