#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include <QString>

#include "config/conf_ini.h"
#include "decoding/spacecraft.h"
#include "network/sids.h"

namespace palux {

// What sharing frames with SatNOGS needs from conf.ini: the station and the
// NORAD id of each spacecraft (in the order of kSpacecraftTable).
struct SidsSetup {
    SidsStation station;
    std::array<std::uint32_t, kSpacecraftTable.size()> norad{};
};

// The setup from conf.ini's CALLSIGN, STATION_LAT, STATION_LON,
// NORAD_ID_PALUX1 and NORAD_ID_PALUX2; else the first key that is missing.
std::variant<SidsSetup, QString> SidsSetupFrom(const AppSettings& conf);

// The conf.ini keys that sharing takes, for --help.
QStringList SidsKeys();

// The submission of a received data frame (command byte first) when it is a
// beacon of either spacecraft: its bytes after the command byte and its
// spacecraft's NORAD id; nothing for any other frame.
std::optional<SidsFrame> SidsFrameOf(std::span<const std::uint8_t> frame, std::int64_t receivedMs,
                                     const SidsSetup& setup);

// "shared with SatNOGS: 12 frames submitted, 0 unsent".
QString SidsCountsText(const SidsCounts& counts);

}  // namespace palux
