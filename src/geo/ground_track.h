#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoding/record_store.h"
#include "geo/geodesy.h"

namespace palux {

// Field indices of the GPS position, metres ECEF.
inline constexpr int kGpsPosXField = 30;
inline constexpr int kGpsPosYField = 31;
inline constexpr int kGpsPosZField = 32;
// The receiver's fix: 0 when it has none, and the position fields then
// repeat the last fix's old position.
inline constexpr int kGpsFixField = 6;

// Whether a record's GPS fix field says the receiver has a fix (a beacon
// cut short before the field says nothing).
inline bool HasGpsFix(const TelemetryRecord& r) {
    const double fix = r.Value[kGpsFixField];
    return HasValue(fix) && fix != 0.0;
}

// Neighbouring points further apart in reception time than this start a new track.
inline constexpr std::int64_t kTrackGapMs = 20 * 60 * 1000;

// The sub-satellite point of one record.
struct TrackPoint {
    int record = 0;
    GeoPosition position;
};

// The records of a store on the map: the points in track order (by reception
// time, records of the same time in record order, records without a
// readable time last in record order), cut into tracks. Track k holds the
// points from trackStarts[k] up to the next start (or the end).
struct GroundTrack {
    std::vector<TrackPoint> points;
    std::vector<std::size_t> trackStarts;
    int noFix = 0;  // records left off: no fix in the fix field, zero position or height out of range

    std::size_t TrackCount() const { return trackStarts.size(); }
    std::size_t TrackEnd(std::size_t k) const {
        return k + 1 < trackStarts.size() ? trackStarts[k + 1] : points.size();
    }
};

// Whether the line between two neighbouring points would cross the antimeridian.
bool CrossesAntimeridian(double lonA, double lonB);

// The ground track of records 1..RecordCount, without the records that
// have no fix (HasGpsFix, ClassifyFix). A new track starts where two
// neighbours lie more than kTrackGapMs apart, where either has no readable
// time, and where they cross the antimeridian.
GroundTrack BuildGroundTrack(const RecordStore& store);

}  // namespace palux
