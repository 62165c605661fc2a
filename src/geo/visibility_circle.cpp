/*
 * Spherical geometry for the station's visibility circle. Places become unit vectors, and the
 * circle is swept as points at equal bearings around the centre. Each step that jumps more than
 * 180 degrees of longitude is cut at the antimeridian. The loose ends of the first and last pieces
 * are then joined.
 */
#include "geo/visibility_circle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace palux {
namespace {

using Vec = std::array<double, 3>;

constexpr double kDeg = std::numbers::pi / 180.0;

Vec UnitVector(GeoPoint p) {
    const double lat = p.latDeg * kDeg;
    const double lon = p.lonDeg * kDeg;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

GeoPoint PlaceOf(const Vec& v) {
    // Clamped because rounding can push the z component a hair past 1, where asin would give NaN.
    const double lat = std::asin(std::clamp(v[2], -1.0, 1.0)) / kDeg;
    const double lon = std::atan2(v[1], v[0]) / kDeg;
    return {lat, lon};
}

Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec Normalised(const Vec& v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / n, v[1] / n, v[2] / n};
}

// Latitude where the straight map line from a to b reaches the antimeridian;
// b's longitude is taken on a's side of it.
double EdgeLatitude(GeoPoint a, GeoPoint b) {
    const double edge = a.lonDeg >= 0.0 ? 180.0 : -180.0;
    const double lonB = b.lonDeg + (a.lonDeg >= 0.0 ? 360.0 : -360.0);
    // Example: a at lat 10, lon 170 and b at lat 20, lon -170: lonB becomes 190, t = (180 - 170) /
    // (190 - 170) = 0.5, and the latitude is 15.
    const double t = (edge - a.lonDeg) / (lonB - a.lonDeg);
    return a.latDeg + t * (b.latDeg - a.latDeg);
}

}  // namespace

double HorizonCentralAngleDeg(double orbitHeightM) {
    // Example: for 500 km, R / (R + h) is about 0.927, which gives about 22 degrees.
    return std::acos(kMeanEarthRadiusM / (kMeanEarthRadiusM + orbitHeightM)) / kDeg;
}

double CentralAngleDeg(GeoPoint a, GeoPoint b) {
    const Vec u = UnitVector(a);
    const Vec v = UnitVector(b);
    const Vec c = Cross(u, v);
    const double sine = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    const double cosine = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    // Using atan2 of sine and cosine stays accurate for tiny and near-antipodal angles, where acos
    // of the dot product alone loses precision.
    return std::atan2(sine, cosine) / kDeg;
}

std::vector<std::vector<GeoPoint>> SmallCircle(GeoPoint centre, double angleDeg, int steps) {
    steps = std::max(steps, 3);
    // Two unit vectors at right angles to the centre's; any pair will do, so
    // a centre at a pole needs no special case.
    const Vec c = UnitVector(centre);
    // The helper axis is chosen far from the centre's direction, so the cross product is never too
    // short to normalise well.
    const Vec helper = std::abs(c[2]) < 0.9 ? Vec{0.0, 0.0, 1.0} : Vec{1.0, 0.0, 0.0};
    const Vec e1 = Normalised(Cross(helper, c));
    const Vec e2 = Cross(c, e1);
    const double cosA = std::cos(angleDeg * kDeg);
    const double sinA = std::sin(angleDeg * kDeg);

    std::vector<std::vector<GeoPoint>> pieces(1);
    GeoPoint previous{};
    for (int k = 0; k <= steps; ++k) {
        // k % steps puts the last of the steps + 1 points exactly on bearing zero, so it repeats
        // the first point bit for bit.
        const double bearing = 2.0 * std::numbers::pi * (k % steps) / steps;
        const double cb = std::cos(bearing);
        const double sb = std::sin(bearing);
        Vec v{};
        for (std::size_t i = 0; i < 3; ++i) v[i] = cosA * c[i] + sinA * (cb * e1[i] + sb * e2[i]);
        const GeoPoint p = PlaceOf(v);
        if (k > 0 && std::abs(p.lonDeg - previous.lonDeg) > 180.0) {
            const double lat = EdgeLatitude(previous, p);
            pieces.back().push_back({lat, previous.lonDeg >= 0.0 ? 180.0 : -180.0});
            // The piece ends on the edge it leaves by, and the next piece starts at the same
            // latitude on the opposite edge.
            pieces.push_back({{lat, previous.lonDeg >= 0.0 ? -180.0 : 180.0}});
        }
        pieces.back().push_back(p);
        previous = p;
    }
    // The circle is closed: the last piece goes on into the first.
    if (pieces.size() > 1) {
        std::vector<GeoPoint>& last = pieces.back();
        last.insert(last.end(), pieces.front().begin() + 1, pieces.front().end());
        pieces.front() = std::move(last);
        pieces.pop_back();
    }
    return pieces;
}

}  // namespace palux
