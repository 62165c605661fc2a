/*
 * Compares each record's GPS fix with the SGP4 prediction for the same moment and sums up the
 * differences. ComputeResiduals walks records 1 to RecordCount and counts each skipped record by
 * its reason. It turns usable fixes from Earth-fixed metres into TEME km and splits the offset
 * into along-track, cross-track and radial parts of the predicted orbit. Each part then gets a
 * median and a largest magnitude.
 */
#include "orbit/residuals.h"

#include <algorithm>
#include <cmath>

#include "geo/geodesy.h"
#include "geo/ground_track.h"
#include "orbit/earth_frame.h"

namespace palux {

namespace {

using Vec = std::array<double, 3>;

Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Unit(const Vec& a) {
    const double n = std::sqrt(Dot(a, a));
    return {a[0] / n, a[1] / n, a[2] / n};
}

// Fix times further than this from the reception time are not believed.
constexpr double kLongestFixAgeSeconds = 86400.0;

ResidualStat Stat(std::vector<double> values) {
    ResidualStat s;
    if (values.empty()) return s;
    // largest keeps its sign: it is the value with the greatest magnitude, so {2, -5, 3} gives -5.
    s.largest = *std::max_element(values.begin(), values.end(),
                                  [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count averages the two middle values: {1, 3, 4, 8} gives 3.5.
    s.median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    return s;
}

}  // namespace

double Residual::DistanceKm() const { return std::sqrt(alongKm * alongKm + crossKm * crossKm + radialKm * radialKm); }

std::optional<double> PositionTime(const TelemetryRecord& r) {
    const double fix = r.Value[kGpsFixTimeField];
    const bool fixTimeBelievable =
        fix > 0.0 && (!r.ReceivedMs || std::fabs(fix - static_cast<double>(*r.ReceivedMs) / 1000.0) < kLongestFixAgeSeconds);
    if (fixTimeBelievable) return fix;
    if (r.ReceivedMs) return static_cast<double>(*r.ReceivedMs) / 1000.0;
    return std::nullopt;
}

std::optional<Residual> ResidualAt(const Sgp4& sgp4, double t, double x, double y, double z) {
    const Sgp4Result p = sgp4.PropagateUnix(t);
    // Any propagation error, Decayed included, gives no residual here.
    if (p.error != Sgp4Error::None) return std::nullopt;
    // The GPS position goes from metres to km, then into TEME at the same time t as the
    // prediction.
    const Vec gps = EcefToTemePosition({x / 1000.0, y / 1000.0, z / 1000.0}, t);
    const Vec& r = p.state.r;
    const Vec d = {gps[0] - r[0], gps[1] - r[1], gps[2] - r[2]};
    const Vec radial = Unit(r);
    // Cross-track is the orbit normal r x v; along = cross x radial completes a right-handed set
    // of axes lying in the orbit plane.
    const Vec cross = Unit(Cross(r, p.state.v));
    const Vec along = Cross(cross, radial);
    Residual out;
    out.unixSeconds = t;
    out.alongKm = Dot(d, along);
    out.crossKm = Dot(d, cross);
    out.radialKm = Dot(d, radial);
    return out;
}

ResidualReport ComputeResiduals(const RecordStore& store, const Sgp4& sgp4) {
    ResidualReport report;
    // Records are numbered from 1.
    for (int n = 1; n <= store.RecordCount; ++n) {
        const TelemetryRecord& rec = store.Record(n);
        if (!HasGpsFix(rec)) {
            ++report.noFix;
            continue;
        }
        const double x = rec.Value[kGpsPosXField], y = rec.Value[kGpsPosYField], z = rec.Value[kGpsPosZField];
        // Fixes that are not Good are counted apart from records with no fix at all.
        if (ClassifyFix(x, y, z, EcefToGeodetic(x, y, z)) != FixKind::Good) {
            ++report.noPosition;
            continue;
        }
        const std::optional<double> t = PositionTime(rec);
        if (!t) {
            ++report.noTime;
            continue;
        }
        std::optional<Residual> r = ResidualAt(sgp4, *t, x, y, z);
        if (!r) {
            ++report.noPrediction;
            continue;
        }
        // The record's number is kept so each residual can be traced back.
        r->record = n;
        report.residuals.push_back(*r);
    }
    std::vector<double> a, c, rad, dist;
    for (const Residual& r : report.residuals) {
        a.push_back(r.alongKm);
        c.push_back(r.crossKm);
        rad.push_back(r.radialKm);
        // The total distance gets its own median and largest, beside the three components.
        dist.push_back(r.DistanceKm());
    }
    report.along = Stat(std::move(a));
    report.cross = Stat(std::move(c));
    report.radial = Stat(std::move(rad));
    report.distance = Stat(std::move(dist));
    return report;
}

}  // namespace palux
