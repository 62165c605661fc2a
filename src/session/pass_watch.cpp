#include "session/pass_watch.h"

#include <algorithm>

#include "orbit/earth_frame.h"

namespace palux {

void PassWatch::Set(std::optional<Tle> tle, std::optional<GeoPosition> station) {
    tle_ = std::move(tle);
    sgp4_.reset();
    if (tle_) sgp4_.emplace(*tle_);
    station_ = station;
    passes_.clear();
    searchedFrom_.reset();
    searchedUntil_.reset();
}

const std::vector<Pass>& PassWatch::PassesAfter(double nowUnix) {
    if (!sgp4_ || !station_) {
        passes_.clear();
        return passes_;
    }
    // Passes that have ended leave the list. The next 48 hours are searched
    // again when none is left (at most once a minute, for an orbit that
    // never rises here), when the clock went back, or past the span searched.
    std::erase_if(passes_, [nowUnix](const Pass& p) { return p.los.unixSeconds <= nowUnix; });
    const bool due = !searchedFrom_ || nowUnix < lastNow_ || nowUnix > *searchedUntil_ ||
                     (passes_.empty() && nowUnix - *searchedFrom_ >= 60.0);
    lastNow_ = nowUnix;
    if (due) {
        searchedFrom_ = nowUnix;
        searchedUntil_ = nowUnix + kPassWatchHours * 3600.0;
        passes_ = FindPasses(*sgp4_, MakeStation(*station_), {nowUnix, *searchedUntil_, 0.0});
        std::erase_if(passes_, [nowUnix](const Pass& p) { return p.los.unixSeconds <= nowUnix; });
    }
    return passes_;
}

}  // namespace palux
