#pragma once

#include <array>

#include "geo/geodesy.h"
#include "orbit/sgp4.h"

namespace palux {

inline constexpr double kSpeedOfLightMs = 299792458.0;
// Earth's rotation, rad/s.
inline constexpr double kEarthRotationRadS = 7.292115146706979e-5;

// Julian date (UTC) of a time in seconds since 1970-01-01 00:00 UTC.
inline double JulianDateOfUnix(double unixSeconds) { return unixSeconds / 86400.0 + 2440587.5; }

// Position (km) and velocity (km/s) in the Earth-fixed frame.
struct EcefState {
    std::array<double, 3> r{};
    std::array<double, 3> v{};
};

// TEME to Earth-fixed by Greenwich mean sidereal time, with UT1 taken as
// UTC and without polar motion (both below a kilometre on the ground).
EcefState TemeToEcef(const TemeState& teme, double unixSeconds);

// The reverse: an Earth-fixed position (km) in TEME.
std::array<double, 3> EcefToTemePosition(const std::array<double, 3>& ecefKm, double unixSeconds);

// The place under the spacecraft on WGS84 (height in metres).
GeoPosition SubSatellitePoint(const EcefState& ecef);

// A ground station: its place and, worked out once, its Earth-fixed
// position and the east, north and up directions there.
struct StationFrame {
    GeoPosition place;
    std::array<double, 3> ecefKm{};
    std::array<double, 3> east{}, north{}, up{};
};
StationFrame MakeStation(const GeoPosition& place);

// Where a station sees the spacecraft.
struct LookAngles {
    double azimuthDeg = 0.0;    // from north through east, [0, 360)
    double elevationDeg = 0.0;  // above the horizon (geodetic)
    double rangeKm = 0.0;
    double rangeRateKmS = 0.0;  // positive when moving away
};
LookAngles Look(const StationFrame& station, const EcefState& sat);

// Doppler shift (Hz) of a beacon at `beaconHz` seen at a range rate.
inline double DopplerShiftHz(double beaconHz, double rangeRateKmS) {
    return -beaconHz * rangeRateKmS * 1000.0 / kSpeedOfLightMs;
}

}  // namespace palux
