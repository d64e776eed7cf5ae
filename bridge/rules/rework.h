// The re-work rules of the contests: the period grid of a contact's day and
// the walk over the earlier contacts with the same station.
// Works with: the stored rows of the contacted station (common/log_row.h)
// and the contest rules (contest_rules.h), which name each rule's kind.
#pragma once

#include <string>
#include <vector>

#include "date_time.h"
#include "log_row.h"

namespace tarvex {

// "1" to "8": the period of the contact's grid whose open interval holds t;
// empty when t lies in none (before the first, after the last, exactly on a
// bound). The grid starts at 01:00 of the contact's day and has eight periods
// of `hours` hours each. Times are compared to the millisecond.
std::string PeriodLabel(contest::TDateTime t, contest::TDateTime contactTime, int hours);

// How a contest limits working the same station again within `hours`.
enum class ReworkKind {
    None,                  // no limit
    SameBandSamePeriod,    // same band number (as text) and the same period label
    AnyBandWithinPeriod,   // less than `hours` before the contact, on any band
    SameBandWithinPeriod,  // same band number and less than `hours` before the contact
};

// True when the contact breaks the re-work rule of `kind` against one of the
// stored contacts in `history` (their iBand and timeText are read); the walk
// stops at the first failing row. No row passes, and so does ReworkKind::None.
// A stored time later than the contact counts as less than `hours` before it.
// Throws ConversionError naming a stored time that cannot be read.
bool ReworkFails(ReworkKind kind, const std::vector<contest::LogRow>& history,
                 const std::string& currentIBand, contest::TDateTime contactTime, int hours);

// The same walk, giving the first stored contact that the contact repeats
// against the rule, or null when it passes.
const contest::LogRow* FirstReworkFailure(ReworkKind kind,
                                          const std::vector<contest::LogRow>& history,
                                          const std::string& currentIBand,
                                          contest::TDateTime contactTime, int hours);

// The same rule for a contact that joins the log after later contacts of the
// same station (one recovered from WSJT-X's own log). The stored rows up to
// its time judge it as they would have when it was made. A later row that
// kept its points (more than 0, or a value that is no number) and that this
// contact would have cost them, had it been logged in its turn, fails it
// instead: a stored row is never changed, so the pair still scores once.
// Later rows the rule would not have touched are passed over, where
// FirstReworkFailure counts every later row as too soon. Gives the row that
// fails it, earlier or later, or null when it passes.
const contest::LogRow* FirstReworkFailureBeforeStored(ReworkKind kind,
                                                      const std::vector<contest::LogRow>& history,
                                                      const std::string& currentIBand,
                                                      contest::TDateTime contactTime, int hours);

}  // namespace tarvex
