/*
 * Converts a receiver's ECEF coordinates to WGS84 latitude, longitude and height through
 * GeographicLib, and sorts a position into a usable fix or one of two reasons to drop it.
 */
#include "geo/geodesy.h"

#include <cmath>

#include <GeographicLib/Geocentric.hpp>

namespace palux {

GeoPosition EcefToGeodetic(double x, double y, double z) {
    GeoPosition p;
    GeographicLib::Geocentric::WGS84().Reverse(x, y, z, p.latDeg, p.lonDeg, p.heightM);
    return p;
}

FixKind ClassifyFix(double x, double y, double z, const GeoPosition& geodetic) {
    if (std::abs(x) < kZeroPositionM && std::abs(y) < kZeroPositionM && std::abs(z) < kZeroPositionM) {
        return FixKind::ZeroPosition;
    }
    // Written as a negated range test so that a NaN height also counts as out of range.
    if (!(geodetic.heightM >= kLowestFixHeightM && geodetic.heightM <= kHighestFixHeightM)) {
        return FixKind::HeightOutOfRange;
    }
    return FixKind::Good;
}

}  // namespace palux
