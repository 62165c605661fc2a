/*
 * Parses the KEY=VALUE text of conf.ini into AppSettings. ParseConfIni splits the text into lines,
 * and ApplyLine splits each line at its first "=". ApplySetting finds the KeyRule whose key
 * matches without regard to case. An empty value resets the setting; any other value is applied,
 * and a refused value is reset and recorded as a SettingProblem. The rules are built once and
 * shared through Rules(), which also gives ConfIniKeys its order.
 */
#include "config/conf_ini.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>

namespace palux {
namespace {

// The UTF-8 byte order mark; ParseConfIni drops it only from the very start of the text.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";
constexpr int kMaxStaleMinutes = 1440;
constexpr std::uint32_t kMaxNoradId = 999999999;  // nine digits
constexpr std::size_t kMaxCallsign = 20;

// Only spaces and tabs are cut. A value made only of blanks becomes empty, which resets its key.
std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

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
std::optional<double> DecimalIn(std::string_view value, double low, double high) {
    // std::from_chars takes no leading "+", so it is cut here; "+" alone then leaves an empty
    // value, which is refused.
    if (value.starts_with('+')) value.remove_prefix(1);
    double v = 0.0;
    const char* end = value.data() + value.size();
    // The fixed format refuses an exponent. For "1e3", parsing stops at "e", and the end check
    // below fails.
    const auto [ptr, ec] = std::from_chars(value.data(), end, v, std::chars_format::fixed);
    // The range test is negated so that a NaN, which fails every comparison, is refused too.
    // Example: "-90.5" for latitude is below -90 and gives nothing.
    if (value.empty() || ec != std::errc() || ptr != end || !(v >= low && v <= high)) return std::nullopt;
    return v;
}

// Digits only, in [low, high].
std::optional<std::uint32_t> WholeIn(std::string_view value, std::uint32_t low, std::uint32_t high) {
    std::uint32_t v = 0;
    const char* end = value.data() + value.size();
    // The first character must be a digit, so a sign is refused. A number too large for uint32_t
    // makes from_chars report an error. "0" lies below the low bound of 1 used by every caller.
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value.front()))) return std::nullopt;
    const auto [ptr, ec] = std::from_chars(value.data(), end, v);
    if (ec != std::errc() || ptr != end || v < low || v > high) return std::nullopt;
    return v;
}

bool IsCallsign(std::string_view value) {
    // isalnum judges in the C locale. "AB1CD/P" passes, and "AB CD" does not.
    return value.size() <= kMaxCallsign && std::all_of(value.begin(), value.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-';
           });
}

// How one key takes its value: writes it into the settings, or answers what
// it needs when the value will not do. Called with a value that is not empty.
using Apply = std::function<std::optional<std::string>(std::string_view value, AppSettings&)>;

// Pairs an upper-case key with how to apply a value and how to restore the default. ApplySetting
// calls reset for an empty value and again after apply refuses one.
struct KeyRule {
    std::string key;
    Apply apply;
    std::function<void(AppSettings&)> reset;  // an empty value, or a refused one
};

// The parse result, or nothing, is stored through the member pointer; a failed parse answers
// `needs`, and reset clears the field.
template <typename T>
KeyRule Optional(std::string key, std::optional<T> AppSettings::* field, std::string needs,
                 std::function<std::optional<T>(std::string_view)> parse) {
    return {std::move(key),
            [field, needs = std::move(needs), parse = std::move(parse)](std::string_view value, AppSettings& s)
                -> std::optional<std::string> {
                s.*field = parse(value);
                if (!(s.*field)) return needs;
                return std::nullopt;
            },
            [field](AppSettings& s) { (s.*field).reset(); }};
}

std::optional<std::string> AsText(std::string_view value) { return std::string(value); }

