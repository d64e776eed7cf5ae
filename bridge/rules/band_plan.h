// The band plan: band name and band number of a frequency in whole kHz.
#pragma once

#include <string>
#include <string_view>

namespace tarvex {

// "20 m", "70 cm", ... or empty; throws when the text is not a whole number.
std::string BandNameOf(std::string_view freqKhz);
// "14", "144", "1240", ... or empty; throws when the text is not a whole number.
std::string BandNumberOf(std::string_view freqKhz);

// The band as operators name it, for messages: "2200 m" and "630 m" for the
// low-frequency allocations (which the band plan names "600 m" or not at
// all), otherwise the band name; empty when there is none. Throws as
// BandNameOf does.
std::string SpokenBandName(std::string_view freqKhz);

}  // namespace tarvex
