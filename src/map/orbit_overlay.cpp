/*
 * Turns a propagator's prediction into what the map draws, and formats pass times for the side
 * panel. MakeOrbitOverlay samples the next 100 minutes, starts a new polyline piece at each
 * antimeridian crossing, and centres the footprint on the first sample. The text helpers compare
 * pass AOS, TCA and LOS times with a given clock.
 */
#include "map/orbit_overlay.h"

#include <chrono>
#include <cmath>

#include <QDateTime>

#include "geo/ground_track.h"

namespace palux {

OrbitOverlay MakeOrbitOverlay(const Sgp4& sgp4, double nowUnix) {
    OrbitOverlay o;
    const std::vector<PredictedPoint> track =
        PredictTrack(sgp4, nowUnix, nowUnix + kPredictedTrackSeconds, kPredictedTrackStepSeconds);
    for (std::size_t i = 0; i < track.size(); ++i) {
        const GeoPoint g{track[i].place.latDeg, track[i].place.lonDeg};
        // A new piece begins at the first point and at each crossing, so no line is drawn across
        // the whole map.
        if (i == 0 || CrossesAntimeridian(track[i - 1].place.lonDeg, g.lonDeg)) o.track.emplace_back();
        o.track.back().push_back(g);
    }
    if (!track.empty()) {
        o.now = GeoPoint{track.front().place.latDeg, track.front().place.lonDeg};
        // Height is clamped at 0 so a negative value cannot produce a negative horizon angle.
        o.footprint = SmallCircle(*o.now, HorizonCentralAngleDeg(std::max(track.front().place.heightM, 0.0)), 180);
    }
    return o;
}

double SystemSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

QString NextPassText(const QString& name, const std::vector<Pass>& passes, double now) {
    for (const Pass& p : passes) {
        // Passes already over are skipped; the first pass still ahead decides the text.
        if (p.los.unixSeconds <= now) continue;
        const int maxEl = static_cast<int>(std::lround(p.tca.look.elevationDeg));
        if (p.aos.unixSeconds <= now) return QStringLiteral("%1 is up now, max %2°").arg(name).arg(maxEl);
        // Rounded up to whole seconds: 2530.2 s left gives 2531, shown as 00:42:11.
        const auto wait = static_cast<long long>(std::ceil(p.aos.unixSeconds - now));
        return QStringLiteral("Next pass of %1 in %2:%3:%4, max %5°")
            .arg(name)
            .arg(wait / 3600, 2, 10, QLatin1Char('0'))
            .arg(wait / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(wait % 60, 2, 10, QLatin1Char('0'))
            .arg(maxEl);
    }
    return {};
}

QString PassListText(const Pass& pass, const QLocale& locale) {
    const auto utc = [](double t, const char* form) {
        return QDateTime::fromSecsSinceEpoch(std::llround(t), Qt::UTC).toString(QString::fromLatin1(form));
    };
    return QStringLiteral("%1  max %2°  %3")
        .arg(utc(pass.aos.unixSeconds, "MM-dd HH:mm:ss"))
        .arg(locale.toString(pass.tca.look.elevationDeg, 'f', 1))
        .arg(utc(pass.los.unixSeconds, "HH:mm:ss"));
}

}  // namespace palux
