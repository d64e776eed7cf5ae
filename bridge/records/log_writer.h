// The pure parts of writing a contact into table contLog: the band padding,
// the insert statement (as logged to "sqlwr.txt" and as bound for running),
// and the sequence-marker conversions between date-time text and Unix seconds.
// Works with: TQsoRecord (qso_record.h) and the conversion errors of text.h.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qso_record.h"

namespace tarvex {

// The placeholder that the contact time text is bound to, in both forms of
// the insert.
inline constexpr const char* kContactTimeParameter = ":sql_zDtime";

// A band name in a six-character field: a five-character name gets one blank
// in front; a shorter one (5 - length) blanks in front and blanks behind up to
// six; a longer one is cut to six ("1.25 cm" -> "1.25 c").
std::string PadBand(const std::string& band);

// A band number right-aligned with leading blanks in six characters; a longer
// one stays as it is.
std::string PadBandNumber(const std::string& bandNumber);

// The insert of one contact into contlog.
struct ContactInsert {
    // With every value a quoted SQL literal (quotes doubled) and the time as
    // kContactTimeParameter: the line that goes to "sqlwr.txt".
    std::string text;
    // The same statement with every value a named parameter (":v2" for the
    // mode, ... ":v26" for the sequence marker, ":v27" for the mode as WSJT-X
    // named it, numbered as the columns) and the time as
    // kContactTimeParameter: what is prepared and run.
    std::string boundText;
    // Parameter name and value for every parameter of boundText except the
    // contact time, in statement order.
    std::vector<std::pair<std::string, std::string>> values;
};

// Builds the insert of the contact. Changes the contact as the write does:
// Band and iBand are padded in place, and for a band number of 30 or more Name
// becomes WLctr in lower case. Columns whose value is empty are left out.
// Throws contest::ConversionError, leaving the contact untouched, when the
// padded band number is not a whole number (for example when it is empty).
ContactInsert BuildContactInsert(TQsoRecord& qso);

// Contact date-time text ("dd-mm-yyyy hh:nn:ss", day first with "-", "/" or
// "." between the date's fields, or "yyyy-mm-dd hh:nn:ss") to Unix seconds in
// decimal, taken as written with no time-zone conversion and rounded to the
// nearest second. The time may be "hh:nn", "hh:nn:ss" or carry a fraction of
// a second; without a time the date means its midnight. A one- or two-digit
// year is a year of 2000 to 2099. Blank text gives "0". Throws
// contest::ConversionError for anything it cannot read.
std::string DateTextToUnixText(std::string_view text);

// Unix seconds in decimal to "ddmmmyyyy hh:nn:ss" with English month names
// ("25Jan2022 22:21:42"); the date alone at exactly midnight. Throws
// contest::ConversionError for text that is not a whole number or a time
// outside the years 1 to 9999.
std::string UnixTextToDateText(std::string_view text);

}  // namespace tarvex
