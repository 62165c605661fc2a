/*
 * Plays queued scripts to clients of a local TCP server. Each accepted connection takes the next
 * session in queue order; when none is queued, the connection stays open and silent. Play writes
 * one piece and schedules the next piece with a single-shot timer, so the session object is shared
 * among those timers until the end, where the connection is counted as finished and optionally
 * closed.
 */
#include "kiss_server.h"

#include <QTimer>

namespace palux::test {

ScriptedKissServer::ScriptedKissServer(quint16 port) {
    server_.listen(QHostAddress::LocalHost, port);
    // Reads the port actually bound, so a request for 0 yields a real port that Listen() can bind
    // to again.
    port_ = server_.serverPort();
    connect(&server_, &QTcpServer::newConnection, this, &ScriptedKissServer::OnConnection);
}

void ScriptedKissServer::OnConnection() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        // The socket deletes itself on disconnect, which nulls the QPointer so any pending Play
        // step stops.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (sessions_.empty()) continue;  // stays open, silent
        auto session = std::make_shared<const Session>(std::move(sessions_.front()));
        sessions_.pop_front();
        Play(socket, std::move(session), 0);
    }
}

void ScriptedKissServer::Play(QPointer<QTcpSocket> socket, std::shared_ptr<const Session> session, std::size_t next) {
    if (!socket) return;
    if (next == session->pieces.size()) {
        ++finished_;
        if (session->closeAtEnd) socket->disconnectFromHost();
        return;
    }
    socket->write(session->pieces[next]);
    socket->flush();
    // The lambda copies the shared_ptr, keeping the session alive until the last step runs.
    QTimer::singleShot(session->pauseMs, this, [this, socket, session, next] { Play(socket, session, next + 1); });
}

}  // namespace palux::test
