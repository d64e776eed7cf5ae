// What the bridge tells the operator about a contact: every message names
// the contact (time, call, frequency and band, mode) and says whether it was
// logged; and the short list of contacts that were not logged.
// Works with: the current contact (qso_record.h), the parser's refusal
// (adif_parser.h) and the band plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adif_parser.h"
#include "date_time.h"
#include "qso_record.h"

namespace tarvex {

// "2024-04-27 01:02:45 VK3AB 14.074 MHz 20 m FT8": the contact's time, call,
// frequency as the record gave it, band name (only for a contact inside the
// band plan) and mode as WSJT-X names it; parts the contact lacks are left
// out.
std::string ContactName(const TQsoRecord& qso);

// "<ContactName>: <what>; logged" or "...; not logged".
std::string ContactMessage(const TQsoRecord& qso, std::string_view what, bool logged);

// A record refused by the parser: the time it was received (UTC), what of
// the contact was read before the fault, the fault. Ends "; not logged".
std::string RefusalMessage(const AdifRecordError& error, const TQsoRecord& qso,
                           contest::TDateTime receivedUtc);

// Why a parsed contact has no band number: no frequency in the record, or
// a frequency outside the band plan ("630 m is outside the band plan").
std::string NoBandReason(const TQsoRecord& qso);

// A datagram that is no contact at all, naming the port it came from.
std::string StrayDatagramMessage(std::uint16_t senderPort, std::string_view problem);

// The list of contacts not logged, newest first, at most `limit` entries.
void AddNotLogged(std::vector<std::string>& list, std::string entry, std::size_t limit = 50);

}  // namespace tarvex
