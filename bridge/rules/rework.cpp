#include "rework.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "text.h"

namespace tarvex {

namespace {

using contest::TDateTime;

constexpr double kMsPerDay = 86'400'000.0;
constexpr std::int64_t kMsPerHour = 3'600'000;
constexpr int kPeriods = 8;

// Date-time numbers carry binary fractions that differ from one way of adding
// up a time to the next (04:00 read from text vs 01:00 plus three hours);
// whole milliseconds make equal times equal.
std::int64_t ToMs(TDateTime t) {
    return std::llround(t * kMsPerDay);
}

}  // namespace

std::string PeriodLabel(TDateTime t, TDateTime contactTime, int hours) {
    const double e = static_cast<double>(hours * 60) / 1440;
    const double base = std::trunc(contactTime) + 1.0 / 24;

    // The first seven upper bounds by adding e again and again, the last one
    // as base + 8e.
    std::array<double, kPeriods + 1> bounds{};
    bounds[0] = base;
    for (int k = 1; k < kPeriods; ++k) bounds[k] = bounds[k - 1] + e;
    bounds[kPeriods] = base + kPeriods * e;

    const std::int64_t at = ToMs(t);
    for (int k = 1; k <= kPeriods; ++k)
        if (ToMs(bounds[k - 1]) < at && at < ToMs(bounds[k])) return std::to_string(k);
    return {};
}

bool ReworkFails(ReworkKind kind, const std::vector<contest::LogRow>& history,
                 const std::string& currentIBand, TDateTime contactTime, int hours) {
    return FirstReworkFailure(kind, history, currentIBand, contactTime, hours) != nullptr;
}

const contest::LogRow* FirstReworkFailure(ReworkKind kind,
                                          const std::vector<contest::LogRow>& history,
                                          const std::string& currentIBand, TDateTime contactTime,
                                          int hours) {
    if (kind == ReworkKind::None) return nullptr;
    const std::string ownLabel = PeriodLabel(contactTime, contactTime, hours);
    const std::int64_t contactMs = ToMs(contactTime);
    const std::int64_t periodMs = hours * kMsPerHour;

    for (const contest::LogRow& row : history) {
        const TDateTime stored = contest::ParseIsoDateTime(row.timeText);
        const bool sameBand = row.iBand == currentIBand;
        const bool tooSoon = contactMs - ToMs(stored) < periodMs;

        bool fails = false;
        switch (kind) {
            case ReworkKind::SameBandSamePeriod:
                fails = sameBand && PeriodLabel(stored, contactTime, hours) == ownLabel;
                break;
            case ReworkKind::AnyBandWithinPeriod:
                fails = tooSoon;
                break;
            case ReworkKind::SameBandWithinPeriod:
                fails = sameBand && tooSoon;
                break;
            case ReworkKind::None:
                break;
        }
        if (fails) return &row;
    }
    return nullptr;
}

const contest::LogRow* FirstReworkFailureBeforeStored(ReworkKind kind,
                                                      const std::vector<contest::LogRow>& history,
                                                      const std::string& currentIBand,
                                                      TDateTime contactTime, int hours) {
    if (kind == ReworkKind::None) return nullptr;
    const std::int64_t contactMs = ToMs(contactTime);
    std::vector<contest::LogRow> earlier;
    std::vector<const contest::LogRow*> later, earlierRows;
    for (const contest::LogRow& row : history) {
        if (ToMs(contest::ParseIsoDateTime(row.timeText)) <= contactMs) {
            earlier.push_back(row);
            earlierRows.push_back(&row);
        } else {
            later.push_back(&row);
        }
    }
    if (const contest::LogRow* failing =
            FirstReworkFailure(kind, earlier, currentIBand, contactTime, hours))
        return earlierRows[static_cast<std::size_t>(failing - earlier.data())];

    // Each later row, judged as it was when it was logged, with this contact
    // among the rows before it.
    contest::LogRow self;
    self.iBand = currentIBand;
    self.timeText = contest::FormatIsoDateTime(contactTime);
    const std::vector<contest::LogRow> selfBefore{self};
    for (const contest::LogRow* row : later) {
        std::int64_t points = 0;
        const bool keptPoints = contest::TryStrToInt64(row->Points, points)
                                    ? points > 0
                                    : !contest::Trim(row->Points).empty();
        if (keptPoints && ReworkFails(kind, selfBefore, row->iBand,
                                      contest::ParseIsoDateTime(row->timeText), hours))
            return row;
    }
    return nullptr;
}

}  // namespace tarvex
