// Passes and predicted tracks against Debian's python3-skyfield, run at test
// time on the same element sets.
#include "orbit/passes.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbit/tle.h"
#include "python_oracle.h"

namespace palux {
namespace {

// The same element-set file is read here and handed to the Python script, so both sides propagate
// identical sets.
const std::string kTleFile = OracleScript("data/palux.tle");
constexpr double kWeekStart = 1796558400.0;  // 2026-12-06 12:00 UTC, near the sets' epochs
constexpr double kWeek = 7 * 86400.0;

// Rereads and parses the file on every call; a parse error or a missing name is reported as a test
// failure.
Sgp4 Satellite(const std::string& name) {
    const TleReadResult r = ReadTles(ReadWholeFile(kTleFile));
    EXPECT_FALSE(r.error);
    const Tle* t = FindTleByName(r.sets, name);
    EXPECT_NE(t, nullptr) << name;
    return Sgp4(*t);
}

// 17 significant digits let a double pass to Python and back without losing precision.
std::string Num(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

struct ReferencePass {
    double aos, aosAz, tca, maxEl, los, losAz;
};

// skyfield's events grouped into whole passes (rise, culminations, set);
// a pass cut by the span's ends is left out.
std::vector<ReferencePass> SkyfieldPasses(const std::string& name, GeoPosition st, double from, double to, double minEl) {
    const std::string out = RunSystemPython(OracleScript("skyfield_oracle.py") + " events " + kTleFile + " " + name +
                                            " " + Num(st.latDeg) + " " + Num(st.lonDeg) + " " + Num(st.heightM) + " " +
                                            Num(from) + " " + Num(to) + " " + Num(minEl));
    EXPECT_FALSE(out.empty()) << "python3-skyfield did not run";
    std::vector<ReferencePass> passes;
    std::istringstream in(out);
    std::string kind;
    double t = 0, alt = 0, az = 0;
    bool open = false;
    ReferencePass p{};
    // Each output line is kind, time, altitude, azimuth. A culmination or set with no open rise is
    // ignored, and a rise with no set by the end is never pushed, so passes cut at either end drop
    // out.
    while (in >> kind >> t >> alt >> az) {
        if (kind == "rise") {
            // maxEl starts at -90 so the first culmination always replaces it; the highest
            // culmination gives tca.
            p = {t, az, 0, -90, 0, 0};
            open = true;
        } else if (kind == "culminate" && open) {
            if (alt > p.maxEl) {
                p.maxEl = alt;
                p.tca = t;
            }
        } else if (kind == "set" && open) {
            p.los = t;
            p.losAz = az;
            passes.push_back(p);
            open = false;
        }
    }
    return passes;
}

// The remainder wraps the difference into [-180, 180]: 359.8 against 0.1 gives 0.3, not 359.7.
double AngleDifference(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

struct StationCase {
    const char* what;
    const char* satellite;
    GeoPosition station;
    double minElevationDeg;
};

TEST(Passes, AgreeWithSkyfieldOverAWeek) {
    const StationCase cases[] = {
        {"mid-latitude station", "PALUX-1", {48.15, 11.57, 520}, 0.0},
        {"station near the pole", "PALUX-1", {78.23, 15.39, 500}, 0.0},
        {"mid-latitude, 10 degrees up", "PALUX-2", {48.15, 11.57, 520}, 10.0},
        {"south, inclined orbit", "PALUX-2", {-33.9, 18.4, 30}, 0.0},
    };
    for (const StationCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Sgp4 sgp4 = Satellite(c.satellite);
        const StationFrame st = MakeStation(c.station);
        const std::vector<ReferencePass> want =
            SkyfieldPasses(c.satellite, c.station, kWeekStart, kWeekStart + kWeek, c.minElevationDeg);
        std::vector<Pass> got = FindPasses(sgp4, st, {kWeekStart, kWeekStart + kWeek, c.minElevationDeg});
        // FindPasses gives a pass cut by the span whole, so passes reaching outside it are removed
        // to match skyfield, which leaves them out.
        std::erase_if(got, [](const Pass& p) {
            return p.aos.unixSeconds < kWeekStart || p.los.unixSeconds > kWeekStart + kWeek;
        });
        ASSERT_GT(want.size(), 10u);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("pass " + std::to_string(i));
            EXPECT_NEAR(got[i].aos.unixSeconds, want[i].aos, 2.0);
            EXPECT_NEAR(got[i].tca.unixSeconds, want[i].tca, 2.0);
            EXPECT_NEAR(got[i].los.unixSeconds, want[i].los, 2.0);
            EXPECT_NEAR(got[i].tca.look.elevationDeg, want[i].maxEl, 0.1);
            EXPECT_LT(AngleDifference(got[i].aos.look.azimuthDeg, want[i].aosAz), 0.5);
            EXPECT_LT(AngleDifference(got[i].los.look.azimuthDeg, want[i].losAz), 0.5);
            // AOS and LOS are crossings of the minimum elevation, so the elevation there equals it
            // within 0.01 degrees.
            EXPECT_NEAR(got[i].aos.look.elevationDeg, c.minElevationDeg, 0.01);
            EXPECT_NEAR(got[i].los.look.elevationDeg, c.minElevationDeg, 0.01);
        }
    }
}

// A pass under way at the start of the span is given whole.
TEST(Passes, PassUnderWayAtTheStartKeepsItsAos) {
    const Sgp4 sgp4 = Satellite("PALUX-1");
    const StationFrame st = MakeStation({78.23, 15.39, 500});
    const std::vector<Pass> week = FindPasses(sgp4, st, {kWeekStart, kWeekStart + 86400.0, 0.0});
    ASSERT_GE(week.size(), 3u);
    // The third pass of the day; starting the search at its midpoint must still return its full
    // AOS, LOS and peak.
    const Pass& p = week[2];
    const double middle = 0.5 * (p.aos.unixSeconds + p.los.unixSeconds);
    const std::vector<Pass> late = FindPasses(sgp4, st, {middle, middle + 3600.0, 0.0});
    ASSERT_FALSE(late.empty());
    EXPECT_NEAR(late[0].aos.unixSeconds, p.aos.unixSeconds, 0.1);
    EXPECT_NEAR(late[0].los.unixSeconds, p.los.unixSeconds, 0.1);
    EXPECT_NEAR(late[0].tca.look.elevationDeg, p.tca.look.elevationDeg, 1e-3);
}

// The range rate is the derivative of the range, and the Doppler shift
// goes from up at AOS to down at LOS.
TEST(Passes, RangeRateAndDoppler) {
    const Sgp4 sgp4 = Satellite("PALUX-1");
    const StationFrame st = MakeStation({48.15, 11.57, 520});
    const std::vector<Pass> passes = FindPasses(sgp4, st, {kWeekStart, kWeekStart + 86400.0, 0.0});
    ASSERT_FALSE(passes.empty());
    for (const Pass& p : passes) {
        // Samples at AOS, one minute after TCA, and LOS; the central difference over ±0.5 s
        // approximates the rate in km/s.
        for (double t : {p.aos.unixSeconds, p.tca.unixSeconds + 60.0, p.los.unixSeconds}) {
            const double rate = LookAt(sgp4, st, t).rangeRateKmS;
            const double numeric = (LookAt(sgp4, st, t + 0.5).rangeKm - LookAt(sgp4, st, t - 0.5).rangeKm) / 1.0;
            EXPECT_NEAR(rate, numeric, 1e-4);
        }
        const PassDoppler d = DopplerOfPass(p, 437.5e6);
        EXPECT_GT(d.aosHz, 5e3);
        EXPECT_LT(d.losHz, -5e3);
        // The shift cannot exceed f·v/c for 7.8 km/s: 437.5e6 × 7.8 / 299792.458 ≈ 11383 Hz.
        EXPECT_LT(std::fabs(d.aosHz), 437.5e6 * 7.8 / 299792.458);
        EXPECT_LT(std::fabs(d.tcaHz), std::fabs(d.aosHz));
    }
}

TEST(Track, AgreesWithSkyfieldSubpoint) {
    for (const char* name : {"PALUX-1", "PALUX-2"}) {
        SCOPED_TRACE(name);
        const Sgp4 sgp4 = Satellite(name);
        // 600 points 997 s apart span 599 × 997 = 597203 s, under a week's 604800.
        constexpr double kStep = 997.0;
        constexpr int kCount = 600;  // just under a week
        const std::string out = RunSystemPython(OracleScript("skyfield_oracle.py") + " track " + kTleFile + " " + name +
                                                " " + Num(kWeekStart) + " " + Num(kStep) + " " + std::to_string(kCount));
        ASSERT_FALSE(out.empty()) << "python3-skyfield did not run";
        // The end time is included, so the track has exactly kCount points, one for each line from
        // the script.
        const std::vector<PredictedPoint> track = PredictTrack(sgp4, kWeekStart, kWeekStart + kStep * (kCount - 1), kStep);
        ASSERT_EQ(track.size(), static_cast<std::size_t>(kCount));
        std::istringstream in(out);
        double t = 0, lat = 0, lon = 0, heightKm = 0;
        for (const PredictedPoint& p : track) {
            ASSERT_TRUE(in >> t >> lat >> lon >> heightKm);
            EXPECT_NEAR(p.unixSeconds, t, 1e-6);
            EXPECT_NEAR(p.place.latDeg, lat, 0.01);
            EXPECT_LT(AngleDifference(p.place.lonDeg, lon), 0.01);
            // Height is compared in km, within 1 km.
            EXPECT_NEAR(p.place.heightM / 1000.0, heightKm, 1.0);
        }
    }
}

}  // namespace
}  // namespace palux
