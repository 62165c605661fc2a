#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace palux {

// What conf.ini sets; an empty optional leaves the program's default.
struct ConfSettings {
    std::optional<std::string> imagePath;   // picture folder, ends in "/" or "\"
    std::optional<bool> screenshotVisible;  // the "S" button
    std::optional<std::string> logPath;     // LOG_PATH: folder of the reception logs
    // The ground station on the map, decimal degrees ("48.15", "-11.5"):
    // latitude -90..90, longitude -180..180; anything else sets nothing.
    std::optional<double> stationLatDeg;
    std::optional<double> stationLonDeg;
};

// Reads the text of conf.ini. Lines end at LF or CR LF; an empty line or
// one starting with "#" is a comment; a setting is key=value split at the
// first "=", both sides trimmed of blanks and tabs, keys without regard to
// case, values as written. Lines without "=" and unknown keys are skipped;
// when a key repeats, the last line wins.
ConfSettings ParseConfIni(std::string_view text);

}  // namespace palux
