// Maidenhead locator arithmetic: position of a locator, great-circle
// distance and initial bearing between two, and the "distance/bearing" text.
// Pure functions; units are degrees and kilometres.
#pragma once

#include <string>
#include <string_view>

#include "qso_record.h"

namespace tarvex {

// True for a Maidenhead locator: a field pair "AA" to "RR", a square pair
// "00" to "99", then optionally a subsquare pair "AA" to "XX" and an extended
// square pair "00" to "99"; letters in either case. Nothing else counts
// (4, 6 or 8 characters).
bool IsMaidenhead(std::string_view locator);

struct LatLon {
    double lat = 0;  // degrees, north positive
    double lon = 0;  // degrees, east positive
};

// A 4-character locator gives its square's south-west corner, a 6-character
// one (or longer, of which six count) the centre of its subsquare; fewer
// than four characters give (0, 0). Five characters count as four.
LatLon LocatorToLatLon(std::string_view locator);

struct DistanceAndBearing {
    long long km = 0;       // whole kilometres on a sphere of 6371.009 km
    long long degrees = 0;  // initial course, 0 to 360, 0.1 degree added before rounding
};

DistanceAndBearing DistanceBearing(std::string_view mine, std::string_view other);

// "1530/245"; empty when either locator is empty. Keeps the two locators in
// the station state (MyGrid, OtherGrid).
std::string ComputeHeading(std::string_view mine, std::string_view other, TStationState& station);

}  // namespace tarvex
