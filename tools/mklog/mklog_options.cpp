#include "mklog/mklog_options.h"

#include <array>

#include "mklog/civil_time.h"

namespace palux {
namespace {

constexpr std::array<OptionSpec, 9> kOptions{{
    {"--seed", "N", "seed of the random numbers (default 1); the same seed gives the same bytes"},
    {"--beacons", "N", "number of beacon frames (default 300)"},
    {"--spacecraft", "1|2|both", "whose beacons: PALUX-1 ('j'), PALUX-2 ('k') or both interleaved (default 1)"},
    {"--other-frames", "F", "chance of a data frame that is not a beacon before each beacon (default 0.03)"},
    {"--share2", "F", "with --spacecraft both: share of PALUX-2's beacons (default 0.2)"},
    {"--start", "TIME", "reception time of the first beacon, \"YYYY-MM-DD HH:MM:SS[.fff]\" UTC (default 2016-10-05 17:49:30)"},
    {"-o", "PATH", "write the log to PATH instead of standard output"},
    {"--help", "", "show this help"},
    {"--version", "", "show the version"},
}};

std::optional<SpacecraftChoice> ParseSpacecraft(const std::string& text) {
    if (text == "1") return SpacecraftChoice::First;
    if (text == "2") return SpacecraftChoice::Second;
    if (text == "both") return SpacecraftChoice::Both;
    return std::nullopt;
}

}  // namespace

std::span<const OptionSpec> MklogOptionTable() { return kOptions; }

std::string MklogUsage() {
    return "Usage: palux-mklog [options]\n"
           "Writes a synthetic KISS log of PALUX telemetry beacons.\n\n" +
           OptionHelp(MklogOptionTable());
}

std::optional<MklogRequest> ParseMklogArgs(std::span<const std::string> args, std::string& error) {
    const ParsedArgs parsed = ParseArgs(args, MklogOptionTable());
    if (!parsed.error.empty()) {
        error = parsed.error;
        return std::nullopt;
    }
    if (!parsed.positional.empty()) {
        error = "unexpected argument " + parsed.positional.front();
        return std::nullopt;
    }
    MklogRequest r;
    r.help = parsed.Has("--help");
    r.version = parsed.Has("--version");
    auto fail = [&](const std::string& what) {
        error = what;
        return std::nullopt;
    };
    if (const auto v = parsed.Value("--seed")) {
        const auto seed = ParseUnsigned(*v);
        if (!seed) return fail("--seed needs a whole number, not " + *v);
        r.log.seed = *seed;
    }
    if (const auto v = parsed.Value("--beacons")) {
        const auto n = ParseInteger(*v, 0, 100'000'000);
        if (!n) return fail("--beacons needs a whole number from 0 to 100000000, not " + *v);
        r.log.beacons = static_cast<long>(*n);
    }
    if (const auto v = parsed.Value("--spacecraft")) {
        const auto s = ParseSpacecraft(*v);
        if (!s) return fail("--spacecraft needs 1, 2 or both, not " + *v);
        r.log.spacecraft = *s;
    }
    if (const auto v = parsed.Value("--other-frames")) {
        const auto f = ParseFraction(*v);
        if (!f) return fail("--other-frames needs a number from 0 to 1, not " + *v);
        r.log.otherFrames = *f;
    }
    if (const auto v = parsed.Value("--share2")) {
        const auto f = ParseFraction(*v);
        if (!f) return fail("--share2 needs a number from 0 to 1, not " + *v);
        r.log.secondShare = *f;
    }
    if (const auto v = parsed.Value("--start")) {
        const auto t = ParseTimeText(*v);
        if (!t) return fail("--start needs a time \"YYYY-MM-DD HH:MM:SS[.fff]\" from 1970 to 2099, not " + *v);
        r.log.startMs = *t;
    }
    if (const auto v = parsed.Value("-o")) {
        if (v->empty()) return fail("-o needs a path");
        r.outputPath = *v;
    }
    return r;
}

}  // namespace palux
