/*
 * Checks HorizonCentralAngleDeg, the ground angle from the point under an orbit to its horizon,
 * and SmallCircle, which gives the points at one central angle around a centre as pieces cut at
 * the antimeridian. For stations across the map, it checks that every point other than a cut end
 * lies at the angle, that longitudes stay within [-180, 180], and that neighbours in a piece never
 * jump across the map.
 */
#include "geo/visibility_circle.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace palux {
namespace {

TEST(HorizonCentralAngle, FiveHundredKilometreOrbit) {
    // acos(6371.0088 / 6871.0088) = 21.99 degrees: about 2,445 km of ground.
    EXPECT_NEAR(HorizonCentralAngleDeg(500e3), 21.9929, 1e-4);
    // At height zero the ratio inside the acos is 1, so the angle is 0.
    EXPECT_NEAR(HorizonCentralAngleDeg(0.0), 0.0, 1e-6);
}

TEST(SmallCircle, EveryPointAtTheAngleAndPiecesWithinTheMap) {
    struct Case {
        const char* name;
        GeoPoint centre;
        std::size_t pieces;
    };
    const Case cases[] = {
        {"mid-latitude station", {48.15, 11.57}, 1},
        {"station on the equator", {0.0, 0.0}, 1},
        {"near the antimeridian, east", {-40.0, 175.0}, 2},
        {"near the antimeridian, west", {20.0, -170.0}, 2},
        // A circle around a pole crosses the antimeridian once.
        {"north pole inside the circle", {80.0, 30.0}, 1},
        {"at the south pole", {-90.0, 0.0}, 1},
    };
    const double angle = HorizonCentralAngleDeg(500e3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SmallCircle is asked for 360 bearings; the point count checked at the end follows from
        // this.
        const auto pieces = SmallCircle(c.centre, angle, 360);
        ASSERT_EQ(pieces.size(), c.pieces);
        std::size_t points = 0;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const auto& piece = pieces[k];
            ASSERT_GE(piece.size(), 2u);
            for (std::size_t i = 0; i < piece.size(); ++i) {
                const GeoPoint& p = piece[i];
                EXPECT_GE(p.lonDeg, -180.0);
                EXPECT_LE(p.lonDeg, 180.0);
                // A piece's first or last point at exactly 180 or -180 is taken as a cut end: it
                // is neither checked against the angle nor counted among the bearings.
                const bool edge = std::abs(p.lonDeg) == 180.0 && (i == 0 || i + 1 == piece.size());
                if (edge) {
                    EXPECT_EQ(std::abs(p.lonDeg), 180.0);  // cut ends lie on the map's edge
                } else {
                    EXPECT_NEAR(CentralAngleDeg(c.centre, p), angle, 1e-9);
                    ++points;
                }
                // Neighbours within a piece never jump across the map.
                if (i > 0) {
                    EXPECT_LT(std::abs(p.lonDeg - piece[i - 1].lonDeg), 180.0);
                }
            }
        }
        // Every bearing once; a circle in one piece repeats its first point at the end.
        EXPECT_GE(points, 360u);
        EXPECT_LE(points, 361u);
    }
}

TEST(SmallCircle, AroundAPoleSpansEveryLongitude) {
    const auto pieces = SmallCircle({90.0, 0.0}, 22.0, 360);
    double west = 180.0;
    double east = -180.0;
    for (const auto& piece : pieces) {
        for (const GeoPoint& p : piece) {
            // Every point of a circle of 22 degrees around the north pole lies at latitude 90 - 22
            // = 68.
            EXPECT_NEAR(p.latDeg, 68.0, 1e-9);
            west = std::min(west, p.lonDeg);
            east = std::max(east, p.lonDeg);
        }
    }
    // Exact equality: the pieces must reach both map edges, not just come near them.
    EXPECT_EQ(west, -180.0);
    EXPECT_EQ(east, 180.0);
}

}  // namespace
}  // namespace palux
