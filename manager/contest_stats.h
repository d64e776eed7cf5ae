// The figures of the statistics window, computed from the stored rows: the
// rates by the clock and in the log's own time, contacts per UTC hour by band, a table of the
// bands worked and where each contact lies around the station.
// Works with: the log rows (log_row.h) as the log view shows them, and the
// statistics window (stats_form.h), which draws these figures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "log_reworks.h"
#include "log_row.h"
#include "qso_record.h"

namespace morvel {

// The rate windows: contacts less than this many seconds before the clock
// (or, in the log's own time, before its last contact, that one included).
inline constexpr std::int64_t kShortRateSeconds = 10 * 60;
inline constexpr std::int64_t kHourRateSeconds = 60 * 60;
// The hour chart covers at most this many hours up to the last contact, so
// that one contact with a stray date cannot make it endless.
inline constexpr int kMaxHourBars = 7 * 24;

// The farthest contact of a band.
struct BestDistance {
    std::string call;
    std::string locator;
    int km = 0;
    bool operator==(const BestDistance&) const = default;
};

struct BandStats {
    std::string band;  // "2 m"; "?" for rows without a band
    int contacts = 0;
    long long points = 0;
    int reworks = 0;  // contacts the re-work rule left without points (ReworkRows)
    std::optional<BestDistance> best;
};

// The contacts of one UTC hour, one count per band of ContestStats::bands.
struct HourBar {
    std::int64_t start = 0;  // Unix seconds of the hour's start
    std::vector<int> perBand;
    int total = 0;
};

// A contact on the map: its bearing and distance from the station.
struct MapPoint {
    std::size_t row = 0;   // index into the rows given
    std::size_t band = 0;  // index into ContestStats::bands
    int km = 0;
    int bearing = 0;  // degrees clockwise from north
    std::string call, locator, time;
};

struct ContestStats {
    int contacts = 0;

    // Rates by the clock: the contacts of the 10 and 60 minutes up to now,
    // which fall to 0 in a lull.
    std::int64_t now = 0;  // Unix seconds of the clock they were counted at
    int last10 = 0;
    int last60 = 0;
    // Rates in the time of the log itself, up to its last contact: nothing
    // when no contact has a readable time.
    std::optional<std::int64_t> lastTime;  // Unix seconds of the last contact
    int logLast10 = 0;                     // contacts in the 10 minutes up to it
    int logLast60 = 0;                     // in the 60 minutes up to it
    int best60 = 0;                        // the most in any 60 minutes
    std::int64_t best60First = 0;          // first and last contact of that hour
    std::int64_t best60Last = 0;
    int withoutTime = 0;              // left out of the rates and the chart
    std::vector<std::int64_t> times;  // the contacts' Unix seconds, in order

    // The log has been silent for an hour by the clock: the contest is over,
    // and its rates in the log's time say more than the clock's.
    bool over() const { return lastTime && now - *lastTime >= kHourRateSeconds; }

    // One row per band, by frequency; then the whole log. A band's best DX is
    // the farthest of its contacts that scored (points above 0), or of all
    // its contacts when the contest's rule scores none.
    std::vector<BandStats> bands;
    BandStats total;

    // Every UTC hour from the first contact's to the last's.
    std::vector<HourBar> hours;
    int maxHour = 0;  // the largest hour total

    std::vector<MapPoint> map;
    int farthestKm = 0;      // of the contacts on the map
    int withoutLocator = 0;  // not on the map: no locator worked
    int withoutHeading = 0;  // not on the map: a locator but no distance/bearing
    std::string ownLocator;  // the station's locator as most rows give it
};

// The figures of the rows (in time order, as stored) at the clock's nowUnix
// (Unix seconds), the re-works those of
// the contest's basis, as the log view marks them. Points are read as the
// log view reads them (PointsOf): a row whose points are not a whole number
// throws ConversionError. A time that cannot be read leaves the row out of
// the rates and the chart only.
// Without a clock, the rates are counted at the last contact.
ContestStats ComputeContestStats(const std::vector<contest::LogRow>& rows,
                                 const tarvex::ContestRule& basis,
                                 std::optional<std::int64_t> nowUnix = std::nullopt);

// Counts the clock's rates again at nowUnix (Unix seconds), as the clock runs.
void CountClockRates(ContestStats& stats, std::int64_t nowUnix);

}  // namespace morvel
