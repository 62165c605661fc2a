#pragma once

#include <optional>
#include <vector>

#include <QLocale>
#include <QString>

#include "geo/visibility_circle.h"
#include "orbit/passes.h"
#include "orbit/sgp4.h"

namespace palux {

// How far ahead the map shows the predicted track, and its step.
inline constexpr double kPredictedTrackSeconds = 100.0 * 60.0;
inline constexpr double kPredictedTrackStepSeconds = 30.0;

// What the map draws of the orbit at one moment: the predicted track of
// the next 100 minutes (cut into pieces at the antimeridian), the
// sub-satellite point now and the footprint (where the spacecraft is above
// the horizon) around it.
struct OrbitOverlay {
    std::vector<std::vector<GeoPoint>> track;
    std::optional<GeoPoint> now;
    std::vector<std::vector<GeoPoint>> footprint;
};

OrbitOverlay MakeOrbitOverlay(const Sgp4& sgp4, double nowUnix);

// Seconds since 1970 UTC by the system clock: the clock of the map and of
// the pass countdown unless a test gives another.
double SystemSeconds();

// "Next pass of PALUX-1 in 00:42:10, max 63°"; "PALUX-1 is up now, max 63°"
// during a pass; empty without a pass ahead.
QString NextPassText(const QString& name, const std::vector<Pass>& passes, double nowUnix);

// One line of the passes list: "12-06 12:31:32  max 3.9°  12:38:03" (UTC).
QString PassListText(const Pass& pass, const QLocale& locale);

}  // namespace palux
