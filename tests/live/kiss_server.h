#pragma once

#include <deque>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "free_port.h"

namespace palux::test {

// A real TCP server on 127.0.0.1 that plays a script to each client that
// connects: the pieces one by one, each written on its own turn of the
// event loop so that they arrive separately, then it closes the connection
// (or keeps it open).
class ScriptedKissServer : public QObject {
    Q_OBJECT
public:
    struct Session {
        std::vector<QByteArray> pieces;
        bool closeAtEnd = true;
        int pauseMs = 0;  // between pieces
    };

    // Listens on `port` (0: any free port).
    explicit ScriptedKissServer(quint16 port = 0);
    bool Listening() const { return server_.isListening(); }
    quint16 Port() const { return port_; }
    // Stops listening (the port stays ours to listen on again).
    void StopListening() { server_.close(); }
    bool Listen() { return server_.listen(QHostAddress::LocalHost, port_); }

    // The sessions for the next clients, in order of their connecting.
    void Add(Session session) { sessions_.push_back(std::move(session)); }
    int Connections() const { return connections_; }
    // Sessions played to their end.
    int Finished() const { return finished_; }

private:
    void OnConnection();
    void Play(QPointer<QTcpSocket> socket, std::shared_ptr<const Session> session, std::size_t next);

    QTcpServer server_;
    quint16 port_ = 0;
    std::deque<Session> sessions_;
    int connections_ = 0;
    int finished_ = 0;
};

}  // namespace palux::test
