/*
 * Tests that residuals of GPS fixes against an SGP4 orbit recover known offsets. Fixes are built
 * at chosen along-track, cross-track and radial distances from the propagated position, converted
 * to Earth-fixed metres and stored as telemetry records, alongside records without a fix and one
 * reporting zeros. ComputeResiduals must return one residual per good fix, count the others, and
 * summarise each axis by median and largest value. PositionTime must prefer the fix's own time
 * over the reception time.
 */
#include "orbit/residuals.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geo/ground_track.h"
#include "orbit/earth_frame.h"
#include "orbit/tle.h"

namespace palux {
namespace {

const char* kLine1 = "1 99901U 26001A   26340.50000000  .00001200  00000-0  62000-4 0  9992";
const char* kLine2 = "2 99901  97.4512 115.2033 0012345  85.4321 274.8123 15.19012345 51230";

using Vec = std::array<double, 3>;

// An Earth-fixed position (m) that lies `along`, `cross`, `radial` km from
// the orbit's position at t.
Vec OffsetPosition(const Sgp4& sgp4, double t, double along, double cross, double radial) {
    const TemeState s = sgp4.PropagateUnix(t).state;
    const Vec& r = s.r;
    const Vec& v = s.v;
    // u is the unit radial vector, h the unit orbit normal (r × v, cross-track), and a = h × u the
    // along-track direction completing the frame.
    const double rn = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const Vec u = {r[0] / rn, r[1] / rn, r[2] / rn};
    Vec h = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]};
    const double hn = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    h = {h[0] / hn, h[1] / hn, h[2] / hn};
    const Vec a = {h[1] * u[2] - h[2] * u[1], h[2] * u[0] - h[0] * u[2], h[0] * u[1] - h[1] * u[0]};
    TemeState moved = s;
    for (int k = 0; k < 3; ++k) moved.r[k] = r[k] + along * a[k] + cross * h[k] + radial * u[k];
    const EcefState e = TemeToEcef(moved, t);
    // Kilometres are converted to the metres the stored GPS fields hold.
    return {e.r[0] * 1000.0, e.r[1] * 1000.0, e.r[2] * 1000.0};
}

void Add(RecordStore& store, double receivedUnix, double fixUnix, double fix, const Vec& ecef) {
    // RecordCount is pre-incremented, so the first record lands at index 1 and index 0 stays
    // unused.
    TelemetryRecord& r = store.Records[static_cast<std::size_t>(++store.RecordCount)];
    r.ReceivedMs = static_cast<std::int64_t>(receivedUnix * 1000.0);
    r.Value[kGpsFixField] = fix;
    r.Value[kGpsFixTimeField] = fixUnix;
    r.Value[kGpsPosXField] = ecef[0];
    r.Value[kGpsPosYField] = ecef[1];
    r.Value[kGpsPosZField] = ecef[2];
}

TEST(Residuals, KnownOffsetsComeBackAndNoFixRecordsAreCounted) {
    const Sgp4 sgp4(*ParseTle(kLine1, kLine2).tle);
    // An hour after the epoch, with fixes every 600 s from there.
    const double t0 = sgp4.EpochUnixSeconds() + 3600.0;
    RecordStore store;
    // Offsets (km) of five good fixes, received 1.5 s after their fix.
    const double offsets[5][3] = {{1.0, -0.2, 0.1}, {2.0, -0.4, 0.3}, {3.0, -0.6, 0.5}, {-9.0, 0.8, -0.7}, {2.5, -0.5, 0.2}};
    for (int i = 0; i < 5; ++i) {
        const double t = t0 + 600.0 * i;
        Add(store, t + 1.5, t, 3, OffsetPosition(sgp4, t, offsets[i][0], offsets[i][1], offsets[i][2]));
        // Without a fix: the position of that old fix again, 10 minutes on.
        if (i < 2) Add(store, t + 600.0 - 30.0, t, 0, OffsetPosition(sgp4, t, offsets[i][0], offsets[i][1], offsets[i][2]));
    }
    // An all-zero position is counted in noPosition instead of giving a residual.
    Add(store, t0 + 5000.0, t0 + 5000.0, 3, {0.0, 0.0, 0.0});  // a receiver reporting zeros

    const ResidualReport r = ComputeResiduals(store, sgp4);
    ASSERT_EQ(r.residuals.size(), 5u);
    EXPECT_EQ(r.noFix, 2);
    EXPECT_EQ(r.noPosition, 1);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NEAR(r.residuals[i].alongKm, offsets[i][0], 1e-6);
        EXPECT_NEAR(r.residuals[i].crossKm, offsets[i][1], 1e-6);
        EXPECT_NEAR(r.residuals[i].radialKm, offsets[i][2], 1e-6);
    }
    // Along values sorted are -9, 1, 2, 2.5, 3, so the median is 2. "Largest" means the greatest
    // magnitude with its sign kept: -9 here, 0.8 for cross-track and -0.7 for radial.
    EXPECT_NEAR(r.along.median, 2.0, 1e-6);
    EXPECT_NEAR(r.along.largest, -9.0, 1e-6);
    EXPECT_NEAR(r.cross.median, -0.4, 1e-6);
    EXPECT_NEAR(r.cross.largest, 0.8, 1e-6);
    EXPECT_NEAR(r.radial.median, 0.2, 1e-6);
    EXPECT_NEAR(r.radial.largest, -0.7, 1e-6);
}

// The fix's own time is used; without one, the reception time.
TEST(Residuals, PositionTimeIsTheFixTime) {
    TelemetryRecord r;
    r.ReceivedMs = 1'800'000'000'500;
    r.Value[kGpsFixTimeField] = 1'799'999'998.0;
    EXPECT_EQ(PositionTime(r), 1'799'999'998.0);
    // A fix time of 0 falls back to ReceivedMs / 1000, giving 1800000000.5; with no reception time
    // either, there is no time at all.
    r.Value[kGpsFixTimeField] = 0.0;
    EXPECT_EQ(PositionTime(r), 1'800'000'000.5);
    r.ReceivedMs.reset();
    EXPECT_EQ(PositionTime(r), std::nullopt);
}

}  // namespace
}  // namespace palux
