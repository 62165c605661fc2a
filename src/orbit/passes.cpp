#include "orbit/passes.h"

#include <algorithm>
#include <cmath>

namespace palux {

namespace {

// Times are found to this many seconds.
constexpr double kTimeTolerance = 0.05;
// How far before the start and after the end a pass under way is followed.
constexpr double kLongestPassSeconds = 86400.0;

// Elevation scan step: a fortieth of the orbit, between 10 s and 10 min, so
// that no pass rises and sets between two samples unseen.
double ScanStep(const Sgp4& sgp4) { return std::clamp(sgp4.PeriodMinutes() * 60.0 / 40.0, 10.0, 600.0); }

// The time between `below` (under the minimum) and `above` (at or over it)
// where the elevation crosses the minimum.
double Crossing(const Sgp4& sgp4, const StationFrame& st, double below, double above, double minEl) {
    while (std::fabs(above - below) > kTimeTolerance) {
        const double mid = 0.5 * (below + above);
        if (LookAt(sgp4, st, mid).elevationDeg >= minEl) {
            above = mid;
        } else {
            below = mid;
        }
    }
    return 0.5 * (below + above);
}

// The time of greatest elevation in [a, b] (golden-section search).
double Culmination(const Sgp4& sgp4, const StationFrame& st, double a, double b) {
    constexpr double kInvPhi = 0.6180339887498949;
    double c = b - kInvPhi * (b - a);
    double d = a + kInvPhi * (b - a);
    double fc = LookAt(sgp4, st, c).elevationDeg;
    double fd = LookAt(sgp4, st, d).elevationDeg;
    while (b - a > kTimeTolerance) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - kInvPhi * (b - a);
            fc = LookAt(sgp4, st, c).elevationDeg;
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + kInvPhi * (b - a);
            fd = LookAt(sgp4, st, d).elevationDeg;
        }
    }
    return 0.5 * (a + b);
}

PassPoint PointAt(const Sgp4& sgp4, const StationFrame& st, double t) { return {t, LookAt(sgp4, st, t)}; }

}  // namespace

LookAngles LookAt(const Sgp4& sgp4, const StationFrame& station, double unixSeconds) {
    const Sgp4Result r = sgp4.PropagateUnix(unixSeconds);
    if (r.error != Sgp4Error::None && r.error != Sgp4Error::Decayed) {
        LookAngles none;
        none.elevationDeg = -90.0;
        return none;
    }
    return Look(station, TemeToEcef(r.state, unixSeconds));
}

std::vector<Pass> FindPasses(const Sgp4& sgp4, const StationFrame& st, const PassQuery& q) {
    std::vector<Pass> passes;
    if (!(q.toUnix > q.fromUnix)) return passes;
    const double step = ScanStep(sgp4);
    const double minEl = q.minElevationDeg;

    // Elevation samples one step apart, widened at both ends while the
    // spacecraft is up there, so that every pass overlapping the span has
    // its peak inside and a sample below the minimum on either side.
    double start = q.fromUnix - 2.0 * step;
    const auto count = static_cast<std::size_t>(std::ceil((q.toUnix + 2.0 * step - start) / step)) + 1;
    std::vector<double> el;
    el.reserve(count + 16);
    for (std::size_t i = 0; i < count; ++i) {
        el.push_back(LookAt(sgp4, st, start + step * static_cast<double>(i)).elevationDeg);
    }
    double end = start + step * static_cast<double>(count - 1);
    while (el.front() >= minEl && q.fromUnix - start <= kLongestPassSeconds) {
        start -= step;
        el.insert(el.begin(), LookAt(sgp4, st, start).elevationDeg);
    }
    while (el.back() >= minEl && end - q.toUnix <= kLongestPassSeconds) {
        end += step;
        el.push_back(LookAt(sgp4, st, end).elevationDeg);
    }
    auto timeOf = [&](std::size_t i) { return start + step * static_cast<double>(i); };

    for (std::size_t i = 1; i + 1 < el.size(); ++i) {
        if (!(el[i] > el[i - 1] && el[i] >= el[i + 1])) continue;
        const double tTca = Culmination(sgp4, st, timeOf(i - 1), timeOf(i + 1));
        const PassPoint tca = PointAt(sgp4, st, tTca);
        if (tca.look.elevationDeg < minEl) continue;

        // The last sample below the minimum before the peak and the first after.
        std::size_t a = i - 1;
        while (a > 0 && el[a] >= minEl) --a;
        std::size_t b = i + 1;
        while (b + 1 < el.size() && el[b] >= minEl) ++b;
        const double aosAbove = el[a + 1] >= minEl && a + 1 <= i ? timeOf(a + 1) : tTca;
        const double losAbove = el[b - 1] >= minEl && b - 1 >= i ? timeOf(b - 1) : tTca;
        const double tAos = el[a] < minEl ? Crossing(sgp4, st, timeOf(a), std::min(aosAbove, tTca), minEl) : timeOf(a);
        const double tLos = el[b] < minEl ? Crossing(sgp4, st, timeOf(b), std::max(losAbove, tTca), minEl) : timeOf(b);

        Pass p{PointAt(sgp4, st, tAos), tca, PointAt(sgp4, st, tLos)};
        // Two peaks in one pass: keep the higher as its TCA.
        if (!passes.empty() && std::fabs(passes.back().aos.unixSeconds - tAos) < 1.0) {
            if (tca.look.elevationDeg > passes.back().tca.look.elevationDeg) passes.back().tca = tca;
            continue;
        }
        passes.push_back(p);
    }
    std::erase_if(passes, [&](const Pass& p) { return !(p.los.unixSeconds > q.fromUnix && p.aos.unixSeconds < q.toUnix); });
    return passes;
}

PassDoppler DopplerOfPass(const Pass& pass, double beaconHz) {
    return {DopplerShiftHz(beaconHz, pass.aos.look.rangeRateKmS), DopplerShiftHz(beaconHz, pass.tca.look.rangeRateKmS),
            DopplerShiftHz(beaconHz, pass.los.look.rangeRateKmS)};
}

std::vector<PredictedPoint> PredictTrack(const Sgp4& sgp4, double fromUnix, double toUnix, double stepSeconds) {
    std::vector<PredictedPoint> track;
    if (!(stepSeconds > 0.0) || !(toUnix >= fromUnix)) return track;
    const auto count = static_cast<std::size_t>(std::floor((toUnix - fromUnix) / stepSeconds + 1e-9)) + 1;
    track.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = fromUnix + stepSeconds * static_cast<double>(i);
        const Sgp4Result r = sgp4.PropagateUnix(t);
        if (r.error != Sgp4Error::None) continue;
        track.push_back({t, SubSatellitePoint(TemeToEcef(r.state, t))});
    }
    return track;
}

}  // namespace palux
