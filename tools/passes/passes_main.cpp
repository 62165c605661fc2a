// palux-passes: passes, ground tracks and GPS residuals from element sets.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/conf_ini.h"
#include "passes/passes_command.h"
#include "passes/passes_options.h"

namespace {

// conf.ini beside the program, as the window reads it: its station.
std::optional<palux::GeoPosition> ConfStation() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    std::ifstream in(exe.parent_path() / "conf.ini", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    const palux::ConfSettings conf = palux::ParseConfIni(text.str());
    if (!conf.stationLatDeg || !conf.stationLonDeg) return std::nullopt;
    return palux::GeoPosition{*conf.stationLatDeg, *conf.stationLonDeg, 0.0};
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
    palux::PassesEnvironment env;
    env.confStation = ConfStation();
    env.nowUnix = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string out, err;
    const int status = palux::RunPasses(*request, env, out, err);
    Write(stdout, out);
    Write(stderr, err);
    if (std::fflush(stdout) != 0) return 1;
    return status;
}
