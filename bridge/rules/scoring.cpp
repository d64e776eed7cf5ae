#include "scoring.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "log_row.h"
#include "text.h"

namespace tarvex {

namespace {

using contest::Contains;
using contest::StrToInt;
using contest::StrToInt64;

struct Range {
    std::int64_t lo, hi;  // both included
    bool Holds(std::int64_t v) const { return v >= lo && v <= hi; }
};

// Frequencies, in whole MHz, that count as VHF and up.
constexpr std::array<Range, 9> kVhfFrequencies{{{50, 54},
                                                {144, 148},
                                                {420, 450},
                                                {1240, 1300},
                                                {2300, 2450},
                                                {3300, 3410},
                                                {5700, 5800},
                                                {10200, 10500},
                                                {23000, 9999000}}};

constexpr Range kSixMetres{50, 54};
constexpr Range kTwoMetres{144, 148};

// Band factors above 2 m, in tenths, by band number.
struct BandFactor {
    Range band;
    int tenths;
};
constexpr std::array<BandFactor, 7> kBandFactors{{{{420, 450}, 27},
                                                  {{1240, 1300}, 37},
                                                  {{2300, 2450}, 41},
                                                  {{3300, 3450}, 54},
                                                  {{5700, 5800}, 64},
                                                  {{10000, 10500}, 74},
                                                  {{11000, 999900}, 100}}};

// A distance bonus table: one row per distance range, the columns in the order
// (first band, operator fixed), (first band, operator portable), (second band,
// fixed), (second band, portable). Distances in no row give 0.
struct BonusRow {
    Range km;
    std::array<int, 4> points;
};

// JM: first band "above 140", second band 50-54.
constexpr std::array<BonusRow, 5> kJmBonus{{{{0, 49}, {1, 2, 1, 2}},
                                            {{50, 99}, {2, 5, 2, 5}},
                                            {{100, 149}, {5, 10, 5, 10}},
                                            {{150, 299}, {10, 20, 10, 20}},
                                            {{300, 25000}, {15, 30, 2, 2}}}};

// RD: first band 144-148, second band 50-54.
constexpr std::array<BonusRow, 6> kRdBonus{{{{0, 49}, {1, 2, 1, 2}},
                                            {{50, 99}, {2, 5, 5, 5}},
                                            {{100, 149}, {5, 10, 5, 10}},
                                            {{150, 299}, {10, 20, 10, 20}},
                                            {{300, 499}, {0, 0, 0, 0}},
                                            {{500, 25000}, {15, 15, 2, 2}}}};

// The callsign prefixes and locator fields an RD contact must have.
constexpr std::array<std::string_view, 8> kRdCallPrefixes{"VI", "VK", "AX", "VL",
                                                          "VJ", "ZL", "ZM", "P2"};
constexpr std::array<std::string_view, 15> kRdGridFields{
    "OH", "OG", "OF", "PI", "PH", "PG", "PF", "QE", "QF", "QG", "QH", "QI", "RD", "RE", "RF"};

constexpr std::array<std::pair<int, int>, 5> kAnzacPoints{
    {{3, 10}, {7, 5}, {14, 1}, {21, 2}, {28, 3}}};

// A value given in exact tenths rounded to a whole number, an exact half to
// the even neighbour. Working in tenths keeps 8.5 at 8.5, where a binary
// product such as 5 * 1.7 may land just beside the half.
std::int64_t RoundTenths(std::int64_t tenths) {
    std::int64_t q = tenths / 10;
    std::int64_t r = tenths % 10;
    if (r < 0) {  // floor division for negative values
        r += 10;
        --q;
    }
    if (r > 5 || (r == 5 && (q & 1) != 0)) ++q;
    return q;
}

bool OnVhfFrequency(std::string_view freqKhz) {
    const std::int64_t mhz = StrToInt64(freqKhz) / 1000;
    for (const Range& r : kVhfFrequencies)
        if (r.Holds(mhz)) return true;
    return false;
}

bool OperatorPortable(const ScoringInputs& in) {
    return Contains(in.nmbSent, "P") || Contains(in.Edit1, "/P");
}

bool OtherPortable(const ScoringInputs& in) {
    return (in.callSign != in.homeSign &&
            (Contains(in.callSign, "/P") || Contains(in.callSign, "/M"))) ||
           Contains(in.nmbRcvd, "P");
}

// The bonus of a distance from a table; column 0 or 2 picks the band, and a
// portable operator adds 1.
template <std::size_t N>
int BonusOf(const std::array<BonusRow, N>& table, std::int64_t km, int column) {
    for (const BonusRow& row : table)
        if (row.km.Holds(km)) return row.points[static_cast<std::size_t>(column)];
    return 0;
}

// Distance times the band factor above 2 m, in tenths before rounding, plus
// `extraTenths`; 0 on a band without a factor.
std::int64_t BandFactorPoints(int band, std::int64_t km, int extraTenths) {
    for (const BandFactor& f : kBandFactors)
        if (f.band.Holds(band)) return RoundTenths(km * f.tenths + extraTenths);
    return 0;
}

bool FirstTwoListed(std::string_view text, const auto& list) {
    if (text.size() < 2) return false;
    for (std::string_view item : list)
        if (text.substr(0, 2) == item) return true;
    return false;
}

}  // namespace

ScoringInputs ScoringInputsOf(const TQsoRecord& qso, const TStationState& station,
                              std::string_view edit1) {
    ScoringInputs in;
    in.iBand = qso.iBand;
    in.Freq = qso.Freq;
    in.Mode = qso.Mode;
    in.callSign = qso.callSign;
    in.homeSign = qso.homeSign;
    in.nmbSent = qso.nmbSent;
    in.nmbRcvd = qso.nmbRcvd;
    in.Heading = qso.Heading;
    in.Edit1 = std::string(edit1);
    in.MyCall = station.MyCall;
    in.MyGrid = station.MyGrid;
    in.OtherGrid = station.OtherGrid;
    return in;
}

int HeadingDistance(std::string_view heading) {
    if (heading.empty()) return 0;
    // A heading without "/" is a distance alone.
    const std::string_view distance = heading.substr(0, heading.find('/'));
    if (const std::optional<int> km = contest::DistanceOf(std::string(distance) + "/")) return *km;
    throw contest::ConversionError("'" + std::string(distance) + "' is not a valid integer value");
}

int BasePointsRD(const ScoringInputs& in) {
    const int a = StrToInt(in.iBand);
    const bool onVhf = OnVhfFrequency(in.Freq);
    const std::int64_t d = HeadingDistance(in.Heading);

    std::int64_t v = 0;
    if (onVhf) {
        const int portable = OperatorPortable(in) ? 1 : 0;
        if (kTwoMetres.Holds(a)) {
            v = BonusOf(kRdBonus, d, 0 + portable);
            v = RoundTenths(v * 10 + 5);  // round(v + 0.5)
        } else if (kSixMetres.Holds(a)) {
            v = BonusOf(kRdBonus, d, 2 + portable);
            v = RoundTenths(v * 17 + 5);  // round(v * 1.7 + 0.5)
        }
        if (in.OtherGrid.size() < 6) v = 0;
        if (v == 0 && a > 30) v = BandFactorPoints(a, d, 5);  // round(d * factor + 0.5)
    }
    int points = static_cast<int>(1 + v);

    if (!FirstTwoListed(in.callSign, kRdCallPrefixes)) points = 0;
    if (!FirstTwoListed(in.MyCall, kRdCallPrefixes)) points = 0;
    if (!FirstTwoListed(in.MyGrid, kRdGridFields)) points = 0;
    return points;
}

int BasePointsJM(const ScoringInputs& in) {
    const int a = StrToInt(in.iBand);
    const bool onVhf = OnVhfFrequency(in.Freq);
    const int d = HeadingDistance(in.Heading);
    const bool operatorPortable = OperatorPortable(in);

    // The last step that applies wins: either portable station gives 2, even on CW.
    int base = 1;
    if (Contains(in.Mode, "CW")) base = 4;
    if (operatorPortable || OtherPortable(in)) base = 2;

    int bonus = 0;
    if (onVhf) {
        const int portable = operatorPortable ? 1 : 0;
        if (a > 140)
            bonus = BonusOf(kJmBonus, d, 0 + portable);
        else if (kSixMetres.Holds(a))
            bonus = BonusOf(kJmBonus, d, 2 + portable);
    }
    return base + bonus;
}

int BasePointsAnzac(const ScoringInputs& in) {
    const int a = StrToInt(in.iBand);
    for (const auto& [band, points] : kAnzacPoints)
        if (band == a) return points;
    return 0;
}

VhfPoints BasePointsVHF(const ScoringInputs& in) {
    const int a = StrToInt(in.iBand);
    if (!OnVhfFrequency(in.Freq)) return {0, false};
    const std::int64_t d = HeadingDistance(in.Heading);

    std::int64_t points = 0;
    if (d >= 0 && d <= 699) {
        if (kSixMetres.Holds(a)) points = RoundTenths(d * 17);  // round(d * 1.7)
        if (kTwoMetres.Holds(a)) points = d;
    } else if (d >= 700 && d <= 25000) {
        if (kSixMetres.Holds(a) || kTwoMetres.Holds(a)) points = d;
    }
    if (points == 0 && a > 30) points = BandFactorPoints(a, d, 0);
    return {static_cast<int>(points), true};
}

}  // namespace tarvex
