#pragma once

#include <array>
#include <cstddef>

#include <QTcpServer>

namespace palux::test {

// `kCount` different TCP ports on 127.0.0.1 that are free now: the probes
// are held open together, so that no two of them can be the same port.
template <std::size_t kCount>
std::array<quint16, kCount> FreePorts() {
    std::array<QTcpServer, kCount> probes;
    std::array<quint16, kCount> ports{};
    for (std::size_t k = 0; k < kCount; ++k) {
        probes[k].listen(QHostAddress::LocalHost, 0);
        ports[k] = probes[k].serverPort();
    }
    return ports;
}

// A TCP port on 127.0.0.1 that is free now.
inline quint16 FreePort() { return FreePorts<1>()[0]; }

}  // namespace palux::test
