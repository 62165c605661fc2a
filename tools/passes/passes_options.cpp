/*
 * Turns the palux-passes command line into a PassesRequest, and provides the option table that
 * serves both the parser and the help text. ParsePassesArgs gives the arguments and PassesSpec to
 * the shared command-line parser. It then reads each option by its name in that table and checks
 * it against its range and against the other options, stopping at the first problem with a message
 * in error. ParseStation and ParseUtcTime parse --station and --from, and the file-local
 * ParseNumber and Digits underlie them and the numeric options.
 */
#include "passes/passes_options.h"

#include <charconv>
#include <cmath>

#include "mklog/civil_time.h"

namespace palux {
namespace {

// A finite number making up the whole text, within [lo, hi].
std::optional<double> ParseNumber(std::string_view text, double lo, double hi) {
    double v = 0;
    const char* end = text.data() + text.size();
    // std::from_chars skips no blanks and takes no leading '+', so " 5" and "+5" are refused; it
    // does read "inf" and "nan", which the isfinite test then turns away.
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // ptr != end refuses trailing text ("12abc" stops at 'a'); the bounds are inclusive, so for a
    // latitude "90" passes and "90.5" does not.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v < lo || v > hi) return std::nullopt;
    return v;
}

// Only ASCII digits, with no sign or blank, and empty text is refused; the callers pass fixed
// slices of two or four characters, so the value is at most 9999.
std::optional<int> Digits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

// ParsePassesArgs looks up these long names with isSet and OptionValue, so renaming an option here
// needs the same change there.
CommandLineSpec PassesSpec() {
    return {
        "palux-passes --tle FILE [options] [--residuals LOG...]",
        "Predicts the passes of a spacecraft over a ground station from its two-line element set (SGP4/SDP4):\n"
        "rise (AOS), greatest elevation (TCA) and set (LOS). With --track it prints the ground track instead,\n"
        "and with --residuals the distance of each beacon's GPS position from the element set's position.",
        {
            {"tle", "the element sets, in the 2-line or 3-line form", "FILE"},
            {"name", "the set with this title line (without regard to case)", "NAME"},
            {"norad", "the set with this satellite number", "N"},
            {"station", "the ground station in decimal degrees and metres (default: conf.ini STATION_LAT, STATION_LON)",
             "LAT,LON[,HEIGHT_M]"},
            {"from", "start, UTC, \"YYYY-MM-DDTHH:MM:SSZ\" (default: now)", "TIME"},
            {"hours", "how many hours to look ahead (default 24)", "H"},
            {"min-elevation", "the elevation at which a pass begins and ends (default 0)", "DEG"},
            {"csv", "comma-separated values with a header line"},
            {"track", "print the sub-satellite track instead of the passes"},
            {"step", "with --track: seconds between the points (default 60)", "SECONDS"},
            {"residuals", "print the GPS-to-element-set residuals of the beacons of the logs given as arguments"},
            {"spacecraft", "with --residuals: whose beacons, PALUX-1 or PALUX-2 (default: from the set's name, else 1)",
             "1|2"},
            {"beacon-hz", "add the Doppler shift at AOS, TCA and LOS of a beacon at this frequency to the table", "HZ"},
            HelpOption(),
            VersionOption(),
        },
        "Times are UTC, rounded to the second; angles in degrees. Records whose GPS fix field says that there is\n"
        "no fix are left out of the residuals and counted; a beacon's position is taken at the time of its fix.\n"
        "\n"
        "Exit status:\n"
        "  0  done\n"
        "  1  a file could not be read, or holds no usable element set\n"
        "  2  a usage error\n",
    };
}

std::string PassesUsage() { return HelpText(PassesSpec()); }

std::optional<GeoPosition> ParseStation(std::string_view text) {
    // Splits at every comma and keeps empty pieces: "52.1,4.3" gives two parts, while "52.1,4.3,"
    // gives three with an empty last part, which ParseNumber then refuses.
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t comma = text.find(',');
        parts.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // Text without a comma, or with three or more commas, is refused.
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    const auto lat = ParseNumber(parts[0], -90.0, 90.0);
    const auto lon = ParseNumber(parts[1], -180.0, 180.0);
    // A third part, if given, must be a height from -1000 to 100000 m; with only two parts the
    // height is 0.
    const auto height = parts.size() == 3 ? ParseNumber(parts[2], -1000.0, 100000.0) : std::optional<double>(0.0);
    if (!lat || !lon || !height) return std::nullopt;
    return GeoPosition{*lat, *lon, *height};
}

std::optional<double> ParseUtcTime(std::string_view text) {
    // One trailing 'Z' is optional; once it is cut, the text must be a bare date of 10 characters
    // or a date and time of 19.
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    // The length check above makes indices 4 and 7 valid in both forms.
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = Digits(text.substr(0, 4));
    const auto month = Digits(text.substr(5, 2));
    const auto day = Digits(text.substr(8, 2));
    int hour = 0, minute = 0, second = 0;
    if (text.size() == 19) {
        if ((text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':') return std::nullopt;
        const auto h = Digits(text.substr(11, 2));
        const auto m = Digits(text.substr(14, 2));
        const auto s = Digits(text.substr(17, 2));
        // Seconds stop at 59, so a leap second "23:59:60" is refused.
        if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
        hour = *h;
        minute = *m;
        second = *s;
    }
    // Only the lower bound of the day is checked here; the upper bound depends on the month and is
    // checked by the round trip below.
    if (!year || !month || !day || *year < 1957 || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
    // The day must exist in its month.
    const std::int64_t days = DaysFromCivil(*year, *month, *day);
    // The day count goes back to a civil date through milliseconds, and the text is accepted only
    // when the same month and day come back.
    const CivilTime back = CivilFromUnixMs(days * 86400000);
    if (back.day != *day || back.month != *month) return std::nullopt;
    // For example, "2016-10-05T17:49:30Z" gives days*86400 + 61200 + 2940 + 30, that is days*86400
    // + 64170; a bare date gives midnight.
    return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
}

std::optional<PassesRequest> ParsePassesArgs(const QStringList& args, std::string& error) {
    QCommandLineParser parsed;
    error = ParseCommandLine(parsed, PassesSpec(), args);
    // Errors from the shared parser, such as an unknown option or a missing value, come before
    // every check below.
    if (!error.empty()) return std::nullopt;
    PassesRequest r;
    r.help = parsed.isSet("help");
    r.version = parsed.isSet("version");
    // Help and version return before any other check, so --help still prints help when the other
    // options conflict.
    if (r.help || r.version) return r;
    // std::nullopt converts to an empty optional<PassesRequest>, so each check can end with return
    // fail(...).
    auto fail = [&](const std::string& what) {
        error = what;
        return std::nullopt;
    };

    const bool residuals = parsed.isSet("residuals");
    r.csv = parsed.isSet("csv");
    // The conflict is tested before output is set; otherwise --track, being set last, would
    // silently win.
    if (residuals && parsed.isSet("track")) return fail("--track and --residuals do not go together");
    if (residuals) r.output = PassesOutput::Residuals;
    if (parsed.isSet("track")) r.output = PassesOutput::Track;
    for (const QString& a : parsed.positionalArguments()) r.logs.push_back(ArgBytes(a));
    if (residuals && r.logs.empty()) return fail("--residuals needs at least one LOG");
    // LOG arguments belong only to --residuals, and the first stray one is named in the message.
    if (!residuals && !r.logs.empty()) return fail("unexpected argument " + r.logs.front());

    const auto tle = OptionValue(parsed, "tle");
    if (!tle) return fail("--tle FILE is needed");
    r.tlePath = *tle;
    r.name = OptionValue(parsed, "name");
    if (const auto v = OptionValue(parsed, "norad")) {
        const auto n = ParseInteger(*v, 0, 99999);
        if (!n) return fail("--norad needs a satellite number from 0 to 99999, not " + *v);
        r.norad = static_cast<int>(*n);
    }
    // Only one way of choosing the element set may be given.
    if (r.name && r.norad) return fail("--name and --norad do not go together");
    if (const auto v = OptionValue(parsed, "station")) {
        r.station = ParseStation(*v);
        if (!r.station) return fail("--station needs LAT,LON[,HEIGHT_M] (latitude -90 to 90, longitude -180 to 180), not " + *v);
    }
    if (const auto v = OptionValue(parsed, "from")) {
        r.fromUnix = ParseUtcTime(*v);
        if (!r.fromUnix) return fail("--from needs a UTC time YYYY-MM-DDTHH:MM:SSZ, not " + *v);
    }
    if (const auto v = OptionValue(parsed, "hours")) {
        // The upper bound is 24*366 = 8784 hours; 0 passes ParseNumber, so the test <= 0 is needed
        // to refuse it.
        const auto h = ParseNumber(*v, 0.0, 24.0 * 366.0);
        if (!h || *h <= 0.0) return fail("--hours needs a number above 0 and up to 8784, not " + *v);
        r.hours = *h;
    }
    if (const auto v = OptionValue(parsed, "min-elevation")) {
        // The range runs down to -10 so that passes can be measured from below the horizon.
        const auto e = ParseNumber(*v, -10.0, 90.0);
        if (!e) return fail("--min-elevation needs degrees from -10 to 90, not " + *v);
        r.minElevationDeg = *e;
    }
    if (const auto v = OptionValue(parsed, "step")) {
        const auto s = ParseNumber(*v, 0.1, 86400.0);
        if (!s) return fail("--step needs seconds from 0.1 to 86400, not " + *v);
        // The number is checked before the pairing, so a bad value is reported as a range problem
        // even without --track.
        if (r.output != PassesOutput::Track) return fail("--step goes with --track");
        r.stepSeconds = *s;
    }
    // By default 24 h at 60 s gives 1440 points; 8784 h at 1 s gives 31,622,400 points and is
    // refused, and 24 h at 0.1 s gives 864,000 and passes.
    if (r.output == PassesOutput::Track && r.hours * 3600.0 / r.stepSeconds > 1e6) {
        return fail("--track would print more than 1000000 points; give a longer --step or fewer --hours");
    }
    if (const auto v = OptionValue(parsed, "spacecraft")) {
        // Only the exact texts "1" and "2" are taken; "01" or " 1" is refused.
        if (*v != "1" && *v != "2") return fail("--spacecraft needs 1 or 2, not " + *v);
        r.spacecraft = *v == "1" ? 1 : 2;
    }
    if (const auto v = OptionValue(parsed, "beacon-hz")) {
        const auto f = ParseNumber(*v, 1.0, 1e12);
        if (!f) return fail("--beacon-hz needs a frequency in Hz, not " + *v);
        r.beaconHz = *f;
    }
    return r;
}

}  // namespace palux
