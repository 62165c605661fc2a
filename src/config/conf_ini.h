#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/spacecraft.h"

namespace palux {

inline constexpr int kDefaultStaleMinutes = 20;

// A setting line whose value the program cannot use. The setting is left as
// if the line were not there (an earlier line of the same key is undone too,
// as the last line of a key wins).
struct SettingProblem {
    int line = 0;         // from 1; 0: the file as a whole
    std::string key;      // in upper case, as the manual names it
    std::string value;    // as written
    std::string needs;    // what the key takes, e.g. "whole minutes from 1 to 1440"
};

// The settings of one spacecraft (keys ending in PALUX1 or PALUX2).
struct SpacecraftSettings {
    std::optional<std::string> limitsPath;  // LIMITS_PALUXn: its limits file
    std::optional<std::uint32_t> noradId;   // NORAD_ID_PALUXn: its catalogue number
    std::optional<double> beaconHz;         // BEACON_HZ_PALUXn: its beacon's frequency
};

// What conf.ini sets; an empty optional leaves the program's default.
struct AppSettings {
    std::string file;  // the conf.ini read (path bytes); empty when there was none

    std::optional<std::string> imagePath;   // picture folder, ends in "/" or "\"
    std::optional<bool> screenshotVisible;  // the "S" button
    std::optional<std::string> logPath;     // LOG_PATH: folder of the reception logs
    // The ground station, decimal degrees ("48.15", "-11.5"): latitude
    // -90..90, longitude -180..180, height above the ellipsoid in metres.
    std::optional<double> stationLatDeg;
    std::optional<double> stationLonDeg;
    std::optional<double> stationHeightM;
    std::optional<std::string> callsign;  // the station's callsign
    std::optional<std::string> tlePath;   // TLE_PATH: the orbit elements file
    // STALE_MINUTES: minutes without a beacon after which a link's data is stale.
    int staleMinutes = kDefaultStaleMinutes;
    // In the order of kSpacecraftTable.
    std::array<SpacecraftSettings, kSpacecraftTable.size()> spacecraft;

    std::vector<SettingProblem> problems;  // in the order of their lines

    // The settings of the spacecraft with this id byte; those of PALUX-1 for
    // any other byte.
    const SpacecraftSettings& For(std::uint8_t spacecraftId) const;
};

// Reads the text of conf.ini. Lines end at LF or CR LF; an empty line or
// one starting with "#" is a comment; a setting is key=value split at the
// first "=", both sides trimmed of blanks and tabs, keys without regard to
// case, values as written. Lines without "=" and unknown keys are skipped;
// when a key repeats, the last line wins. An empty value leaves the default.
// A value that a key cannot take is a problem, and leaves the default.
AppSettings ParseConfIni(std::string_view text);

// The keys that ParseConfIni knows, in the manual's order.
std::vector<std::string> ConfIniKeys();

// "conf.ini line 3: STALE_MINUTES=abc is ignored: it needs whole minutes
// from 1 to 1440", with `file` in place of "conf.ini" when given.
std::string ProblemText(const SettingProblem& problem, std::string_view file = {});

}  // namespace palux
