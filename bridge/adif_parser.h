// The ADIF record parser: turns the text of one WSJT-X record into the
// current contact, with the frequency in whole kHz, its band, the mode
// family, the contact time, the home callsign and the distance and bearing.
// Works with: band_plan, locator; raises conversion errors on bad fields.
#pragma once

#include <string>
#include <string_view>

#include "date_time.h"
#include "qso_record.h"

namespace tarvex {

// The value of a tag such as "<call:" in the record. Upper-cases the record
// in place. The length stands in at most two characters before ">"; any
// other length text throws "'<text>' is not a valid integer value".
std::string ExtractAdifValue(std::string& record, std::string_view tag);

// Parses the record into qso (emptied first) and updates the station state.
// Returns the trimmed, upper-cased record; an empty record changes nothing.
std::string ParseAdifRecord(std::string_view record, TQsoRecord& qso, TStationState& station,
                            contest::TDateTime localNow);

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
