// The stations WSJT-X decodes as the window lists them: a heading for each
// instance and band, then one line a station; and one line a group for the
// headless bridge at each change.
// Works with: decode_monitor.h (the rows, grouped, each group best first).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "decode_monitor.h"

namespace tarvex {

// Stations listed under one heading at most; the rest are counted.
inline constexpr std::size_t kHeardShownPerGroup = 100;

// "VK3AAA  QF22  812 km  8 pts  new": call, grid, distance, points, dupe
// or new; what is not known is left out.
std::string HeardLine(const HeardRow& row);

// The heard list's lines: "IC9700 - 2 m", then its stations indented, in
// the rows' order; one line saying so when empty.
std::vector<std::string> HeardLines(const std::vector<HeardRow>& rows);

// "Heard on IC9700 - 2 m: VK3AAA 8 new, VK1ABC dupe 05:00", a line a group
// ("Heard: none" when empty): what the headless bridge prints.
std::string HeardSummary(const std::vector<HeardRow>& rows);

}  // namespace tarvex
