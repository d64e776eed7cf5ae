// The re-work rules of the contests: the period grid of a contact's day and
// the walk over the earlier contacts with the same station.
// Works with: the log lines of the history box (common/text.h, date_time.h).
#pragma once

#include <string>

#include "date_time.h"
#include "qso_record.h"

namespace tarvex {

// "1" to "8": the period of the contact's grid whose open interval holds t;
// empty when t lies in none (before the first, after the last, exactly on a
// bound). The grid starts at 01:00 of the contact's day and has eight periods
// of `hours` hours each. Times are compared to the millisecond.
std::string PeriodLabel(contest::TDateTime t, contest::TDateTime contactTime, int hours);

// True when the contact breaks the re-work rule of `basis` against one of the
// stored contacts listed in `historyText` (log lines: field 6 the band number,
// field 11 the time "yyyy-mm-dd hh:nn:ss"); the walk stops at the first
// failing line. Empty text or the no-row line ",,,,," lists no contact and
// passes; sbNone always passes.
//   RD, JM:    same band number (as text) and the same period label;
//   VHF:       less than `hours` before the contact, on any band;
//   Anzac Day: same band number and less than `hours` before the contact.
// A stored time later than the contact counts as less than `hours` before it.
// Throws ConversionError naming a stored time that cannot be read.
bool ReworkFails(TScoringBasis basis, const std::string& historyText,
                 const std::string& currentIBand, contest::TDateTime contactTime, int hours);

}  // namespace tarvex
