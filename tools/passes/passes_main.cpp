// palux-passes: passes, ground tracks and GPS residuals from element sets.

#include <chrono>
#include <cstdio>
#include <string>

#include <QCoreApplication>

#include "config/app_settings.h"
#include "passes/passes_command.h"
#include "passes/passes_options.h"

namespace {

// The station that conf.ini gives, read by the same lookup as the other
// programs; its height is 0 m unless STATION_HEIGHT_M says otherwise.
std::optional<palux::GeoPosition> ConfStation(const palux::AppSettings& conf) {
    if (!conf.stationLatDeg || !conf.stationLonDeg) return std::nullopt;
    return palux::GeoPosition{*conf.stationLatDeg, *conf.stationLonDeg, conf.stationHeightM.value_or(0.0)};
}

void Write(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto request = palux::ParsePassesArgs(palux::ArgsOf(argc, argv), error);
    if (!request) {
        std::fprintf(stderr, "palux-passes: %s\nTry 'palux-passes --help'.\n", error.c_str());
        return 2;
    }
    if (request->help) {
        std::fputs(palux::PassesUsage().c_str(), stdout);
        return 0;
    }
    if (request->version) {
        std::printf("%s\n", palux::kPassesVersion);
        return 0;
    }
    // The application object gives the program's folder to the lookup.
    QCoreApplication app(argc, argv);
    const palux::AppSettings conf = palux::LoadAppSettings();
    for (const palux::SettingProblem& problem : conf.problems) {
        const std::string text = palux::ProblemText(problem, conf.file);
        std::fprintf(stderr, "palux-passes: %s\n", text.c_str());
    }
    palux::PassesEnvironment env;
    env.confStation = ConfStation(conf);
    env.nowUnix = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string out, err;
    const int status = palux::RunPasses(*request, env, out, err);
    Write(stdout, out);
    Write(stderr, err);
    if (std::fflush(stdout) != 0) return 1;
    return status;
}
