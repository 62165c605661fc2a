/*
 * Turns link settings into text and back. Describe renders a TCP link as HOST:PORT, bracketing a
 * host that contains a colon, or a serial link as DEVICE@BAUD. The two parsers read those forms
 * and return nothing, with `error` set, when the text does not fit.
 */
#include "live/link_settings.h"

namespace palux {

QString LinkSettings::Describe() const {
    if (kind == Kind::Serial) return device + QLatin1Char('@') + QString::number(baud);
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return h + QLatin1Char(':') + QString::number(port);
}

std::optional<LinkSettings> ParseTcpLink(const QString& text, QString& error) {
    // The last colon splits host from port, so "[::1]:8001" gives host "[::1]" and port 8001, and
    // the brackets are stripped next.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    QString host = colon < 0 ? QString() : text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = colon < 0 ? 0 : text.mid(colon + 1).toUInt(&ok);
    if (host.isEmpty() || !ok || port == 0 || port > 65535) {
        error = QStringLiteral("a TCP link is HOST:PORT (port 1 to 65535), not \"%1\"").arg(text);
        return std::nullopt;
    }
    LinkSettings link;
    link.kind = LinkSettings::Kind::Tcp;
    link.host = host;
    link.port = static_cast<quint16>(port);
    return link;
}

std::optional<LinkSettings> ParseSerialLink(const QString& text, QString& error) {
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    LinkSettings link;
    link.kind = LinkSettings::Kind::Serial;
    link.device = at < 0 ? text : text.left(at);
    bool ok = true;
    // Without an @ the baud keeps its default of 9600; "COM3@x" fails because toInt leaves ok
    // false.
    if (at >= 0) link.baud = text.mid(at + 1).toInt(&ok);
    if (link.device.isEmpty() || !ok || link.baud <= 0) {
        error = QStringLiteral("a serial link is DEVICE or DEVICE@BAUD, not \"%1\"").arg(text);
        return std::nullopt;
    }
    return link;
}

}  // namespace palux
