/*
 * Keeps the last chosen link in an ini file through QSettings under a link group. SaveLastLink
 * writes every field whatever the kind, and LoadLastLink reads them back, using LinkSettings
 * defaults for missing keys.
 */
#include "live/last_link.h"

#include <QSettings>
#include <QStandardPaths>

namespace palux {

LinkSettings LoadLastLink(const QString& iniPath) {
    const QSettings ini(iniPath, QSettings::IniFormat);
    LinkSettings link;
    // Only the exact text serial selects a serial link, and a missing or different value means
    // TCP.
    const bool serial = ini.value(QStringLiteral("link/kind")).toString() == QLatin1String("serial");
    link.kind = serial ? LinkSettings::Kind::Serial : LinkSettings::Kind::Tcp;
    link.host = ini.value(QStringLiteral("link/host"), link.host).toString();
    link.port = static_cast<quint16>(ini.value(QStringLiteral("link/port"), link.port).toUInt());
    link.device = ini.value(QStringLiteral("link/device"), link.device).toString();
    link.baud = ini.value(QStringLiteral("link/baud"), link.baud).toInt();
    link.shareWithSatnogs = ini.value(QStringLiteral("link/share_with_satnogs"), false).toBool();
    // A port of 0 or a baud rate of 0 or less is replaced by the default; this covers values that
    // are stored as such and values that cannot be read as numbers and so come out as 0.
    if (link.port == 0) link.port = LinkSettings{}.port;
    if (link.baud <= 0) link.baud = LinkSettings{}.baud;
    return link;
}

void SaveLastLink(const QString& iniPath, const LinkSettings& link) {
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.setValue(QStringLiteral("link/kind"),
                 link.kind == LinkSettings::Kind::Serial ? QStringLiteral("serial") : QStringLiteral("tcp"));
    ini.setValue(QStringLiteral("link/host"), link.host);
    ini.setValue(QStringLiteral("link/port"), link.port);
    ini.setValue(QStringLiteral("link/device"), link.device);
    ini.setValue(QStringLiteral("link/baud"), link.baud);
    ini.setValue(QStringLiteral("link/share_with_satnogs"), link.shareWithSatnogs);
}

QString DefaultLinkIniPath() {
    // The folder depends on the platform and on the application name that Qt has been given.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/link.ini");
}

}  // namespace palux
