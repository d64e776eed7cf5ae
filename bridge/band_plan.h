// The band plan: band name and band number of a frequency in whole kHz.
#pragma once

#include <string>
#include <string_view>

namespace tarvex {

// "20 m", "70 cm", ... or empty; throws when the text is not a whole number.
std::string BandNameOf(std::string_view freqKhz);
// "14", "144", "1240", ... or empty; throws when the text is not a whole number.
std::string BandNumberOf(std::string_view freqKhz);

}  // namespace tarvex
