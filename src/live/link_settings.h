#pragma once

#include <optional>

#include <QString>

namespace palux {

// Where a KISS link comes from: a TCP server (Dire Wolf on 8001,
// gr-satellites and soundmodems on 8100) or a serial port (a hardware TNC).
struct LinkSettings {
    enum class Kind { Tcp, Serial };
    Kind kind = Kind::Tcp;
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 8001;
    QString device;   // serial device, e.g. /dev/ttyUSB0
    qint32 baud = 9600;
    // Submit the beacons received to the SatNOGS database while connected
    // (the Connect dialog's check box).
    bool shareWithSatnogs = false;

    // "127.0.0.1:8001" or "/dev/ttyUSB0@9600".
    QString Describe() const;
};

// "HOST:PORT" (an IPv6 host in brackets); nothing with `error` set when
// the text is not such an address.
std::optional<LinkSettings> ParseTcpLink(const QString& text, QString& error);

// "DEVICE" or "DEVICE@BAUD" (9600 when not given).
std::optional<LinkSettings> ParseSerialLink(const QString& text, QString& error);

}  // namespace palux
