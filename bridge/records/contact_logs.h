// The bridge's plain-text logs of each contact: the received datagram as
// text and the calculation-log line.
#pragma once

#include <string>
#include <string_view>

#include "qso_record.h"

namespace tarvex {

// The datagram as 7-bit text: every byte above 127 becomes "?".
std::string DecodeDatagram(std::string_view bytes);

// What the record box shows of a decoded datagram: the text up to a NUL.
std::string RecordBoxText(std::string_view decoded);

// The line of "calc_log.txt" for the contact (without the line end); a
// contact recovered from WSJT-X's log ends in ",recovered".
std::string CalcLogLine(const TQsoRecord& qso);

// A received record in a few words for a list: the callsign and the hour and
// minute of the contact time ("VK3ABC 0412"); "?" for what it cannot read.
std::string ContactLabel(std::string_view record);

}  // namespace tarvex
