#pragma once

#include <vector>

namespace palux {

// A place on the sphere in degrees, longitude in [-180, 180].
struct GeoPoint {
    double latDeg = 0.0;
    double lonDeg = 0.0;
};

// Mean Earth radius, metres, and the orbit height the station's circle is drawn for.
inline constexpr double kMeanEarthRadiusM = 6371008.8;
inline constexpr double kVisibilityOrbitHeightM = 500e3;

// Earth central angle, degrees, between a station and the sub-satellite
// point of a spacecraft at orbitHeightM seen at 0 degrees elevation:
// acos(R / (R + h)).
double HorizonCentralAngleDeg(double orbitHeightM);

// The small circle at central angle angleDeg around `centre`, from `steps`
// points at equal bearings (closed: the last point repeats the first), cut
// into pieces at the antimeridian. Where a piece leaves at one edge, a point
// on that edge ends it and the next piece starts on the other edge: a circle
// across the antimeridian gives two pieces, one around a pole a single piece
// from edge to edge.
std::vector<std::vector<GeoPoint>> SmallCircle(GeoPoint centre, double angleDeg, int steps = 360);

// The great-circle angle in degrees between two places.
double CentralAngleDeg(GeoPoint a, GeoPoint b);

}  // namespace palux
