#pragma once

#include <vector>

#include "orbit/earth_frame.h"
#include "orbit/sgp4.h"

namespace palux {

// One moment of a pass and how the station sees the spacecraft then.
struct PassPoint {
    double unixSeconds = 0.0;
    LookAngles look;
};

// A pass over a station: rise above the minimum elevation (AOS), greatest
// elevation (TCA) and set (LOS).
struct Pass {
    PassPoint aos, tca, los;
};

struct PassQuery {
    double fromUnix = 0.0;
    double toUnix = 0.0;
    double minElevationDeg = 0.0;
};

// Where the station sees the spacecraft at a time; elevation -90 where the
// orbit gives no position.
LookAngles LookAt(const Sgp4& sgp4, const StationFrame& station, double unixSeconds);

// The passes that overlap the query's time span, in time order, their
// times found to within 0.05 s. A pass under way at the start or the end
// is given whole, with its own AOS and LOS.
std::vector<Pass> FindPasses(const Sgp4& sgp4, const StationFrame& station, const PassQuery& query);

// The Doppler shift at the three moments of a pass for a beacon frequency.
struct PassDoppler {
    double aosHz = 0.0, tcaHz = 0.0, losHz = 0.0;
};
PassDoppler DopplerOfPass(const Pass& pass, double beaconHz);

// One point of a predicted ground track.
struct PredictedPoint {
    double unixSeconds = 0.0;
    GeoPosition place;  // height in metres
};

// The sub-satellite points from `fromUnix` to `toUnix` (both included when
// the step reaches it) every `stepSeconds`; times where the orbit gives no
// position are left out.
std::vector<PredictedPoint> PredictTrack(const Sgp4& sgp4, double fromUnix, double toUnix, double stepSeconds);

}  // namespace palux
