#pragma once

#include <optional>
#include <string>
#include <vector>

#include "orbit/passes.h"
#include "orbit/residuals.h"
#include "passes/passes_options.h"

namespace palux {

// What the program takes from outside the command line.
struct PassesEnvironment {
    std::optional<GeoPosition> confStation;  // conf.ini STATION_LAT, STATION_LON
    double nowUnix = 0.0;
};

// Runs a request; the texts for standard output and standard error are
// returned in `out` and `err`. Returns the exit status.
int RunPasses(const PassesRequest& request, const PassesEnvironment& env, std::string& out, std::string& err);

// "YYYY-MM-DDTHH:MM:SSZ", rounded to the second.
std::string UtcText(double unixSeconds);

// The pass table; beacon frequency given, with the Doppler shift columns.
std::string FormatPasses(const std::vector<Pass>& passes, bool csv, std::optional<double> beaconHz);
std::string FormatTrack(const std::vector<PredictedPoint>& track, bool csv);
// The residual lines, then the median and the largest of each component.
std::string FormatResiduals(const ResidualReport& report, bool csv);

}  // namespace palux
