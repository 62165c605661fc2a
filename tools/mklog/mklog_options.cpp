/*
 * Turns palux-mklog's command line into an MklogRequest. MklogSpec lists the options and help
 * texts, ParseCommandLine checks them, and ParseMklogArgs converts each given value into a
 * LogOptions field or the output path. Options not given keep the LogOptions defaults. The first
 * bad value stops parsing, sets a message in error and returns no request.
 */
#include "mklog/mklog_options.h"

#include <array>

#include "mklog/civil_time.h"

namespace palux {
namespace {

std::optional<SpacecraftChoice> ParseSpacecraft(const std::string& text) {
    // Only these exact texts are accepted; there is no 'j' or 'k' form and no case folding.
    if (text == "1") return SpacecraftChoice::First;
    if (text == "2") return SpacecraftChoice::Second;
    if (text == "both") return SpacecraftChoice::Both;
    return std::nullopt;
}

}  // namespace

CommandLineSpec MklogSpec() {
    return {
        "palux-mklog [options]",
        "Writes a synthetic KISS log of PALUX telemetry beacons, with timestamp frames and other frames between\n"
        "them, to standard output or a file.",
        {
            {"seed", "seed of the random numbers (default 1); the same seed gives the same bytes", "N"},
            {"beacons", "number of beacon frames (default 300)", "N"},
            {"spacecraft", "whose beacons: PALUX-1 ('j'), PALUX-2 ('k') or both interleaved (default 1)",
             "1|2|both"},
            {"other-frames", "chance of a data frame that is not a beacon before each beacon (default 0.03)", "F"},
            {"share2", "with --spacecraft both: share of PALUX-2's beacons (default 0.2)", "F"},
            {"start",
             "reception time of the first beacon, \"YYYY-MM-DD HH:MM:SS[.fff]\" UTC (default 2016-10-05 17:49:30)",
             "TIME"},
            {{"o", "output"}, "write the log to PATH instead of standard output", "PATH"},
            HelpOption(),
            VersionOption(),
        },
        "Exit status:\n"
        "  0  the log was written\n"
        "  1  the log could not be written\n"
        "  2  a usage error\n",
    };
}

std::string MklogUsage() { return HelpText(MklogSpec()); }

std::optional<MklogRequest> ParseMklogArgs(const QStringList& args, std::string& error) {
    QCommandLineParser parsed;
    error = ParseCommandLine(parsed, MklogSpec(), args);
    // A non-empty error from the generic parser stops here, before any value is read.
    if (!error.empty()) return std::nullopt;
    if (!parsed.positionalArguments().isEmpty()) {
        error = "unexpected argument " + ArgBytes(parsed.positionalArguments().front());
        return std::nullopt;
    }
    MklogRequest r;
    // Help and version are read before the values, yet a bad value still fails the whole request,
    // even with --help.
    r.help = parsed.isSet("help");
    r.version = parsed.isSet("version");
    // Sets error and returns std::nullopt, which converts to the function's empty optional.
    auto fail = [&](const std::string& what) {
        error = what;
        return std::nullopt;
    };
    if (const auto v = OptionValue(parsed, "seed")) {
        const auto seed = ParseUnsigned(*v);
        if (!seed) return fail("--seed needs a whole number, not " + *v);
        r.log.seed = *seed;
    }
    if (const auto v = OptionValue(parsed, "beacons")) {
        // 0 is allowed and gives a log with no frames at all.
        const auto n = ParseInteger(*v, 0, 100'000'000);
        if (!n) return fail("--beacons needs a whole number from 0 to 100000000, not " + *v);
        r.log.beacons = static_cast<long>(*n);
    }
    if (const auto v = OptionValue(parsed, "spacecraft")) {
        const auto s = ParseSpacecraft(*v);
        if (!s) return fail("--spacecraft needs 1, 2 or both, not " + *v);
        r.log.spacecraft = *s;
    }
    if (const auto v = OptionValue(parsed, "other-frames")) {
        const auto f = ParseFraction(*v);
        if (!f) return fail("--other-frames needs a number from 0 to 1, not " + *v);
        r.log.otherFrames = *f;
    }
    if (const auto v = OptionValue(parsed, "share2")) {
        const auto f = ParseFraction(*v);
        if (!f) return fail("--share2 needs a number from 0 to 1, not " + *v);
        r.log.secondShare = *f;
    }
    if (const auto v = OptionValue(parsed, "start")) {
        // ParseTimeText accepts years from 1970 to 2099 only, so startMs is never negative.
        const auto t = ParseTimeText(*v);
        if (!t) return fail("--start needs a time \"YYYY-MM-DD HH:MM:SS[.fff]\" from 1970 to 2099, not " + *v);
        r.log.startMs = *t;
    }
    // The option is looked up by its short name; the spec pairs it with --output.
    if (const auto v = OptionValue(parsed, "o")) {
        // An empty path is refused because an empty outputPath means standard output.
        if (v->empty()) return fail("-o needs a path");
        r.outputPath = *v;
    }
    return r;
}

}  // namespace palux
