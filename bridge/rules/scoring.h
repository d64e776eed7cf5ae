// The points of one contact under the four contest rules (RD, VHF, JM, Anzac
// Day), before the re-work check and the running total that the window adds.
// Works with: qso_record.h for the contact, text.h for the conversion errors.
#pragma once

#include <string>
#include <string_view>

#include "qso_record.h"

namespace tarvex {

// What a scoring rule reads of the current contact, the window and the station.
struct ScoringInputs {
    std::string iBand;  // band number, whole number as text ("14", "144", "420")
    std::string Freq;   // whole kHz as text
    std::string Mode;
    std::string callSign, homeSign;
    std::string nmbSent, nmbRcvd;
    std::string Heading;  // "distance/bearing", or empty
    std::string Edit1;    // the station callsign box of the window
    std::string MyCall, MyGrid, OtherGrid;
};

ScoringInputs ScoringInputsOf(const TQsoRecord& qso, const TStationState& station,
                              std::string_view edit1);

// The whole kilometres of a "distance/bearing" heading (a text without "/"
// is the distance alone); 0 when the text is empty. Throws ConversionError
// naming the distance when it is not a whole number.
int HeadingDistance(std::string_view heading);

// Each rule reads iBand (and, all but Anzac Day, Freq and Heading) as whole
// numbers and throws ConversionError when one is not.

// 1 plus the distance bonus of the VHF-and-up bands, or 0 when a station or
// the operator's locator field is not one of the eligible ones. The distance
// is that of Heading.
int BasePointsRD(const ScoringInputs& in);

// 1, 2 or 4 by mode and portability, plus the distance bonus on 6 m and 2 m
// and up.
int BasePointsJM(const ScoringInputs& in);

// By band number alone: 3 → 10, 7 → 5, 14 → 1, 21 → 2, 28 → 3, else 0.
int BasePointsAnzac(const ScoringInputs& in);

struct VhfPoints {
    int points = 0;
    // False for a contact off the VHF-and-up frequencies: it scores "0", takes
    // no re-work check and leaves the running total as it was.
    bool onVhfFrequency = false;
};

// Distance points on 6 m and 2 m, distance times the band factor higher up.
VhfPoints BasePointsVHF(const ScoringInputs& in);

}  // namespace tarvex
