// Which station a decoded line names: the caller of a CQ (or QRZ), with its
// locator when it gives one, or the sender of another standard message
// (the second call). Free text and lines of no standard form name nobody.
// Pure functions on text; works with: locator.h (what a locator is).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

// True for a text that can be an amateur callsign as WSJT-X's standard
// messages carry it: letters, digits and "/" only; the base call (or one of
// the parts between "/") has a digit, ends in a letter and holds 3 to 10
// characters; any other part ("/P", "/R", "PJ4/", "VK9/") holds 1 to 4.
// A locator ("QF22"), a report ("R-12"), "RR73" and the CQ words ("DX",
// "TEST", "NA") are none.
// A stand-in for the callsign check of the records room: one predicate, so
// that the two can become one.
bool LooksLikeCallsign(std::string_view text);

// The base call of a callsign: the part that LooksLikeCallsign takes for it
// ("VK3AAA" of "VK3AAA/P", "K1ABC" of "PJ4/K1ABC"); the text itself when no
// part qualifies. Two calls of one station share it.
std::string BaseCall(std::string_view call);

struct HeardStation {
    std::string call;  // upper case, without "<>" of a hashed call
    std::string grid;  // a 4- or 6-character locator when the line gives one
    bool callingCq = false;
};

// The station a decoded line names, or nothing. The line is the text of a
// Decode message: any case, blanks at either end, and the decoder's marks
// after the message (" a1", "? a3", " q5") are passed over.
//   "CQ VK3AAA QF22", "CQ TEST VK3AAA QF22", "CQ NA K1ABC FN42",
//   "CQ 123 K1ABC FN42", "QRZ K1ABC", "CQ PJ4/K1ABC"          the caller
//   "VK1ABC VK4DDD QG62", "VK1ABC VK4DDD R QG62", "... -12", "... R-12",
//   "... RRR", "... RR73", "... 73", "<VK1ABC> VK4DDD/P RR73",
//   "K1ABC W9XYZ 6A WI", "PA3XYZ G4ABC/P R 590003 IO91NP"       the sender
//   "K1ABC RR73; W9XYZ <KH1/KH7Z> -08"                          the fox
// A hashed call that WSJT-X could not resolve ("<...>") names nobody.
std::optional<HeardStation> StationOfMessage(std::string_view text);

}  // namespace tarvex
