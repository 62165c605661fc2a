/*
 * Turns a record store into map points. Each record's ECEF position is converted to latitude,
 * longitude and height. Records without a usable fix are counted and dropped. The rest are sorted
 * by reception time and cut into tracks wherever Joined refuses to link two neighbours.
 */
#include "geo/ground_track.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace palux {
namespace {

struct Located {
    TrackPoint point;
    std::optional<std::int64_t> timeMs;
};

bool Joined(const Located& a, const Located& b) {
    if (!a.timeMs || !b.timeMs) return false;
    // After the sort, a comes before b, so when both have times this difference is never negative.
    if (*b.timeMs - *a.timeMs > kTrackGapMs) return false;
    return !CrossesAntimeridian(a.point.position.lonDeg, b.point.position.lonDeg);
}

}  // namespace

bool CrossesAntimeridian(double lonA, double lonB) { return std::abs(lonB - lonA) > 180.0; }

GroundTrack BuildGroundTrack(const RecordStore& store) {
    GroundTrack track;
    const int count = std::clamp(store.RecordCount, 0, kStoreCapacity);
    std::vector<Located> located;
    located.reserve(static_cast<std::size_t>(count));
    for (int r = 1; r <= count; ++r) {
        const TelemetryRecord& rec = store.Record(r);
        const double x = rec.Value[kGpsPosXField];
        const double y = rec.Value[kGpsPosYField];
        const double z = rec.Value[kGpsPosZField];
        // The conversion runs before the check because ClassifyFix judges the height it yields.
        const GeoPosition p = EcefToGeodetic(x, y, z);
        if (!HasGpsFix(rec) || ClassifyFix(x, y, z, p) != FixKind::Good) {
            ++track.noFix;
            continue;
        }
        located.push_back({{r, p}, rec.ReceivedMs});
    }
    // Records keep their order among equal times; those without a time go last.
    std::stable_sort(located.begin(), located.end(), [](const Located& a, const Located& b) {
        const auto key = [](const Located& l) { return l.timeMs.value_or(std::numeric_limits<std::int64_t>::max()); };
        // A timed record always sorts before an untimed one; untimed ones share the same key, so
        // they compare equal and the stable sort keeps them in record order.
        if (a.timeMs.has_value() != b.timeMs.has_value()) return a.timeMs.has_value();
        return key(a) < key(b);
    });
    track.points.reserve(located.size());
    for (std::size_t i = 0; i < located.size(); ++i) {
        // A start index is recorded for the first point and for each break, so TrackEnd can take
        // each track's end from the next start.
        if (i == 0 || !Joined(located[i - 1], located[i])) track.trackStarts.push_back(i);
        track.points.push_back(located[i].point);
    }
    return track;
}

}  // namespace palux
