#include "live/link_device.h"

#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

namespace palux {
namespace {

// What a device keeps unread at most. A faster peer is held back by the
// link's own flow control (TCP's window) instead of filling our memory.
// It is also what is read in one go, without turns, when the link ends.
constexpr qint64 kReadBufferSize = 256 * 1024;

class TcpLinkDevice : public LinkDevice {
public:
    TcpLinkDevice(const LinkSettings& link, int connectTimeoutMs) : link_(link), timeoutMs_(connectTimeoutMs) {
        socket_.setReadBufferSize(kReadBufferSize);
        timeout_.setSingleShot(true);
        QObject::connect(&timeout_, &QTimer::timeout, &socket_, [this] {
            Close();
            End(QStringLiteral("no connection after %1 s").arg(timeoutMs_ / 1000.0));
        });
        QObject::connect(&socket_, &QTcpSocket::connected, &socket_, [this] {
            timeout_.stop();
            // A peer that vanishes without closing is noticed by keepalive.
            socket_.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
            if (opened) opened();
        });
        QObject::connect(&socket_, &QTcpSocket::errorOccurred, &socket_, [this](QAbstractSocket::SocketError error) {
            End(error == QAbstractSocket::RemoteHostClosedError ? QStringLiteral("the peer closed the connection")
                                                                 : socket_.errorString());
        });
        QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_,
                         [this] { End(QStringLiteral("the peer closed the connection")); });
    }

    void Open() override {
        ended_ = false;
        timeout_.start(timeoutMs_);
        socket_.connectToHost(link_.host, link_.port, QIODevice::ReadOnly);
    }
    QIODevice* Device() override { return &socket_; }
    void Close() override {
        ended_ = true;
        timeout_.stop();
        socket_.abort();
    }

private:
    // The socket reports an ending both as an error and as a disconnection:
    // pass it on once.
    void End(const QString& reason) {
        if (ended_) return;
        ended_ = true;
        timeout_.stop();
        if (ended) ended(reason);
    }

    LinkSettings link_;
    int timeoutMs_;
    QTcpSocket socket_;
    QTimer timeout_;
    bool ended_ = false;
};

class SerialLinkDevice : public LinkDevice {
public:
    explicit SerialLinkDevice(const LinkSettings& link) : link_(link) {
        port_.setReadBufferSize(kReadBufferSize);
        QObject::connect(&port_, &QSerialPort::errorOccurred, &port_, [this](QSerialPort::SerialPortError error) {
            if (error == QSerialPort::NoError || !port_.isOpen()) return;
            // A device that disappears reports ResourceError; any other
            // error of an open port ends the connection too.
            if (ended) ended(port_.errorString());  // the connection closes the port
        });
    }

    void Open() override {
        // Reported from the event loop, as a socket does.
        QTimer::singleShot(0, &port_, [this] {
            port_.setPortName(link_.device);
            port_.setBaudRate(link_.baud);
            port_.setDataBits(QSerialPort::Data8);
            port_.setParity(QSerialPort::NoParity);
            port_.setStopBits(QSerialPort::OneStop);
            port_.setFlowControl(QSerialPort::NoFlowControl);
            if (port_.open(QIODevice::ReadOnly)) {
                if (opened) opened();
                return;
            }
            const QString reason = port_.errorString();
            port_.close();
            port_.clearError();
            if (ended) ended(reason);
        });
    }
    QIODevice* Device() override { return &port_; }
    void Close() override {
        const QSignalBlocker block(port_);
        port_.close();
    }

private:
    LinkSettings link_;
    QSerialPort port_;
};

}  // namespace

std::unique_ptr<LinkDevice> MakeLinkDevice(const LinkSettings& link, int connectTimeoutMs) {
    if (link.kind == LinkSettings::Kind::Serial) return std::make_unique<SerialLinkDevice>(link);
    return std::make_unique<TcpLinkDevice>(link, connectTimeoutMs);
}

}  // namespace palux
