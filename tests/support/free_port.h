#pragma once

#include <QTcpServer>

namespace palux::test {

// A TCP port on 127.0.0.1 that is free now.
inline quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

}  // namespace palux::test
