/*
 * Runs one palux-passes request from start to finish. The element-set path comes from the command
 * line or conf.ini. The file is read, one set is chosen and turned into an Sgp4 propagator, and
 * that set is tied to spacecraft 1 or 2. Depending on the request, the code then writes GPS
 * residuals from logs, a ground track, or the passes over a station. All text is appended to `out`
 * and `err` instead of being printed, and each early return gives one of three exit statuses.
 */
#include "passes/passes_command.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "decoding/decoder_state.h"
#include "decoding/spacecraft.h"
#include "mklog/civil_time.h"
#include "orbit/tle.h"
#include "readers/kiss_reader.h"
#include "readers/reader_host.h"

namespace palux {
namespace {

// Exit status 0 is success, 1 is for input that cannot be used (an unreadable or unmatched element
// file, or a failing log), and 2 is for missing settings the user must supply.
constexpr int kExitOk = 0;
constexpr int kExitInput = 1;
constexpr int kExitUsage = 2;

// Formats into a fixed 256-byte buffer, so snprintf cuts any longer result to 255 characters.
std::string Format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// An angle in [0, 360) with two decimals, 359.996 shown as 0.00.
std::string Azimuth(double deg) {
    // Rounding comes before the wrap so the test sees the printed value: 359.996 becomes 36000
    // hundredths, then 360.00, then 0.00.
    double rounded = std::round(deg * 100.0) / 100.0;
    if (rounded >= 360.0) rounded -= 360.0;
    return Format("%.2f", rounded);
}

// The name a set of spacecraft n has when the file names it ("PALUX-1").
std::string SpacecraftName(int n) { return std::string(kSpacecraftTable[static_cast<std::size_t>(n - 1)].name); }

// The element set asked for: by name, by number, by the spacecraft (its
// NORAD_ID, else its name), or the only one.
const Tle* ChooseSet(const std::vector<Tle>& sets, const PassesRequest& r, const PassesEnvironment& env,
                     const std::string& path, std::string& error) {
    // Precedence is a name, then a NORAD number, then a spacecraft; a failed lookup fills `error`
    // and returns null.
    if (r.name) {
        const Tle* t = FindTleByName(sets, *r.name);
        if (t == nullptr) error = "no element set named " + *r.name + " in " + path;
        return t;
    }
    if (r.norad) {
        const Tle* t = FindTleByNorad(sets, *r.norad);
        if (t == nullptr) error = "no element set of satellite " + std::to_string(*r.norad) + " in " + path;
        return t;
    }
    // The spacecraft is consulted only when the file holds several sets; a single set is taken
    // even if it belongs to another satellite.
    if (sets.size() > 1 && r.spacecraft) {
        const auto& id = env.noradIds[static_cast<std::size_t>(*r.spacecraft - 1)];
        const Tle* t = FindSpacecraftTle(sets, SpacecraftName(*r.spacecraft), id);
        if (t == nullptr) {
            // The conf.ini hint is added only when a NORAD_ID is configured for that spacecraft.
            error = "no element set of " + SpacecraftName(*r.spacecraft) + " in " + path +
                    (id ? " (conf.ini NORAD_ID_PALUX" + std::to_string(*r.spacecraft) + "=" + std::to_string(*id) + ")"
                        : std::string());
        }
        return t;
    }
    if (sets.size() > 1) {
        error = path + " holds " + std::to_string(sets.size()) +
                " element sets; choose one with --name, --norad or --spacecraft";
        return nullptr;
    }
    return &sets.front();
}

// Which spacecraft a set belongs to: as asked, else by conf.ini's NORAD_ID,
// else by its name; PALUX-1 when nothing tells.
int SpacecraftOf(const Tle& tle, const PassesRequest& r, const PassesEnvironment& env) {
    // An explicit spacecraft wins even if the set's number or name points to the other one.
    if (r.spacecraft) return *r.spacecraft;
    for (int n = 1; n <= 2; ++n) {
        const auto& id = env.noradIds[static_cast<std::size_t>(n - 1)];
        if (id && static_cast<int>(*id) == tle.norad) return n;
    }
    for (int n = 1; n <= 2; ++n) {
        // The one-element vector is temporary, so the returned pointer is only compared with null.
        if (FindTleByName({tle}, SpacecraftName(n)) != nullptr) return n;
    }
    return 1;
}

int Residuals(const PassesRequest& r, int spacecraft, const Sgp4& sgp4, std::string& out, std::string& err) {
    auto state = std::make_unique<DecoderState>();
    // The chosen spacecraft's id is set before any log is loaded, so every log is decoded into the
    // same state with that id.
    state->SpacecraftId = kSpacecraftTable[static_cast<std::size_t>(spacecraft - 1)].id;
    NullReaderHost host;
    // Logs are loaded in the given order into one store; the first failing log ends the run with
    // status 1 and no residual output.
    for (const std::string& log : r.logs) {
        const KissReadSummary s = LoadKissFile(log, *state, host);
        if (s.error) {
            err += "palux-passes: " + KissErrorMessage(*s.error) + "\n";
            return kExitInput;
        }
    }
    const ResidualReport report = ComputeResiduals(state->Store, sgp4);
    out += FormatResiduals(report, r.csv);
    const std::string leftOut =
        Format("left out: %d without a GPS fix, %d without a usable position, %d without a time, %d outside the "
               "element set's reach",
               report.noFix, report.noPosition, report.noTime, report.noPrediction);
    // With CSV the count of left-out beacons goes to standard error, so standard output stays pure
    // CSV.
    if (r.csv) {
        err += "palux-passes: " + leftOut + "\n";
    } else {
        out += Format("%zu beacons with a GPS fix; ", report.residuals.size()) + leftOut + "\n";
    }
    return kExitOk;
}

}  // namespace

std::string UtcText(double unixSeconds) {
    // Rounds to the nearest whole second before the calendar conversion, so 59.5 s past a minute
    // shows as the next minute's :00.
    const auto seconds = static_cast<std::int64_t>(std::llround(unixSeconds));
    const CivilTime c = CivilFromUnixMs(seconds * 1000);
    return Format("%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

std::string FormatPasses(const std::vector<Pass>& passes, bool csv, std::optional<double> beaconHz) {
    std::string s;
    if (csv) {
        s += "aos_utc,aos_azimuth_deg,tca_utc,max_elevation_deg,los_utc,los_azimuth_deg";
        // Doppler columns appear only when a beacon frequency is known, in both CSV and table
        // form.
        if (beaconHz) s += ",aos_doppler_hz,tca_doppler_hz,los_doppler_hz";
        s += "\n";
    } else {
        s += "AOS (UTC)             AOS az  TCA (UTC)             Max el  LOS (UTC)             LOS az";
        if (beaconHz) s += "  Doppler AOS/TCA/LOS (Hz)";
        s += "\n";
    }
    for (const Pass& p : passes) {
        const std::string aosAz = Azimuth(p.aos.look.azimuthDeg);
        const std::string losAz = Azimuth(p.los.look.azimuthDeg);
        // The maximum elevation is the elevation looked up at TCA.
        const std::string maxEl = Format("%.2f", p.tca.look.elevationDeg);
        if (csv) {
            s += UtcText(p.aos.unixSeconds) + "," + aosAz + "," + UtcText(p.tca.unixSeconds) + "," + maxEl + "," +
                 UtcText(p.los.unixSeconds) + "," + losAz;
        } else {
            s += Format("%s  %6s  %s  %6s  %s  %6s", UtcText(p.aos.unixSeconds).c_str(), aosAz.c_str(),
                        UtcText(p.tca.unixSeconds).c_str(), maxEl.c_str(), UtcText(p.los.unixSeconds).c_str(),
                        losAz.c_str());
        }
        if (beaconHz) {
            const PassDoppler d = DopplerOfPass(p, *beaconHz);
            // The table shows the sign of every shift; the CSV shows bare numbers.
            s += csv ? Format(",%.0f,%.0f,%.0f", d.aosHz, d.tcaHz, d.losHz)
                     : Format("  %+.0f / %+.0f / %+.0f", d.aosHz, d.tcaHz, d.losHz);
        }
        s += "\n";
    }
    // An empty result gives "no passes" only in the table; the CSV is then just its header line.
    if (!csv && passes.empty()) s += "no passes\n";
    return s;
}

std::string FormatTrack(const std::vector<PredictedPoint>& track, bool csv) {
    std::string s = csv ? "time_utc,latitude_deg,longitude_deg,height_km\n"
                        : "Time (UTC)            Latitude  Longitude  Height (km)\n";
    // Reserves about 56 characters for each point, roughly one line of output.
    s.reserve(s.size() + track.size() * 56);
    for (const PredictedPoint& p : track) {
        const double heightKm = p.place.heightM / 1000.0;
        s += csv ? Format("%s,%.4f,%.4f,%.3f\n", UtcText(p.unixSeconds).c_str(), p.place.latDeg, p.place.lonDeg, heightKm)
                 : Format("%s  %8.4f  %9.4f  %11.3f\n", UtcText(p.unixSeconds).c_str(), p.place.latDeg,
                          p.place.lonDeg, heightKm);
    }
    return s;
}

std::string FormatResiduals(const ResidualReport& report, bool csv) {
    std::string s = csv ? "time_utc,record,along_km,cross_km,radial_km\n"
                        : "Time of fix (UTC)     Record   Along (km)   Cross (km)  Radial (km)\n";
    for (const Residual& r : report.residuals) {
        s += csv ? Format("%s,%d,%.3f,%.3f,%.3f\n", UtcText(r.unixSeconds).c_str(), r.record, r.alongKm, r.crossKm,
                          r.radialKm)
                 : Format("%s  %6d  %11.3f  %11.3f  %11.3f\n", UtcText(r.unixSeconds).c_str(), r.record, r.alongKm,
                          r.crossKm, r.radialKm);
    }
    // Appends one summary row to `s`; in CSV the record column is left empty.
    const auto summary = [&](const char* what, double a, double c, double r) {
        s += csv ? Format("%s,,%.3f,%.3f,%.3f\n", what, a, c, r)
                 : Format("%-20s  %6s  %11.3f  %11.3f  %11.3f\n", what, "", a, c, r);
    };
    // The median and largest rows are written only when there is at least one residual.
    if (!report.residuals.empty()) {
        summary("median", report.along.median, report.cross.median, report.radial.median);
        summary("largest", report.along.largest, report.cross.largest, report.radial.largest);
    }
    return s;
}

int RunPasses(const PassesRequest& r, const PassesEnvironment& env, std::string& out, std::string& err) {
    // A --tle path beats conf.ini's TLE_PATH.
    const std::optional<std::string> path = r.tlePath ? r.tlePath : env.tlePath;
    if (!path) {
        err += "palux-passes: --tle FILE is needed (or TLE_PATH in conf.ini)\n";
        return kExitUsage;
    }
    const TleReadResult sets = ReadTleFile(*path);
    if (sets.error) {
        err += "palux-passes: " + (sets.error->line == 0 ? "cannot read " + *path : TleProblemText(*path, *sets.error)) +
               "\n";
        return kExitInput;
    }
    std::string error;
    const Tle* tle = ChooseSet(sets.sets, r, env, *path, error);
    if (tle == nullptr) {
        err += "palux-passes: " + error + "\n";
        return kExitInput;
    }
    const Sgp4 sgp4(*tle);
    const int spacecraft = SpacecraftOf(*tle, r, env);

    // Residuals need neither the time window nor a station, so this branch returns first.
    if (r.output == PassesOutput::Residuals) return Residuals(r, spacecraft, sgp4, out, err);

    // The window starts now unless a start is given; 24 hours, for example, gives to = from +
    // 86400 s.
    const double from = r.fromUnix.value_or(env.nowUnix);
    const double to = from + r.hours * 3600.0;
    if (r.output == PassesOutput::Track) {
        out += FormatTrack(PredictTrack(sgp4, from, to, r.stepSeconds), r.csv);
        return kExitOk;
    }

    // Only the pass search needs a station; the track branch has already returned.
    const std::optional<GeoPosition> station = r.station ? r.station : env.confStation;
    if (!station) {
        err += "palux-passes: no station: give --station LAT,LON[,HEIGHT_M] or set STATION_LAT and STATION_LON in "
               "conf.ini\n";
        return kExitUsage;
    }
    // Passes are searched between `from` and `to` and kept only above the minimum elevation.
    const std::vector<Pass> passes = FindPasses(sgp4, MakeStation(*station), {from, to, r.minElevationDeg});
    if (!r.csv) {
        out += Format("%s (%d) over %.4f, %.4f, %.0f m from %s for %g h, minimum elevation %.2f\n",
                      tle->name.empty() ? "satellite" : tle->name.c_str(), tle->norad, station->latDeg,
                      station->lonDeg, station->heightM, UtcText(from).c_str(), r.hours, r.minElevationDeg);
    }
    // The CSV keeps its columns unless a frequency is asked for; the table
    // shows the Doppler shift for the spacecraft's own beacon too.
    const std::optional<double> beaconHz =
        r.beaconHz || r.csv ? r.beaconHz : env.beaconHz[static_cast<std::size_t>(spacecraft - 1)];
    // `beaconHz` here is the requested frequency, or the spacecraft's own beacon frequency in the
    // table only.
    out += FormatPasses(passes, r.csv, beaconHz);
    return kExitOk;
}

}  // namespace palux
