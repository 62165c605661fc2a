/*
 * Parses settings text into ConfSettings one line at a time. A leading UTF-8 byte order mark is
 * dropped, lines end at LF, and a trailing CR is removed. Each key=value line is trimmed and its
 * key matched without regard to case. Empty lines, lines starting with '#', lines without '=' and
 * unknown keys are passed over, and when a key appears again the later line overwrites the earlier
 * one.
 */
#include "app/conf_ini.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace palux {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

// Only spaces and tabs are trimmed, and an all-blank string gives an empty one: "  a b \t" gives
// "a b".
std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// Sizes are compared first, so std::equal never reads past b; the cast to unsigned char keeps
// bytes above 127 from reaching toupper as negative values.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool EndsWithSeparator(std::string_view path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// A decimal number in [low, high] that fills the whole value; an optional
// "+" before it.
std::optional<double> DegreesIn(std::string_view value, double low, double high) {
    // from_chars takes no leading '+', hence the strip. Fixed format refuses exponents, ptr != end
    // refuses trailing text, and the negated range test also refuses NaN: "+51.5" gives 51.5,
    // while "91" for a latitude gives nothing.
    if (value.starts_with('+')) value.remove_prefix(1);
    double v = 0.0;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, v, std::chars_format::fixed);
    if (value.empty() || ec != std::errc() || ptr != end || !(v >= low && v <= high)) return std::nullopt;
    return v;
}

void ApplySetting(std::string_view key, std::string_view value, ConfSettings& settings) {
    if (EqualsIgnoringCase(key, "IMAGE_PATH")) {
        if (value.empty()) {
            settings.imagePath.reset();  // no folder given: the default stands
            return;
        }
        std::string path(value);
        // "pics" becomes "pics/"; a path that already ends in '/' or '\' is kept as it is.
        if (!EndsWithSeparator(path)) path += '/';
        settings.imagePath = std::move(path);
    } else if (EqualsIgnoringCase(key, "SCREENSHOT")) {
        // Only "YES", in any case, turns this on; every other value turns it off.
        settings.screenshotVisible = EqualsIgnoringCase(value, "YES");
    } else if (EqualsIgnoringCase(key, "LOG_PATH")) {
        if (value.empty()) {
            settings.logPath.reset();
        } else {
            settings.logPath = std::string(value);
        }
    } else if (EqualsIgnoringCase(key, "STATION_LAT")) {
        // A bad or out-of-range value stores nullopt, which clears any earlier good value.
        settings.stationLatDeg = DegreesIn(value, -90.0, 90.0);
    } else if (EqualsIgnoringCase(key, "STATION_LON")) {
        settings.stationLonDeg = DegreesIn(value, -180.0, 180.0);
    }
}

void ApplyLine(std::string_view line, ConfSettings& settings) {
    if (line.empty() || line.front() == '#') return;
    // The line is split at the first '=', so a value may itself contain '='.
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return;
    ApplySetting(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), settings);
}

}  // namespace

ConfSettings ParseConfIni(std::string_view text) {
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    ConfSettings settings;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // When no LF is left, the rest of the text is the last line and the text becomes empty,
        // which ends the loop.
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        ApplyLine(line, settings);
    }
    return settings;
}

}  // namespace palux
