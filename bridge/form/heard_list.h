// The stations WSJT-X decodes as the window lists them: one line a station
// for the heard list, and one line a change for the headless bridge.
// Works with: decode_monitor.h (the rows, best first).
#pragma once

#include <string>
#include <vector>

#include "decode_monitor.h"

namespace tarvex {

// "VK3AAA  QF22  812 km  8 pts  new  (2 m)": call, grid, distance, points,
// dupe or new, band; what is not known is left out.
std::string HeardLine(const HeardRow& row);

// The heard list's lines, in the rows' order; one line saying so when empty.
std::vector<std::string> HeardLines(const std::vector<HeardRow>& rows);

// "Heard: VK3AAA 8 new, VK1ABC dupe 05:00" (the headless bridge's line).
std::string HeardSummary(const std::vector<HeardRow>& rows);

}  // namespace tarvex