std::vector<KeyRule> MakeRules() {
    std::vector<KeyRule> rules;
    rules.push_back({"IMAGE_PATH",
                     [](std::string_view value, AppSettings& s) -> std::optional<std::string> {
                         std::string path(value);
                         // Example: "pics" becomes "pics/", while "C:\pics\" is kept as written.
                         if (!EndsWithSeparator(path)) path += '/';
                         s.imagePath = std::move(path);
                         return std::nullopt;
                     },
                     [](AppSettings& s) { s.imagePath.reset(); }});
    // Any value but YES hides the button, an empty one too.
    rules.push_back({"SCREENSHOT",
                     [](std::string_view value, AppSettings& s) -> std::optional<std::string> {
                         // Only "YES", in any case, gives true. Any other value stores false
                         // rather than leaving the default, and reset stores false as well.
                         s.screenshotVisible = EqualsIgnoringCase(value, "YES");
                         return std::nullopt;
                     },
                     [](AppSettings& s) { s.screenshotVisible = false; }});
    rules.push_back(Optional<std::string>("LOG_PATH", &AppSettings::logPath, "", AsText));
    rules.push_back(Optional<double>("STATION_LAT", &AppSettings::stationLatDeg, "decimal degrees from -90 to 90",
                                     [](std::string_view v) { return DecimalIn(v, -90.0, 90.0); }));
    rules.push_back(Optional<double>("STATION_LON", &AppSettings::stationLonDeg,
                                     "decimal degrees from -180 to 180",
                                     [](std::string_view v) { return DecimalIn(v, -180.0, 180.0); }));
    rules.push_back(Optional<double>("STATION_HEIGHT_M", &AppSettings::stationHeightM,
                                     "decimal metres from -500 to 9000",
                                     [](std::string_view v) { return DecimalIn(v, -500.0, 9000.0); }));
    rules.push_back(Optional<std::string>(
        "CALLSIGN", &AppSettings::callsign, "letters, digits, \"/\" and \"-\", at most 20",
        [](std::string_view v) { return IsCallsign(v) ? std::optional<std::string>(v) : std::nullopt; }));
    rules.push_back({"STALE_MINUTES",
                     [](std::string_view value, AppSettings& s) -> std::optional<std::string> {
                         const auto minutes = WholeIn(value, 1, kMaxStaleMinutes);
                         // A refused count puts back the default of 20: "abc" gives 20 and the
                         // needs text "whole minutes from 1 to 1440".
                         s.staleMinutes = minutes ? static_cast<int>(*minutes) : kDefaultStaleMinutes;
                         if (!minutes) return "whole minutes from 1 to " + std::to_string(kMaxStaleMinutes);
                         return std::nullopt;
                     },
                     [](AppSettings& s) { s.staleMinutes = kDefaultStaleMinutes; }});
    rules.push_back(Optional<std::string>("TLE_PATH", &AppSettings::tlePath, "", AsText));
    // The keys of each spacecraft, named after it.
    for (std::size_t k = 0; k < kSpacecraftTable.size(); ++k) {
        const std::string suffix(kSpacecraftTable[k].keyName);
        rules.push_back({"LIMITS_" + suffix,
                         [k](std::string_view value, AppSettings& s) -> std::optional<std::string> {
                             s.spacecraft[k].limitsPath = std::string(value);
                             return std::nullopt;
                         },
                         [k](AppSettings& s) { s.spacecraft[k].limitsPath.reset(); }});
        rules.push_back({"NORAD_ID_" + suffix,
                         [k](std::string_view value, AppSettings& s) -> std::optional<std::string> {
                             s.spacecraft[k].noradId = WholeIn(value, 1, kMaxNoradId);
                             if (!s.spacecraft[k].noradId) return std::string("a catalogue number from 1 to 999999999");
                             return std::nullopt;
                         },
                         [k](AppSettings& s) { s.spacecraft[k].noradId.reset(); }});
        rules.push_back({"BEACON_HZ_" + suffix,
                         [k](std::string_view value, AppSettings& s) -> std::optional<std::string> {
                             s.spacecraft[k].beaconHz = DecimalIn(value, 1.0, 3e11);
                             if (!s.spacecraft[k].beaconHz) return std::string("a frequency in Hz from 1 to 300000000000");
                             return std::nullopt;
                         },
                         [k](AppSettings& s) { s.spacecraft[k].beaconHz.reset(); }});
    }
    return rules;
}

const std::vector<KeyRule>& Rules() {
    // A function-local static is initialized once, on the first call, even when several threads
    // make that call together.
    static const std::vector<KeyRule> rules = MakeRules();  // built once, never changed
    return rules;
}

void ApplySetting(int lineNumber, std::string_view key, std::string_view value, AppSettings& settings) {
    for (const KeyRule& rule : Rules()) {
        if (!EqualsIgnoringCase(key, rule.key)) continue;
        // A later line of the key replaces an earlier problem with it.
        std::erase_if(settings.problems, [&](const SettingProblem& p) { return p.key == rule.key; });
        if (value.empty()) {
            // An empty value undoes an earlier line of the same key, because reset restores the
            // default.
            rule.reset(settings);
            return;
        }
        if (auto needs = rule.apply(value, settings)) {
            rule.reset(settings);
            settings.problems.push_back({lineNumber, rule.key, std::string(value), std::move(*needs)});
        }
        // The first matching rule ends the search. A key that matches no rule changes nothing.
        return;
    }
}

void ApplyLine(int lineNumber, std::string_view line, AppSettings& settings) {
    // "#" counts only as the very first character. An indented "#" line that holds "=" is read as
    // a setting, and a "#" inside a value is kept.
    if (line.empty() || line.front() == '#') return;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return;
    // Later "=" signs stay in the value: "LOG_PATH = /a=b " gives the key "LOG_PATH" and the value
    // "/a=b".
    ApplySetting(lineNumber, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), settings);
}

}  // namespace

const SpacecraftSettings& AppSettings::For(std::uint8_t spacecraftId) const {
    for (std::size_t k = 0; k < kSpacecraftTable.size(); ++k) {
        if (kSpacecraftTable[k].id == spacecraftId) return spacecraft[k];
    }
    // Any id not in kSpacecraftTable gets the settings of the first entry.
    return spacecraft[0];
}

AppSettings ParseConfIni(std::string_view text) {
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    AppSettings settings;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // A last line without LF still counts. A final LF adds no empty line, because the loop
        // stops when no text is left.
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Comment and blank lines are counted too, so the numbers match the file's own lines.
        ApplyLine(++lineNumber, line, settings);
    }
    return settings;
}

std::vector<std::string> ConfIniKeys() {
    std::vector<std::string> keys;
    for (const KeyRule& rule : Rules()) keys.push_back(rule.key);
    return keys;
}

std::string ProblemText(const SettingProblem& problem, std::string_view file) {
    std::string text(file.empty() ? std::string_view("conf.ini") : file);
    if (problem.line > 0) text += " line " + std::to_string(problem.line);
    text += ": ";
    if (problem.key.empty()) return text + problem.needs;
    return text + problem.key + "=" + problem.value + " is ignored: it needs " + problem.needs;
}

}  // namespace palux
