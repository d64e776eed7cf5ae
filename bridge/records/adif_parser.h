// The ADIF record parser: turns the text of one WSJT-X record into the
// current contact, with the frequency in whole kHz, its band, the mode
// family, the contact time, the home callsign and the distance and bearing.
// Works with: band_plan, locator; a record that is no contact is refused
// with an AdifRecordError naming the field and the value received.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "date_time.h"
#include "qso_record.h"
#include "text.h"

namespace tarvex {

// A record that cannot be a contact: a length that is wrong (it runs past
// the end of the text, or takes in a tag of the fields after it), a
// missing or empty call, a call
// or station callsign that is no callsign (callsign.h), a length that is no
// number in a field that is read, or a date, time or frequency that is not
// one. what() reads "<field> '<value>' <reason>", e.g. "time_on '0161' is
// not a time".
class AdifRecordError : public contest::ConversionError {
public:
    AdifRecordError(std::string field, std::string value, std::string reason,
                    std::string call = {});
    const std::string& field() const { return field_; }  // the ADIF name, lower case
    const std::string& value() const { return value_; }  // as received, shortened when long
    // The callsign of the record when it was read before the fault; empty
    // otherwise.
    const std::string& call() const { return call_; }

private:
    std::string field_, value_, call_;
};

// One tag of an ADIF text as a walk over the text meets it: "<name:length>"
// (a data type may follow the length), "<eoh>" or "<eor>". Name and length
// are views into the text with blanks and control characters cut off.
struct AdifTag {
    std::size_t start = 0;  // the "<"
    std::size_t end = 0;    // just past the ">"
    bool field = false;     // "<name:length>": a value of that length follows end
    std::string_view name;
    std::string_view length;  // a field's length as written, without a data type
    // "<eoh>" or "<eor>" (any case); upperName is "EOH" or "EOR".
    bool Is(std::string_view upperName) const;
};

// The next "<...>" at or after pos; nothing when no "<" with a ">" after it
// is left. The one walk over ADIF tags: the record reader and the file
// splitter of the recovery both take their tags from it.
std::optional<AdifTag> NextAdifTag(std::string_view text, std::size_t pos);

// True when the text holds at least one ADIF tag ("<name:length", "<eoh>"
// or "<eor>", any case): a datagram for the parser, not some other
// protocol's bytes.
bool LooksLikeAdif(std::string_view text);

// Parses the first record of the text into qso (emptied first) and updates
// the station state. A header ending in "<eoh>" is skipped; tags are matched
// without regard to case; a length may have any number of digits and a data
// type after it ("<freq:9:N>"). Values come out in upper case, without
// control characters and without blanks at either end. A length shorter
// than its value takes the value as counted, and a locator that is not a
// Maidenhead square gives no heading: each leaves a word in qso.Warning. Text that reads as a tag
// inside a value ("<eor>",
// "<call:5>") refuses the record: its length cannot be trusted. Returns the trimmed, upper-cased
// text; an empty text changes nothing. Throws AdifRecordError for a record that is no contact.
std::string ParseAdifRecord(std::string_view record, TQsoRecord& qso, TStationState& station,
                            contest::TDateTime localNow);

// The day of the contact (its date at 00:00) when the record's date reads,
// whatever else of it does not: the end date, else the start date. Nothing
// when neither is a date (YYYYMMDD) or the record cannot be cut into fields.
std::optional<contest::TDateTime> RecordDate(std::string_view record);

// The callsign without a prefix or suffix added with "/": the part after a
// "/" in the first half, the part before one in the second half. A "/" at
// exactly half the length takes the longer side, which is the part after it.
std::string DeriveHomeSign(std::string_view callSign);

// A decimal number of MHz as whole kHz, exactly: "1.001" gives "1001",
// "7.0745" gives "7074" (further decimals are cut off). Throws
// "'<text>' is not a valid floating point value" for anything else,
// a negative number included.
std::string MhzTextToKhzText(std::string_view mhz);

// The mode as stored: "DIG" for the digital families.
std::string ModeFamily(std::string_view mode, std::string_view submode);

}  // namespace tarvex
