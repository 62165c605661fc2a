#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/tool_options.h"
#include "geo/geodesy.h"
#include "palux_version.h"

namespace palux {

inline constexpr const char* kPassesVersion = "palux-passes " PALUX_VERSION;

// What palux-passes prints.
enum class PassesOutput { Passes, Track, Residuals };

// What palux-passes was asked to do.
struct PassesRequest {
    std::string tlePath;
    std::optional<std::string> name;   // the set's title line
    std::optional<int> norad;
    std::optional<GeoPosition> station;  // nothing: conf.ini's
    std::optional<double> fromUnix;      // nothing: now
    double hours = 24.0;
    double minElevationDeg = 0.0;
    bool csv = false;
    PassesOutput output = PassesOutput::Passes;
    double stepSeconds = 60.0;
    std::vector<std::string> logs;           // with --residuals
    std::optional<int> spacecraft;           // 1 or 2; nothing: from the set's name
    std::optional<double> beaconHz;          // Doppler columns in the table
    bool help = false;
    bool version = false;
};

CommandLineSpec PassesSpec();
std::string PassesUsage();

// The request, or nothing with `error` set; args with the program name first.
std::optional<PassesRequest> ParsePassesArgs(const QStringList& args, std::string& error);

// "LAT,LON" or "LAT,LON,HEIGHT_M" in decimal degrees and metres.
std::optional<GeoPosition> ParseStation(std::string_view text);

// A UTC time "YYYY-MM-DDTHH:MM:SS[Z]" (or a blank for the T, or only the
// date), as seconds since 1970.
std::optional<double> ParseUtcTime(std::string_view text);

}  // namespace palux
