// palux-passes as the built program: the pass table against python3-skyfield,
// the track's form, and the residuals of a log whose GPS positions were made
// from a known element set.
#include <cmath>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "frame_builders.h"
#include "mklog/civil_time.h"
#include "mklog/log_generator.h"
#include "orbit/earth_frame.h"
#include "orbit/residuals.h"
#include "orbit/tle.h"
#include "python_oracle.h"
#include "run_tool.h"

namespace palux {
namespace {

using test::RunTool;
using test::TempDir;

// Path of the element-set file, found the same way as the oracle script.
const std::string kTle = OracleScript("data/palux.tle");

test::ToolRun Passes(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    return RunTool(PALUX_PASSES_EXE, args, dir);
}

// Splits at newlines only, so a carriage return would stay at the end of its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Splits at every comma, with no quoting; the tables tested here hold no commas inside a cell.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string c; std::getline(in, c, ',');) cells.push_back(c);
    return cells;
}

// Reads "YYYY-MM-DDTHH:MM:SSZ" into Unix seconds, whole seconds only.
double UnixOf(const std::string& iso) {
    CivilTime c;
    std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%dZ", &c.year, &c.month, &c.day, &c.hour, &c.minute, &c.second);
    return static_cast<double>(UnixMsFromCivil(c)) / 1000.0;
}

// A day of passes over a station near the pole, against skyfield's events.
TEST(PaluxPasses, CsvPassTableAgreesWithSkyfield) {
    TempDir dir;
    // The station is given as three comma-separated numbers; the window is 24 hours from the given
    // UTC instant.
    const auto run = Passes({"--tle", kTle, "--name", "PALUX-1", "--station", "78.23,15.39,500", "--from",
                             "2026-12-07T00:00:00Z", "--hours", "24", "--csv"},
                            dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[0], "aos_utc,aos_azimuth_deg,tca_utc,max_elevation_deg,los_utc,los_azimuth_deg");
    // A row holds three UTC times, AOS, TCA and LOS, each followed by an unsigned number with two
    // decimals.
    const std::regex row(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ,\d+\.\d\d,\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ,\d+\.\d\d,)"
                         R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ,\d+\.\d\d)");

    const double from = 1796601600.0;  // 2026-12-07 00:00 UTC
    std::ostringstream cmd;
    cmd.precision(17);
    // The oracle prints one "kind time" line per event over the same day, for the same element set
    // and station.
    cmd << OracleScript("skyfield_oracle.py") << " events " << kTle << " PALUX-1 78.23 15.39 500 " << from << " "
        << from + 86400.0 << " 0";
    const std::vector<std::string> events = Lines(RunSystemPython(cmd.str()));
    ASSERT_FALSE(events.empty()) << "python3-skyfield did not run";
    std::vector<double> rises, sets;
    for (const std::string& e : events) {
        std::istringstream in(e);
        std::string kind;
        double t = 0;
        in >> kind >> t;
        if (kind == "rise") rises.push_back(t);
        // A set with no rise before it belongs to a pass already under way at the window's start
        // and is dropped, so rises and sets pair up by index.
        if (kind == "set" && !rises.empty()) sets.push_back(t);
    }
    std::size_t compared = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], row)) << lines[i];
        const std::vector<std::string> c = Cells(lines[i]);
        ASSERT_EQ(c.size(), 6u);
        const double aos = UnixOf(c[0]), los = UnixOf(c[4]);
        // Passes cut by the day's ends are skipped, since the oracle lists only events inside the
        // window; compared steps through rises and sets together.
        if (aos < from || los > from + 86400.0) continue;  // cut by the day's ends for skyfield
        ASSERT_LT(compared, rises.size());
        // AOS and LOS must each lie within 2 s of the oracle's rise and set.
        EXPECT_NEAR(aos, rises[compared], 2.0);
        EXPECT_NEAR(los, sets[compared], 2.0);
        ++compared;
    }
    // Every set the oracle found must have been matched by a row.
    EXPECT_EQ(compared, sets.size());
}

