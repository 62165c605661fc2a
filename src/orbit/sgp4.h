#pragma once

#include <array>

#include "orbit/sgp4_model.h"
#include "orbit/tle.h"

namespace palux {

// Why a propagation has no usable result, numbered as the SGP4 literature
// numbers them.
enum class Sgp4Error {
    None = 0,
    MeanEccentricity = 1,       // mean eccentricity left 0 <= e < 1
    MeanMotion = 2,             // mean motion not above 0
    PerturbedEccentricity = 3,  // deep-space eccentricity left 0 <= e <= 1
    SemiLatusRectum = 4,        // semi-latus rectum below 0
    Decayed = 6,                // orbit radius below one Earth radius
};

const char* Sgp4ErrorText(Sgp4Error e);

// Position (km) and velocity (km/s) in the TEME frame.
struct TemeState {
    std::array<double, 3> r{};
    std::array<double, 3> v{};
};

struct Sgp4Result {
    Sgp4Error error = Sgp4Error::None;
    TemeState state;  // also filled for Decayed, as the algorithm gives it
};

// SGP4 with SDP4 for orbits of 225 minutes or more, with the WGS-72
// constants and the improved-mode corrections of 2006. Built once from an
// element set; Propagate does not change the object and may be called
// from several threads.
class Sgp4 {
public:
    explicit Sgp4(const Tle& tle);

    // The state `minutes` after the element set's epoch.
    Sgp4Result Propagate(double minutes) const;

    // The state at a time given in seconds since 1970-01-01 00:00 UTC.
    Sgp4Result PropagateUnix(double unixSeconds) const;

    double EpochUnixSeconds() const { return epochUnix_; }
    // The period of the mean orbit, minutes.
    double PeriodMinutes() const;
    bool DeepSpace() const { return deepSpace_; }

private:
    Sgp4Model m_;
    double epochUnix_ = 0.0;
    bool deepSpace_ = false;
};

// Greenwich mean sidereal time (IAU 1982), radians in [0, 2 pi), of a UT1
// Julian date.
double GreenwichMeanSiderealTime(double jdUt1);

}  // namespace palux
