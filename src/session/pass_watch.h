#pragma once

#include <optional>
#include <vector>

#include "geo/geodesy.h"
#include "orbit/passes.h"
#include "orbit/sgp4.h"
#include "orbit/tle.h"

namespace palux {

// How far ahead the passes are looked for.
inline constexpr double kPassWatchHours = 48.0;

// The passes of one element set over the station, found for the next 48
// hours and found again once the first of them has ended, so that a clock
// that ticks every second costs one search per pass.
class PassWatch {
public:
    // A new set or station forgets the passes found.
    void Set(std::optional<Tle> tle, std::optional<GeoPosition> station);
    const std::optional<Tle>& CurrentTle() const { return tle_; }
    const std::optional<GeoPosition>& Station() const { return station_; }
    // The passes that end after `nowUnix`, in time order; none without a
    // set or a station.
    const std::vector<Pass>& PassesAfter(double nowUnix);

private:
    std::optional<Tle> tle_;
    std::optional<Sgp4> sgp4_;
    std::optional<GeoPosition> station_;
    std::vector<Pass> passes_;
    std::optional<double> searchedFrom_, searchedUntil_;  // the span searched last
    double lastNow_ = 0.0;                                 // the clock's time asked last
};

}  // namespace palux
