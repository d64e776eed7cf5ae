// What working a heard station now would bring under the running contest:
// a re-work inside the rule's period (a dupe), or the points the contact
// would score, judged by the same rule routines that score a logged contact.
// Works with: contest_rules.h (the rule, its points and re-work kind),
// rework.h (the walk over the stored contacts), locator.h (distance), and
// the owner's history of stored contacts for one call.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "date_time.h"
#include "log_row.h"
#include "qso_record.h"

namespace tarvex {

// The stored contacts with one call, oldest first, as the re-work check
// reads them (iBand, timeText and Points matter). Served by the owner, from
// an index or from memory; it is asked once per judgement.
using HistoryLookup = std::function<std::vector<contest::LogRow>(std::string_view call)>;

// The band an instance is on, from its dial frequency.
struct DialBand {
    std::string freqKhz;  // whole kHz as text
    std::string iBand;    // band number ("14", "144"), as a logged contact's; empty below 1 MHz
    std::string name;     // "20 m", "2 m", ...; empty off the band plan
    bool operator==(const DialBand&) const = default;
};

// The band of a dial frequency in Hz.
DialBand DialBandOf(std::uint64_t dialHz);

// What the judge reads of the contest and the station.
struct JudgeContext {
    TScoringBasis basis = TScoringBasis::sbNone;
    std::string stationBox;  // the window's station callsign box ("/P" there: operating portable)
    std::string myCall;      // the call WSJT-X operates as
    std::string myGrid;      // WSJT-X's own locator
    std::string mode;        // WSJT-X's mode ("FT8", "FT4", ...)
};

struct Judgement {
    // The rule scores a contact on this band: false with no rule, and for a
    // rule that leaves the band alone (VHF below 50 MHz).
    bool scored = false;
    // A contact now repeats a stored one inside the rule's re-work period.
    bool dupe = false;
    std::string dupeOf;  // "hh:nn" of that stored contact
    // The points a contact now would score (0 for a dupe); nothing while they
    // hang on a locator not yet heard.
    std::optional<int> points;
    std::optional<long long> km;  // from our locator, when both are known
    bool newToLog = false;        // no stored contact with the call at all
    bool operator==(const Judgement&) const = default;
};

// Judges `call`, heard with `grid` (empty when none was heard yet), on
// `band` at `utcNow` (stored contact times are UTC) against `history`, the
// stored contacts with that call. Throws ConversionError naming a stored
// time that cannot be read, as the logged contact's check does.
Judgement JudgeStation(std::string_view call, std::string_view grid, const DialBand& band,
                       const JudgeContext& context, const std::vector<contest::LogRow>& history,
                       contest::TDateTime utcNow);

}  // namespace tarvex
