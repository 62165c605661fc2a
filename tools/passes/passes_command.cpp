#include "passes/passes_command.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "decoding/decoder_state.h"
#include "mklog/civil_time.h"
#include "orbit/tle.h"
#include "readers/kiss_reader.h"
#include "readers/reader_host.h"

namespace palux {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitInput = 1;
constexpr int kExitUsage = 2;

std::string Format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// An angle in [0, 360) with two decimals, 359.996 shown as 0.00.
std::string Azimuth(double deg) {
    double rounded = std::round(deg * 100.0) / 100.0;
    if (rounded >= 360.0) rounded -= 360.0;
    return Format("%.2f", rounded);
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return s.str();
}

// The element set asked for: by name, by number, or the only one.
const Tle* ChooseSet(const std::vector<Tle>& sets, const PassesRequest& r, std::string& error) {
    if (r.name) {
        const Tle* t = FindTleByName(sets, *r.name);
        if (t == nullptr) error = "no element set named " + *r.name + " in " + r.tlePath;
        return t;
    }
    if (r.norad) {
        const Tle* t = FindTleByNorad(sets, *r.norad);
        if (t == nullptr) error = "no element set of satellite " + std::to_string(*r.norad) + " in " + r.tlePath;
        return t;
    }
    if (sets.size() > 1) {
        error = r.tlePath + " holds " + std::to_string(sets.size()) + " element sets; choose one with --name or --norad";
        return nullptr;
    }
    return &sets.front();
}

int Residuals(const PassesRequest& r, const Tle& tle, const Sgp4& sgp4, std::string& out, std::string& err) {
    auto state = std::make_unique<DecoderState>();
    int spacecraft = r.spacecraft.value_or(0);
    if (spacecraft == 0) spacecraft = FindTleByName({tle}, "PALUX-2") != nullptr ? 2 : 1;
    state->SpacecraftId = spacecraft == 2 ? kSpacecraftK : kSpacecraftJ;
    NullReaderHost host;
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
    if (r.csv) {
        err += "palux-passes: " + leftOut + "\n";
    } else {
        out += Format("%zu beacons with a GPS fix; ", report.residuals.size()) + leftOut + "\n";
    }
    return kExitOk;
}

}  // namespace

std::string UtcText(double unixSeconds) {
    const auto seconds = static_cast<std::int64_t>(std::llround(unixSeconds));
    const CivilTime c = CivilFromUnixMs(seconds * 1000);
    return Format("%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

std::string FormatPasses(const std::vector<Pass>& passes, bool csv, std::optional<double> beaconHz) {
    std::string s;
    if (csv) {
        s += "aos_utc,aos_azimuth_deg,tca_utc,max_elevation_deg,los_utc,los_azimuth_deg";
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
            s += csv ? Format(",%.0f,%.0f,%.0f", d.aosHz, d.tcaHz, d.losHz)
                     : Format("  %+.0f / %+.0f / %+.0f", d.aosHz, d.tcaHz, d.losHz);
        }
        s += "\n";
    }
    if (!csv && passes.empty()) s += "no passes\n";
    return s;
}

std::string FormatTrack(const std::vector<PredictedPoint>& track, bool csv) {
    std::string s = csv ? "time_utc,latitude_deg,longitude_deg,height_km\n"
                        : "Time (UTC)            Latitude  Longitude  Height (km)\n";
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
    const auto summary = [&](const char* what, double a, double c, double r) {
        s += csv ? Format("%s,,%.3f,%.3f,%.3f\n", what, a, c, r)
                 : Format("%-20s  %6s  %11.3f  %11.3f  %11.3f\n", what, "", a, c, r);
    };
    if (!report.residuals.empty()) {
        summary("median", report.along.median, report.cross.median, report.radial.median);
        summary("largest", report.along.largest, report.cross.largest, report.radial.largest);
    }
    return s;
}

int RunPasses(const PassesRequest& r, const PassesEnvironment& env, std::string& out, std::string& err) {
    const std::optional<std::string> text = ReadFile(r.tlePath);
    if (!text) {
        err += "palux-passes: cannot read " + r.tlePath + "\n";
        return kExitInput;
    }
    const TleReadResult sets = ReadTles(*text);
    if (sets.error) {
        err += "palux-passes: " + r.tlePath + (sets.error->line > 0 ? " line " + std::to_string(sets.error->line) : "") +
               ": " + sets.error->message + "\n";
        return kExitInput;
    }
    std::string error;
    const Tle* tle = ChooseSet(sets.sets, r, error);
    if (tle == nullptr) {
        err += "palux-passes: " + error + "\n";
        return kExitInput;
    }
    const Sgp4 sgp4(*tle);

    if (r.output == PassesOutput::Residuals) return Residuals(r, *tle, sgp4, out, err);

    const double from = r.fromUnix.value_or(env.nowUnix);
    const double to = from + r.hours * 3600.0;
    if (r.output == PassesOutput::Track) {
        out += FormatTrack(PredictTrack(sgp4, from, to, r.stepSeconds), r.csv);
        return kExitOk;
    }

    const std::optional<GeoPosition> station = r.station ? r.station : env.confStation;
    if (!station) {
        err += "palux-passes: no station: give --station LAT,LON[,HEIGHT_M] or set STATION_LAT and STATION_LON in "
               "conf.ini\n";
        return kExitUsage;
    }
    const std::vector<Pass> passes = FindPasses(sgp4, MakeStation(*station), {from, to, r.minElevationDeg});
    if (!r.csv) {
        out += Format("%s (%d) over %.4f, %.4f, %.0f m from %s for %g h, minimum elevation %.2f\n",
                      tle->name.empty() ? "satellite" : tle->name.c_str(), tle->norad, station->latDeg,
                      station->lonDeg, station->heightM, UtcText(from).c_str(), r.hours, r.minElevationDeg);
    }
    out += FormatPasses(passes, r.csv, r.beaconHz);
    return kExitOk;
}

}  // namespace palux
