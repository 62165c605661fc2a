#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace palux::test {

// The peer of a live link: a TCP server on 127.0.0.1 whose one client gets
// exactly the bytes the test writes, when it writes them.
class TcpPeer {
public:
    TcpPeer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { socket_ = server_.nextPendingConnection(); });
    }
    quint16 Port() const { return server_.serverPort(); }
    bool WaitForClient() { return QTest::qWaitFor([this] { return !socket_.isNull(); }, 10000); }
    void Write(const QByteArray& bytes) {
        socket_->write(bytes);
        socket_->flush();
    }

private:
    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
};

}  // namespace palux::test
