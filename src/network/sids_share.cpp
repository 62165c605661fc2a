/*
 * Links conf.ini settings and received frames to submission. It reads the station and each
 * spacecraft's NORAD id, naming the first missing key, and turns a received beacon into a
 * SidsFrame for the right spacecraft. A beacon is recognised by a mark and a spacecraft id at
 * fixed buffer indices.
 */
#include "network/sids_share.h"

namespace palux {
namespace {

// Where a beacon carries its marks (buffer indices, the command byte at 1).
constexpr std::size_t kBeaconMarkIndex = 31;
constexpr std::uint8_t kBeaconMark = 40;  // '('
constexpr std::size_t kSpacecraftIdIndex = 32;

}  // namespace

std::variant<SidsSetup, QString> SidsSetupFrom(const AppSettings& conf) {
    // An empty callsign counts as missing.
    if (!conf.callsign || conf.callsign->empty()) return QStringLiteral("CALLSIGN");
    if (!conf.stationLatDeg) return QStringLiteral("STATION_LAT");
    if (!conf.stationLonDeg) return QStringLiteral("STATION_LON");
    SidsSetup setup;
    setup.station = {QString::fromStdString(*conf.callsign), *conf.stationLatDeg, *conf.stationLonDeg};
    // Ids are taken in kSpacecraftTable order, so setup.norad[k] matches table entry k, which
    // SidsFrameOf relies on.
    for (std::size_t k = 0; k < kSpacecraftTable.size(); ++k) {
        if (!conf.spacecraft[k].noradId) {
            return QStringLiteral("NORAD_ID_") + QString::fromLatin1(kSpacecraftTable[k].keyName.data(),
                                                                     static_cast<qsizetype>(kSpacecraftTable[k].keyName.size()));
        }
        setup.norad[k] = *conf.spacecraft[k].noradId;
    }
    return setup;
}

QStringList SidsKeys() {
    // Written out by hand, not built from kSpacecraftTable.
    return {QStringLiteral("CALLSIGN"), QStringLiteral("STATION_LAT"), QStringLiteral("STATION_LON"),
            QStringLiteral("NORAD_ID_PALUX1"), QStringLiteral("NORAD_ID_PALUX2")};
}

std::optional<SidsFrame> SidsFrameOf(std::span<const std::uint8_t> frame, std::int64_t receivedMs,
                                     const SidsSetup& setup) {
    // frame[i - 1] is buffer index i.
    if (frame.size() < kSpacecraftIdIndex || frame[kBeaconMarkIndex - 1] != kBeaconMark) return std::nullopt;
    // The size check ensures frame[31], the id at buffer index 32, exists; a frame of exactly 32
    // bytes passes.
    for (std::size_t k = 0; k < kSpacecraftTable.size(); ++k) {
        if (frame[kSpacecraftIdIndex - 1] != kSpacecraftTable[k].id) continue;
        // frame[0], the command byte, is cut off, so the submitted bytes start with the AX.25
        // frame.
        return SidsFrame{setup.norad[k], receivedMs,
                         QByteArray(reinterpret_cast<const char*>(frame.data()) + 1, static_cast<qsizetype>(frame.size()) - 1)};
    }
    // A beacon whose id is not in the table is not shared.
    return std::nullopt;
}

QString SidsCountsText(const SidsCounts& counts) {
    return QStringLiteral("shared with SatNOGS: %1 submitted, %2 unsent").arg(counts.submitted).arg(counts.Unsent());
}

}  // namespace palux
