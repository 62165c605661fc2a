#include "geo/ground_track.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace palux {
namespace {

constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kStartMs = 1475689770000;  // 2016-10-05 17:49:30 UTC

struct Fix {
    double lat, lon, heightM;
    std::optional<std::int64_t> minute;  // reception time, minutes after kStartMs
    bool zero = false;                   // a receiver without a fix: all zeros
    bool noFixField = false;             // the fix field says no fix; the position is an old one
};

// ECEF on a sphere of the WGS84 equatorial radius; near enough for placing
// points whose longitude and order are what matters.
void Put(RecordStore& store, const Fix& f) {
    TelemetryRecord& r = store.Records[static_cast<std::size_t>(++store.RecordCount)];
    const double d = std::numbers::pi / 180.0;
    const double radius = 6378137.0 + f.heightM;
    r.Value[kGpsPosXField] = f.zero ? 0.0 : radius * std::cos(f.lat * d) * std::cos(f.lon * d);
    r.Value[kGpsPosYField] = f.zero ? 0.0 : radius * std::cos(f.lat * d) * std::sin(f.lon * d);
    r.Value[kGpsPosZField] = f.zero ? 0.0 : radius * std::sin(f.lat * d);
    r.Value[kGpsFixField] = f.zero || f.noFixField ? 0.0 : 3.0;
    r.ReceivedMs = f.minute ? std::optional<std::int64_t>(kStartMs + *f.minute * kMinute) : std::nullopt;
    ++store.AppendCount;
}

std::unique_ptr<RecordStore> StoreOf(const std::vector<Fix>& fixes) {
    auto store = std::make_unique<RecordStore>();
    for (const Fix& f : fixes) Put(*store, f);
    return store;
}

// The record numbers of each track.
std::vector<std::vector<int>> Tracks(const GroundTrack& t) {
    std::vector<std::vector<int>> out;
    for (std::size_t k = 0; k < t.TrackCount(); ++k) {
        out.emplace_back();
        for (std::size_t i = t.trackStarts[k]; i < t.TrackEnd(k); ++i) out.back().push_back(t.points[i].record);
    }
    return out;
}

using Ids = std::vector<std::vector<int>>;

TEST(BuildGroundTrack, SplitsAtGapsAndAtTheAntimeridian) {
    struct Case {
        const char* name;
        std::vector<Fix> fixes;
        Ids tracks;
        int noFix;
    };
    const Case cases[] = {
        {"one pass", {{10, 0, 500e3, 0}, {12, 5, 500e3, 1}, {14, 10, 500e3, 2}}, {{1, 2, 3}}, 0},
        {"exactly 20 minutes apart stays joined", {{10, 0, 500e3, 0}, {12, 5, 500e3, 20}}, {{1, 2}}, 0},
        {"more than 20 minutes apart splits",
         {{10, 0, 500e3, 0}, {12, 5, 500e3, 1}, {40, 60, 500e3, 22}, {42, 65, 500e3, 23}},
         {{1, 2}, {3, 4}}, 0},
        {"east across the antimeridian", {{0, 170, 500e3, 0}, {1, 179, 500e3, 1}, {2, -172, 500e3, 2}},
         {{1, 2}, {3}}, 0},
        {"west across the antimeridian", {{0, -175, 500e3, 0}, {1, 175, 500e3, 1}}, {{1}, {2}}, 0},
        {"across the prime meridian stays joined", {{0, -5, 500e3, 0}, {1, 5, 500e3, 1}}, {{1, 2}}, 0},
        {"ordered by reception time, not by record",
         {{12, 5, 500e3, 1}, {10, 0, 500e3, 0}, {14, 10, 500e3, 2}}, {{2, 1, 3}}, 0},
        {"no readable time: alone, after the timed ones",
         {{10, 0, 500e3, std::nullopt}, {12, 5, 500e3, 1}, {14, 10, 500e3, 2}, {16, 15, 500e3, std::nullopt}},
         {{2, 3}, {1}, {4}}, 0},
        {"no fix left off and counted",
         {{10, 0, 500e3, 0}, {0, 0, 0, 1, true}, {12, 5, 500e3, 2}, {0, 0, 6000e3, 3}, {0, 0, -200e3, 4}},
         {{1, 3}}, 3},
        {"nothing but no fix", {{0, 0, 0, 0, true}}, {}, 1},
        {"fix field says no fix: the old position it repeats is left off",
         {{10, 0, 500e3, 0}, {10, 0, 500e3, 5, false, true}, {30, 20, 500e3, 6}, {10, 0, 500e3, 7, false, true}},
         {{1, 3}}, 2},
        {"empty store", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = StoreOf(c.fixes);
        const GroundTrack t = BuildGroundTrack(*store);
        EXPECT_EQ(Tracks(t), c.tracks);
        EXPECT_EQ(t.noFix, c.noFix);
    }
}

TEST(BuildGroundTrack, ReadsOnlyRecordsUpToTheCount) {
    // Slots beyond RecordCount keep older records after a new Open.
    auto store = StoreOf({{10, 0, 500e3, 0}, {12, 5, 500e3, 1}, {0, 0, 0, 2, true}});
    store->RecordCount = 1;
    const GroundTrack t = BuildGroundTrack(*store);
    EXPECT_EQ(Tracks(t), Ids({{1}}));
    EXPECT_EQ(t.noFix, 0);
}

TEST(BuildGroundTrack, PointsCarryTheirPlace) {
    const auto store = StoreOf({{45, 7, 500e3, 0}});
    const GroundTrack t = BuildGroundTrack(*store);
    ASSERT_EQ(t.points.size(), 1u);
    EXPECT_NEAR(t.points[0].position.lonDeg, 7.0, 1e-9);
    // The sphere in the fixture is not the ellipsoid: latitude and height
    // differ a little from the geocentric values put in.
    EXPECT_NEAR(t.points[0].position.latDeg, 45.0, 0.2);
    EXPECT_NEAR(t.points[0].position.heightM, 500e3, 12e3);
}

// A beacon cut short has no fix field or no position: it is left off the
// map and counted with the records without a fix, never placed at a NaN.
TEST(BuildGroundTrack, RecordsWithoutTheFieldsAreLeftOff) {
    auto store = StoreOf({{10, 20, 500000, 0}, {11, 21, 500000, 1}, {12, 22, 500000, 2}});
    store->Records[2].Value[kGpsFixField] = kNoValue;
    store->Records[3].Value[kGpsPosZField] = kNoValue;
    EXPECT_FALSE(HasGpsFix(store->Records[2]));
    const GroundTrack t = BuildGroundTrack(*store);
    EXPECT_EQ(Tracks(t), (Ids{{1}}));
    EXPECT_EQ(t.noFix, 2);
}

}  // namespace
}  // namespace palux
