#include "contest_stats.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>

#include "contest_rules.h"
#include "date_time.h"
#include "log_reworks.h"
#include "text.h"

namespace morvel {

namespace {

constexpr const char* kNoBand = "?";

// Unix seconds of a "yyyy-mm-dd hh:nn:ss" time; nothing when it cannot be read.
std::optional<std::int64_t> UnixTimeOf(const std::string& text) {
    if (text.empty()) return std::nullopt;
    try {
        return contest::DateTimeToUnix(contest::ParseIsoDateTime(text));
    } catch (const contest::ConversionError&) {
        return std::nullopt;
    }
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

void Count(BandStats& band, const contest::LogRow& row, long long points, bool rework,
           std::optional<int> km, bool dx) {
    ++band.contacts;
    band.points += points;
    if (rework) ++band.reworks;
    // The first of equally far contacts stays the best.
    if (dx && km && (!band.best || *km > band.best->km))
        band.best = BestDistance{row.callSign, row.WLctr, *km};
}

// The bands of the rows, lowest frequency first; a row without a band last.
std::vector<std::string> BandsInOrder(const std::vector<contest::LogRow>& rows) {
    std::map<std::string, std::int64_t> lowest;  // band -> its lowest frequency
    for (const contest::LogRow& row : rows) {
        const std::string band = row.Band.empty() ? kNoBand : row.Band;
        std::int64_t khz = 0;
        if (band == kNoBand || !contest::TryStrToInt64(row.Freq, khz))
            khz = std::numeric_limits<std::int64_t>::max();
        auto [it, added] = lowest.emplace(band, khz);
        if (!added) it->second = std::min(it->second, khz);
    }
    std::vector<std::pair<std::int64_t, std::string>> order;
    for (const auto& [band, khz] : lowest) order.emplace_back(khz, band);
    std::sort(order.begin(), order.end());
    std::vector<std::string> bands;
    for (auto& [khz, band] : order) bands.push_back(std::move(band));
    return bands;
}

}  // namespace

ContestStats ComputeContestStats(const std::vector<contest::LogRow>& rows,
                                 const tarvex::ContestRule& basis,
                                 std::optional<std::int64_t> nowUnix) {
    ContestStats stats;
    // A contact that scored nothing (another band's, a re-work) is no DX of
    // the contest; without a scoring rule every contact counts.
    const bool scores = tarvex::RuleOf(basis.basis).score != nullptr;
    const std::vector<bool> reworks = tarvex::ReworkRows(rows, basis);
    stats.contacts = static_cast<int>(rows.size());
    stats.total.band = "Total";

    std::unordered_map<std::string, std::size_t> bandIndex;
    for (const std::string& band : BandsInOrder(rows)) {
        bandIndex.emplace(band, stats.bands.size());
        stats.bands.emplace_back().band = band;
    }

    struct Timed {
        std::int64_t time;
        std::size_t band;
    };
    std::vector<Timed> timed;
    timed.reserve(rows.size());
    std::map<std::string, int> ownLocators;

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const contest::LogRow& row = rows[i];
        const std::size_t band = bandIndex.at(row.Band.empty() ? kNoBand : row.Band);
        const long long points = contest::PointsOf(row);
        const std::optional<int> km = contest::DistanceOf(row.Heading);
        const bool dx = !scores || points > 0;
        Count(stats.bands[band], row, points, reworks[i], km, dx);
        Count(stats.total, row, points, reworks[i], km, dx);

        if (const auto t = UnixTimeOf(row.timeText))
            timed.push_back({*t, band});
        else
            ++stats.withoutTime;

        if (!row.ALctr.empty()) ++ownLocators[row.ALctr];
        const std::string locator = contest::Trim(row.WLctr);
        const std::optional<int> bearing = contest::BearingOf(row.Heading);
        if (locator.empty())
            ++stats.withoutLocator;
        else if (!km || !bearing)
            ++stats.withoutHeading;
        else {
            stats.map.push_back({i, band, *km, *bearing, row.callSign, locator, row.timeText});
            stats.farthestKm = std::max(stats.farthestKm, *km);
        }
    }

    // The most common own locator; of equally common ones the first by name.
    int most = 0;
    for (const auto& [locator, n] : ownLocators)
        if (n > most) {
            most = n;
            stats.ownLocator = locator;
        }

    std::sort(timed.begin(), timed.end(),
              [](const Timed& a, const Timed& b) { return a.time < b.time; });
    for (const Timed& t : timed) stats.times.push_back(t.time);
    CountClockRates(stats, nowUnix.value_or(timed.empty() ? 0 : timed.back().time));
    if (timed.empty()) return stats;
    const std::int64_t last = timed.back().time;
    stats.lastTime = last;

    // Rates in the log's time: the contacts less than a window's length
    // before the last one.
    for (const Timed& t : timed) {
        if (t.time > last - kShortRateSeconds) ++stats.logLast10;
        if (t.time > last - kHourRateSeconds) ++stats.logLast60;
    }
    // The best hour: each contact ends a window of 60 minutes.
    std::size_t first = 0;
    for (std::size_t j = 0; j < timed.size(); ++j) {
        while (timed[first].time <= timed[j].time - kHourRateSeconds) ++first;
        const int n = static_cast<int>(j - first + 1);
        if (n > stats.best60) {
            stats.best60 = n;
            stats.best60First = timed[first].time;
            stats.best60Last = timed[j].time;
        }
    }

    // Contacts per UTC hour, every hour from the first to the last.
    const std::int64_t lastHour = FloorDiv(last, 3600);
    const std::int64_t firstHour =
        std::max(FloorDiv(timed.front().time, 3600), lastHour - (kMaxHourBars - 1));
    stats.hours.resize(static_cast<std::size_t>(lastHour - firstHour + 1));
    for (std::size_t h = 0; h < stats.hours.size(); ++h) {
        stats.hours[h].start = (firstHour + static_cast<std::int64_t>(h)) * 3600;
        stats.hours[h].perBand.assign(stats.bands.size(), 0);
    }
    for (const Timed& t : timed) {
        const std::int64_t hour = FloorDiv(t.time, 3600);
        if (hour < firstHour) continue;
        HourBar& bar = stats.hours[static_cast<std::size_t>(hour - firstHour)];
        ++bar.perBand[t.band];
        ++bar.total;
    }
    for (const HourBar& bar : stats.hours) stats.maxHour = std::max(stats.maxHour, bar.total);
    return stats;
}

void CountClockRates(ContestStats& stats, std::int64_t nowUnix) {
    // Contacts in (from, now]: one stamped after the clock (a log replayed,
    // a clock set back) is no contact of the last minutes.
    const auto since = [&stats, nowUnix](std::int64_t from) {
        return static_cast<int>(std::upper_bound(stats.times.begin(), stats.times.end(), nowUnix) -
                                std::upper_bound(stats.times.begin(), stats.times.end(), from));
    };
    stats.now = nowUnix;
    stats.last10 = since(nowUnix - kShortRateSeconds);
    stats.last60 = since(nowUnix - kHourRateSeconds);
}

}  // namespace morvel
