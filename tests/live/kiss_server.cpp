#include "kiss_server.h"

#include <QTimer>

namespace palux::test {

ScriptedKissServer::ScriptedKissServer(quint16 port) {
    server_.listen(QHostAddress::LocalHost, port);
    port_ = server_.serverPort();
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedKissServer::OnConnection);
}

void ScriptedKissServer::OnConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (sessions_.empty()) continue;  // stays open, silent
        Session s = std::move(sessions_.front());
        sessions_.pop_front();
        Play(socket, std::move(s.pieces), 0, s.closeAtEnd);
    }
}

void ScriptedKissServer::Play(QPointer<QTcpSocket> socket, std::vector<QByteArray> pieces, std::size_t next,
                              bool close) {
    if (!socket) return;
    if (next == pieces.size()) {
        ++finished_;
        if (close) socket->disconnectFromHost();
        return;
    }
    socket->write(pieces[next]);
    socket->flush();
    QTimer::singleShot(0, this, [this, socket, pieces = std::move(pieces), next, close]() mutable {
        Play(socket, std::move(pieces), next + 1, close);
    });
}

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace palux::test
