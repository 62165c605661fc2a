/*
 * Builds the status line from a read's summed counts. It is empty when no frame was found and an
 * error was recorded, and a "no KISS frames" sentence when no frame was found without one.
 * Otherwise it gives the decoded beacon count, with notes on cut-short frames and on beacons of
 * the other spacecraft.
 */
#include "session/read_found.h"

#include "decoding/spacecraft.h"

namespace palux {
namespace {

QString NameOf(std::uint8_t id) {
    const std::string_view name = SpacecraftName(id);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString Beacons(long count, std::uint8_t id) {
    // The singular is used only for exactly 1, so 0 reads "0 beacons".
    return QStringLiteral("%1 %2 of %3").arg(count).arg(count == 1 ? "beacon" : "beacons", NameOf(id));
}

}  // namespace

QString ReadFoundText(const KissReadSummary& totals, int files, std::uint8_t spacecraftId) {
    if (totals.frames == 0 && totals.error) return QString();  // its message says it all
    if (totals.frames == 0) {
        return files == 1 ? QStringLiteral("The file holds no KISS frames")
                          : QStringLiteral("The %1 files hold no KISS frames").arg(files);
    }
    QString text = Beacons(totals.beaconsDecoded, spacecraftId);
    if (totals.cutShort > 0) {
        text += QStringLiteral(" (%1 cut short: fields past the end left empty)").arg(totals.cutShort);
    }
    if (totals.otherSpacecraft > 0) {
        // Any selected id other than J is answered with J's name.
        const std::uint8_t other = spacecraftId == kSpacecraftJ ? kSpacecraftK : kSpacecraftJ;
        text += QStringLiteral("; ") + Beacons(totals.otherSpacecraft, other) +
                QStringLiteral(" (switch the spacecraft to see them)");
    }
    return text;
}

}  // namespace palux