TEST(PaluxPasses, TrackCsvForm) {
    TempDir dir;
    const auto run = Passes({"--tle", kTle, "--norad", "99902", "--track", "--step", "30", "--hours", "1.5", "--from",
                             "2026-12-07T06:00:00Z", "--csv"},
                            dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // 1.5 h at 30 s steps is 5400 / 30 = 180 intervals, so 181 rows, both ends included, plus the
    // header.
    ASSERT_EQ(lines.size(), 1u + 181u);
    EXPECT_EQ(lines[0], "time_utc,latitude_deg,longitude_deg,height_km");
    EXPECT_EQ(lines[1].substr(0, 21), "2026-12-07T06:00:00Z,");
    EXPECT_EQ(lines[2].substr(0, 21), "2026-12-07T06:00:30Z,");
    EXPECT_EQ(lines.back().substr(0, 21), "2026-12-07T07:30:00Z,");
    // Latitude and longitude carry four decimals and may be negative; height has three decimals.
    const std::regex row(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ,-?\d+\.\d{4},-?\d+\.\d{4},\d+\.\d{3})");
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], row)) << lines[i];
}

TEST(PaluxPasses, UsageAndInputErrors) {
    TempDir dir;
    test::WriteBytes(dir.path() / "bad.tle", {'x', '\n'});
    struct Case {
        std::vector<std::string> args;
        int exit;
        const char* message;
    };
    // Usage mistakes exit with 2; problems reading or choosing the element set exit with 1; each
    // message is matched as a substring of stderr.
    const Case cases[] = {
        {{"--station", "48,11"}, 2, "--tle FILE is needed"},
        {{"--tle", kTle, "--name", "PALUX-1", "--station", "91,11"}, 2, "--station"},
        {{"--tle", kTle, "--name", "PALUX-1", "--station", "48,11", "--from", "2026-02-30T00:00:00Z"}, 2, "--from"},
        {{"--tle", kTle, "--name", "PALUX-1", "--station", "48,11", "--hours", "0"}, 2, "--hours"},
        {{"--tle", kTle, "--name", "PALUX-1", "--station", "48,11", "--step", "10"}, 2, "--step goes with --track"},
        {{"--tle", kTle, "--name", "PALUX-1", "--residuals"}, 2, "needs at least one LOG"},
        {{"--tle", kTle, "--station", "48,11"}, 1, "choose one with --name or --norad"},
        {{"--tle", kTle, "--name", "PALUX-3", "--station", "48,11"}, 1, "no element set named PALUX-3"},
        {{"--tle", "missing.tle", "--station", "48,11"}, 1, "cannot read missing.tle"},
        {{"--tle", "bad.tle", "--station", "48,11"}, 1, "bad.tle line 1: line 1 of an element set"},
    };
    for (const Case& c : cases) {
        const auto run = Passes(c.args, dir.path());
        EXPECT_EQ(run.exitCode, c.exit) << c.args.back();
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// A log whose beacons' GPS positions lie 1.5 km ahead, 0.2 km across and
// 0.1 km above the element set's position (one far off), and some beacons
// without a fix that repeat an old position.
TEST(PaluxPasses, ResidualsOfALogMadeFromAKnownElementSet) {
    TempDir dir;
    const TleReadResult sets = ReadTles(ReadWholeFile(kTle));
    const Sgp4 sgp4(*FindTleByName(sets.sets, "PALUX-1"));
    // Fixes start two hours after the element set's epoch, one every 20 s.
    const double start = sgp4.EpochUnixSeconds() + 7200.0;

    std::vector<test::Bytes> frames;
    int withFix = 0;
    for (int i = 0; i < 40; ++i) {
        const double fixTime = start + 20.0 * i;
        // i % 8 == 5 holds for i = 5, 13, 21, 29 and 37, so 5 of the 40 beacons have no fix and 35
        // do, as the messages below expect.
        const bool fix = i % 8 != 5;
        // Beacon 12 is put 30 km ahead, which makes it the largest residual.
        const double along = i == 12 ? 30.0 : 1.5;
        const double fixAt = fix ? fixTime : start;  // no fix: the first fix's place again
        const TemeState s = sgp4.PropagateUnix(fixAt).state;
        // Position offset along the velocity, across and up, in TEME.
        const auto& r = s.r;
        const auto& v = s.v;
        const double rn = std::hypot(r[0], r[1], r[2]);
        std::array<double, 3> up{r[0] / rn, r[1] / rn, r[2] / rn};
        // h = r × v, normalised next, is the orbit normal and gives the cross direction; ahead = h
        // × up is the along-track direction at right angles to the radius.
        std::array<double, 3> h{r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]};
        const double hn = std::hypot(h[0], h[1], h[2]);
        for (double& x : h) x /= hn;
        const std::array<double, 3> ahead{h[1] * up[2] - h[2] * up[1], h[2] * up[0] - h[0] * up[2],
                                          h[0] * up[1] - h[1] * up[0]};
        TemeState moved = s;
        // Offsets are in km, the unit of the TEME state; the position is turned into metres when
        // stored in the beacon fields.
        for (int k = 0; k < 3; ++k) moved.r[k] += along * ahead[k] + 0.2 * h[k] + 0.1 * up[k];
        // Converted to the earth-fixed frame at the fix time, since the beacon's GPS fields are
        // earth-fixed.
        const EcefState e = TemeToEcef(moved, fixAt);

        std::array<double, kFieldCount> intended{}, encoded{};
        // Fix status 3 marks a fix and 0 marks none; beacons without a fix repeat the first fix's
        // time and place.
        intended[kGpsFixField] = fix ? 3 : 0;
        intended[kGpsFixTimeField] = fixAt;
        intended[kGpsPosXField] = e.r[0] * 1000.0;
        intended[kGpsPosYField] = e.r[1] * 1000.0;
        intended[kGpsPosZField] = e.r[2] * 1000.0;
        // Each beacon is preceded by a timestamp frame one second after its fix time.
        frames.push_back(test::TimestampFrame(TimeText(static_cast<std::int64_t>((fixTime + 1.0) * 1000.0))));
        frames.push_back(BeaconFrame(kSpacecraftJ, intended, encoded));
        withFix += fix ? 1 : 0;
    }
    test::WriteBytes(dir.path() / "a.kss", test::Kiss(frames));

    const auto run = Passes({"--tle", kTle, "--name", "PALUX-1", "--residuals", "--csv", "a.kss"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Header, one row per beacon with a fix, then the median and largest rows.
    ASSERT_EQ(lines.size(), 1u + withFix + 2u);
    EXPECT_EQ(lines[0], "time_utc,record,along_km,cross_km,radial_km");
    const std::vector<std::string> median = Cells(lines[lines.size() - 2]);
    const std::vector<std::string> largest = Cells(lines.back());
    ASSERT_EQ(median.size(), 5u);
    EXPECT_EQ(median[0], "median");
    // The median recovers the 1.5, 0.2 and 0.1 km offsets within 5 m, because the single 30 km
    // beacon does not move it.
    EXPECT_NEAR(std::stod(median[2]), 1.5, 0.005);
    EXPECT_NEAR(std::stod(median[3]), 0.2, 0.005);
    EXPECT_NEAR(std::stod(median[4]), 0.1, 0.005);
    EXPECT_EQ(largest[0], "largest");
    EXPECT_NEAR(std::stod(largest[2]), 30.0, 0.005);
    EXPECT_NE(run.err.find("left out: 5 without a GPS fix"), std::string::npos) << run.err;

    // The table without --csv ends with the count.
    const auto plain = Passes({"--tle", kTle, "--name", "PALUX-1", "--residuals", "a.kss"}, dir.path());
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("35 beacons with a GPS fix; left out: 5 without a GPS fix"), std::string::npos)
        << plain.out;
}

}  // namespace
}  // namespace palux
