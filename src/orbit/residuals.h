#pragma once

#include <optional>
#include <vector>

#include "decoding/record_store.h"
#include "geo/ground_track.h"  // the GPS position fields
#include "orbit/sgp4.h"

namespace palux {

// Fields of a beacon's GPS receiver state.
// (The fix field and HasGpsFix are in geo/ground_track.h.)
inline constexpr int kGpsFixTimeField = 36;  // time of the position, seconds since 1970

// A beacon's GPS position less the element set's position at the time of
// the fix, in the orbit's own frame: along the velocity, across the orbit
// plane and up from the Earth's centre, km.
struct Residual {
    int record = 0;
    double unixSeconds = 0.0;
    double alongKm = 0.0;
    double crossKm = 0.0;
    double radialKm = 0.0;
    double DistanceKm() const;
};

// The median and the largest (by size, with its sign) of one component.
struct ResidualStat {
    double median = 0.0;
    double largest = 0.0;
};

struct ResidualReport {
    std::vector<Residual> residuals;  // in record order
    int noFix = 0;           // left out: the fix field says there is no fix
    int noPosition = 0;      // left out: zero position or a height no orbit has
    int noTime = 0;          // left out: neither a fix time nor a reception time
    int noPrediction = 0;    // left out: the element set gives no position then
    ResidualStat along, cross, radial, distance;
};

// The time a record's position belongs to: the fix's own time when the
// beacon carries one, else the reception time; nothing when it has neither.
std::optional<double> PositionTime(const TelemetryRecord& r);

// The residuals of records 1..RecordCount of a store against an orbit.
ResidualReport ComputeResiduals(const RecordStore& store, const Sgp4& sgp4);

// The residual of one position (ECEF, metres) at a time; nothing when the
// orbit gives no position then.
std::optional<Residual> ResidualAt(const Sgp4& sgp4, double unixSeconds, double x, double y, double z);

}  // namespace palux
