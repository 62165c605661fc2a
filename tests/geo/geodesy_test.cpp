/*
 * Checks EcefToGeodetic against Earth-centred points whose latitude, longitude and height are
 * known on the WGS84 ellipsoid, and ClassifyFix against positions around its zero and height
 * limits. Each table row runs under SCOPED_TRACE, so a failure names its row. Longitude is
 * compared only where it is defined, but its range is checked for every row. The ClassifyFix cases
 * bracket the height limits: 99 km below the ground is good and 101 km below is not, 4,999 km up
 * is good and 5,001 km up is not.
 */
#include "geo/geodesy.h"

#include <cmath>

#include <gtest/gtest.h>

namespace palux {
namespace {

constexpr double kA = 6378137.0;         // WGS84 equatorial radius
// A point at z = kB on the axis lies on the ellipsoid at a pole, so the pole rows expect height 0.
constexpr double kB = 6356752.314245179;  // WGS84 polar radius

// Difference of two longitudes, degrees, with 180 and -180 the same place.
double LonDifference(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

struct KnownPoint {
    const char* name;
    double x, y, z;
    double lat, lon, height;
    bool lonDefined;  // false at the poles, where any longitude is right
};

// ECEF coordinates worked out from the closed forward formula on WGS84.
constexpr KnownPoint kKnownPoints[] = {
    {"north pole", 0, 0, kB, 90, 0, 0, false},
    {"south pole", 0, 0, -kB, -90, 0, 0, false},
    {"500 km over the north pole", 0, 0, kB + 500e3, 90, 0, 500e3, false},
    {"equator at 0", kA, 0, 0, 0, 0, 0, true},
    {"equator at 180", -kA, 0, 0, 0, 180, 0, true},
    {"equator at 90 E, 400 km up", 0, kA + 400e3, 0, 0, 90, 400e3, true},
    {"45 N 7 E, 500 km up", 4834835.4987, 593643.1537, 4840901.7995, 45, 7, 500e3, true},
    {"30 S 120 W, 1 km up", -2764561.3323, -4788360.6883, -3170873.7354, -30, -120, 1000, true},
};

TEST(EcefToGeodetic, KnownPoints) {
    for (const KnownPoint& k : kKnownPoints) {
        SCOPED_TRACE(k.name);
        const GeoPosition g = EcefToGeodetic(k.x, k.y, k.z);
        // 1e-8 degrees of latitude is about 1.1 mm on the ground, close to the 1 mm height
        // tolerance below.
        EXPECT_NEAR(g.latDeg, k.lat, 1e-8);
        if (k.lonDefined) {
            // std::remainder folds the difference into [-180, 180], so 180 against -180 gives
            // remainder(360, 360) = 0 and passes.
            EXPECT_LT(LonDifference(g.lonDeg, k.lon), 1e-8);
        }
        EXPECT_GE(g.lonDeg, -180.0);
        EXPECT_LE(g.lonDeg, 180.0);
        EXPECT_NEAR(g.heightM, k.height, 1e-3);
    }
}

TEST(ClassifyFix, ZeroPositionAndHeightLimits) {
    struct Case {
        const char* name;
        double x, y, z;
        FixKind expected;
    };
    // The value code gives a zero back as +-0.71 m.
    const Case cases[] = {
        {"all zero", 0, 0, 0, FixKind::ZeroPosition},
        {"zero as the value code gives it", 0.71, -0.71, 0.71, FixKind::ZeroPosition},
        {"near the centre but not zero", 0.71, -0.71, 1000, FixKind::HeightOutOfRange},
        {"on the ground", kA, 0, 0, FixKind::Good},
        {"99 km below the ground", kA - 99e3, 0, 0, FixKind::Good},
        {"101 km below the ground", kA - 101e3, 0, 0, FixKind::HeightOutOfRange},
        {"4,999 km up", kA + 4999e3, 0, 0, FixKind::Good},
        {"5,001 km up", kA + 5001e3, 0, 0, FixKind::HeightOutOfRange},
        {"the value code's all-zero digits", -8e6, -8e6, -8e6, FixKind::HeightOutOfRange},
        {"500 km over the south pole", 0, 0, -kB - 500e3, FixKind::Good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClassifyFix(c.x, c.y, c.z, EcefToGeodetic(c.x, c.y, c.z)), c.expected);
    }
}

}  // namespace
}  // namespace palux
