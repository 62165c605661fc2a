#pragma once

#include <QProcess>
#include <QTemporaryDir>

namespace palux::test {

// A TLS server (openssl s_server) on a free port of 127.0.0.1 with a
// certificate made for it and signed by itself, so that no certificate
// store trusts it. Started on construction, stopped when it goes.
class SelfSignedTlsServer {
public:
    SelfSignedTlsServer();
    ~SelfSignedTlsServer();

    // Whether it accepts connections (false after 5 s).
    bool WaitUntilUp();
    QString Output() { return QString::fromUtf8(process_.readAll()); }
    quint16 Port() const { return port_; }

private:
    QTemporaryDir dir_;
    quint16 port_ = 0;
    QProcess process_;
};

}  // namespace palux::test
