#pragma once

namespace palux {

// A place on WGS84: geodetic latitude and longitude in degrees (longitude in
// [-180, 180]) and height above the ellipsoid in metres.
struct GeoPosition {
    double latDeg = 0.0;
    double lonDeg = 0.0;
    double heightM = 0.0;
};

// Earth-centred, Earth-fixed coordinates in metres, as a GPS receiver gives them.
GeoPosition EcefToGeodetic(double x, double y, double z);

// Heights a GPS fix of the spacecraft can sensibly have.
inline constexpr double kLowestFixHeightM = -100e3;
inline constexpr double kHighestFixHeightM = 5000e3;
// A receiver without a fix reports zeros; the value code gives them back
// within one step (about 1.4 m for the position fields).
inline constexpr double kZeroPositionM = 2.0;

enum class FixKind { Good, ZeroPosition, HeightOutOfRange };

// Whether a position is a fix to put on the map.
FixKind ClassifyFix(double x, double y, double z, const GeoPosition& geodetic);

}  // namespace palux
