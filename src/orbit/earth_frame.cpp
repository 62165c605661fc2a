/*
 * Moves states between SGP4's TEME frame and the Earth-fixed frame, and gives what a ground
 * station sees. Both rotations turn by one Greenwich sidereal angle about z. MakeStation works out
 * the station's Earth-fixed position and east-north-up axes once, and Look projects each satellite
 * offset onto them. Positions are in km here, while the WGS84 conversions use metres.
 */
#include "orbit/earth_frame.h"

#include <cmath>

#include <GeographicLib/Geocentric.hpp>

namespace palux {

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

EcefState TemeToEcef(const TemeState& teme, double unixSeconds) {
    const double theta = GreenwichMeanSiderealTime(JulianDateOfUnix(unixSeconds));
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    EcefState e;
    // Rotation by minus theta about z; the z axis is shared by both frames.
    e.r = {c * teme.r[0] + s * teme.r[1], -s * teme.r[0] + c * teme.r[1], teme.r[2]};
    const std::array<double, 3> v = {c * teme.v[0] + s * teme.v[1], -s * teme.v[0] + c * teme.v[1], teme.v[2]};
    // Minus the frame's rotation: v - w x r with w along z.
    e.v = {v[0] + kEarthRotationRadS * e.r[1], v[1] - kEarthRotationRadS * e.r[0], v[2]};
    return e;
}

std::array<double, 3> EcefToTemePosition(const std::array<double, 3>& r, double unixSeconds) {
    const double theta = GreenwichMeanSiderealTime(JulianDateOfUnix(unixSeconds));
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // The transpose of TemeToEcef's rotation. Only a position is turned back, so no rotation term
    // is needed.
    return {c * r[0] - s * r[1], s * r[0] + c * r[1], r[2]};
}

GeoPosition SubSatellitePoint(const EcefState& ecef) {
    // km to metres for the WGS84 conversion.
    return EcefToGeodetic(ecef.r[0] * 1000.0, ecef.r[1] * 1000.0, ecef.r[2] * 1000.0);
}

StationFrame MakeStation(const GeoPosition& place) {
    StationFrame st;
    st.place = place;
    double x = 0, y = 0, z = 0;
    GeographicLib::Geocentric::WGS84().Forward(place.latDeg, place.lonDeg, place.heightM, x, y, z);
    st.ecefKm = {x / 1000.0, y / 1000.0, z / 1000.0};
    const double lat = place.latDeg / kRadToDeg;
    const double lon = place.lonDeg / kRadToDeg;
    const double sl = std::sin(lat), cl = std::cos(lat), so = std::sin(lon), co = std::cos(lon);
    // East has no z part. North and up come from geodetic latitude, so up is the ellipsoid's
    // normal, not the direction from Earth's centre.
    st.east = {-so, co, 0.0};
    st.north = {-sl * co, -sl * so, cl};
    st.up = {cl * co, cl * so, sl};
    return st;
}

LookAngles Look(const StationFrame& st, const EcefState& sat) {
    const std::array<double, 3> d = {sat.r[0] - st.ecefKm[0], sat.r[1] - st.ecefKm[1], sat.r[2] - st.ecefKm[2]};
    LookAngles a;
    a.rangeKm = std::sqrt(Dot(d, d));
    const double e = Dot(d, st.east);
    const double n = Dot(d, st.north);
    const double u = Dot(d, st.up);
    // u over range is the sine of elevation, so asin gives a value in [-90, 90].
    a.elevationDeg = std::asin(u / a.rangeKm) * kRadToDeg;
    double az = std::atan2(e, n) * kRadToDeg;
    // atan2 gives (-180, 180]; adding 360 moves western azimuths into [0, 360), so -90 becomes
    // 270.
    if (az < 0.0) az += 360.0;
    a.azimuthDeg = az;
    // The Earth-fixed velocity projected on the line of sight. The station does not move in this
    // frame, so this is the range rate, positive when receding.
    a.rangeRateKmS = Dot(d, sat.v) / a.rangeKm;
    return a;
}

}  // namespace palux
