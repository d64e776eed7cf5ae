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

}  // namespace tarvex
