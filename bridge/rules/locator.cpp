#include "locator.h"

#include <cctype>
#include <cmath>

#include "text.h"

namespace tarvex {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double k = kPi / 180.0;  // 0.017453292519943295
constexpr double kEarthRadiusKm = 6371.009;

// Rounds to the nearest whole number, an exact half to the even neighbour.
long long RoundHalfEven(double v) {
    return static_cast<long long>(std::nearbyint(v));
}

}  // namespace

bool IsMaidenhead(std::string_view locator) {
    if (locator.size() != 4 && locator.size() != 6 && locator.size() != 8) return false;
    const auto letterUpTo = [&](std::size_t i, char last) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(locator[i])));
        return c >= 'A' && c <= last;
    };
    const auto digit = [&](std::size_t i) { return locator[i] >= '0' && locator[i] <= '9'; };
    if (!letterUpTo(0, 'R') || !letterUpTo(1, 'R') || !digit(2) || !digit(3)) return false;
    if (locator.size() >= 6 && (!letterUpTo(4, 'X') || !letterUpTo(5, 'X'))) return false;
    return locator.size() < 8 || (digit(6) && digit(7));
}

LatLon LocatorToLatLon(std::string_view locator) {
    LatLon p;
    if (locator.size() < 4) return p;
    const std::string u = contest::UpperCase(locator.substr(0, 6));
    // Bytes count as unsigned, so that an off-grid character gives the same
    // position whatever the signedness of char on the platform.
    const auto code = [&](std::size_t i) {
        return static_cast<int>(static_cast<unsigned char>(u[i]));
    };
    const auto letter = [&](std::size_t i) { return static_cast<double>(code(i) - 'A'); };
    const auto digit = [&](std::size_t i) { return static_cast<double>(code(i) - '0'); };
    p.lon = letter(0) * 20 + digit(2) * 2 - 180;
    p.lat = letter(1) * 10 + digit(3) - 90;
    if (u.size() >= 6) {
        p.lon += letter(4) / 12 + 1.0 / 24;
        p.lat += letter(5) / 24 + 1.0 / 48;
    }
    return p;
}

DistanceAndBearing DistanceBearing(std::string_view mine, std::string_view other) {
    LatLon a = LocatorToLatLon(mine);
    const LatLon b = LocatorToLatLon(other);
    if (a.lat == b.lat && a.lon == b.lon) return {0, 0};
    if (a.lat == 0 && b.lat == 0) a.lat += 0.000001;

    const auto lambda = [](double lon) { return lon <= -0.000001 ? (lon + 360) * k : lon * k; };
    const double phi1 = a.lat * k, phi2 = b.lat * k;
    double delta = lambda(a.lon) - lambda(b.lon);
    if (delta < 0) delta += 2 * kPi;

    const double c =
        std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(delta);
    const double d = std::acos(std::fmax(-1.0, std::fmin(1.0, c)));
    DistanceAndBearing r;
    r.km = RoundHalfEven(kEarthRadiusKm * d);

    const double courseCos = (std::sin(phi2) - std::sin(phi1) * c) / (std::cos(phi1) * std::sin(d));
    double angle;
    if (std::isnan(courseCos))
        angle = 0;  // both points on one spot as far as the arithmetic can tell
    else if (courseCos < -0.9999999)
        angle = kPi;
    else if (courseCos >= 1)
        angle = 0;
    else
        angle = std::acos(courseCos);
    if (delta < kPi && angle != 0) angle = 2 * kPi - angle;
    r.degrees = RoundHalfEven(angle / k + 0.1);
    return r;
}

std::string ComputeHeading(std::string_view mine, std::string_view other, TStationState& station) {
    if (mine.empty() || other.empty()) return {};
    station.MyGrid = std::string(mine);
    station.OtherGrid = std::string(other);
    const DistanceAndBearing r = DistanceBearing(mine, other);
    return std::to_string(r.km) + "/" + std::to_string(r.degrees);
}

}  // namespace tarvex
