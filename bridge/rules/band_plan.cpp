#include "band_plan.h"

#include <cstdint>

#include "text.h"

namespace tarvex {

namespace {

struct BandRange {
    std::int64_t from, to;  // kHz, both ends included
    const char* value;
};

constexpr BandRange kBandNames[] = {
    {400, 500, "600 m"},
    {1800, 2000, "160 m"},
    {3500, 4000, "80 m"},
    {5300, 5500, "60 m"},
    {7000, 7500, "40 m"},
    {10000, 10200, "30 m"},
    {14000, 14500, "20 m"},
    {18000, 18200, "17 m"},
    {21000, 21500, "15 m"},
    {24800, 24990, "12 m"},
    {28000, 29700, "10 m"},
    {50000, 54000, "6 m"},
    {70000, 72000, "4 m"},
    {144000, 148000, "2 m"},
    {220000, 225000, "1.25 m"},
    {430000, 440000, "70 cm"},
    {1200000, 1300000, "23 cm"},
    {3300000, 3500000, "13 cm"},
    {5600000, 5900000, "6 cm"},
    {10000000, 10500000, "3 cm"},
    {24000000, 25250000, "1.25 cm"},
    {47000000, 47500000, "6.5 mm"},
    {76000000, 81000000, "4 mm"},
};

constexpr BandRange kBandNumbers[] = {
    {50000, 54000, "50"},       {144000, 148000, "144"},       {420000, 450000, "420"},
    {1240000, 1300000, "1240"}, {2400000, 2500000, "2400"},    {3300000, 3500000, "3400"},
    {5600000, 5900000, "5700"}, {10000000, 10500000, "10000"},
};

// The amateur allocations below the band plan's first band number.
constexpr BandRange kLowBands[] = {
    {135, 137, "2200 m"},
    {472, 479, "630 m"},
};

const char* Lookup(const auto& table, std::int64_t khz) {
    for (const BandRange& r : table)
        if (khz >= r.from && khz <= r.to) return r.value;
    return nullptr;
}

}  // namespace

std::string BandNameOf(std::string_view freqKhz) {
    const char* name = Lookup(kBandNames, contest::StrToInt64(freqKhz));
    return name ? name : "";
}

std::string SpokenBandName(std::string_view freqKhz) {
    if (const char* name = Lookup(kLowBands, contest::StrToInt64(freqKhz))) return name;
    return BandNameOf(freqKhz);
}

std::string BandNumberOf(std::string_view freqKhz) {
    const std::int64_t khz = contest::StrToInt64(freqKhz);
    if (khz > 30)
        if (const char* number = Lookup(kBandNumbers, khz)) return number;
    return freqKhz.size() > 3 ? std::string(freqKhz.substr(0, freqKhz.size() - 3)) : "";
}

}  // namespace tarvex
