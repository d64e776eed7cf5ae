// What a callsign is: the one test that every reader of calls uses (the
// ADIF parser for the call and the station's call, and any later reader of
// decoded messages), so that no text that is no call reaches the log.
// Works on plain text; knows nothing of ADIF or the database.
#pragma once

#include <string>
#include <string_view>

namespace tarvex {

// The shortest and longest callsign taken, in characters, "/" included.
inline constexpr std::size_t kCallSignMinLength = 3;
inline constexpr std::size_t kCallSignMaxLength = 20;

// Why the text is no callsign; empty when it is one. A callsign
//  * is 3 to 20 characters long,
//  * holds only the letters A to Z (either case), the digits 0 to 9 and "/",
//  * has one to three parts between its "/" and none of them empty
//    ("VK2/G4XYZ/P", "KH6/K1ABC", "3D2AG/P"; not "VK4//P", "/P" or "/"),
//  * and its longest part, the station's own call, holds a letter and a
//    digit ("VK100WIA"; not "TEST" or "12345").
// The reason reads after the value: "is not a callsign: it holds "," (...)".
std::string CallSignFault(std::string_view text);

inline bool IsCallSign(std::string_view text) {
    return CallSignFault(text).empty();
}

}  // namespace tarvex
