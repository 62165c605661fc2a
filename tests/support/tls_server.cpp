#include "tls_server.h"

#include "free_port.h"

#include <QTcpSocket>
#include <QThread>

namespace palux::test {

SelfSignedTlsServer::SelfSignedTlsServer() {
    const QString key = dir_.filePath("key.pem");
    const QString cert = dir_.filePath("cert.pem");
    QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out",
                                  cert});
    port_ = FreePort();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start("openssl", {"s_server", "-quiet", "-accept", QString("127.0.0.1:%1").arg(port_), "-cert", cert,
                               "-key", key, "-www"});
}

SelfSignedTlsServer::~SelfSignedTlsServer() {
    process_.kill();
    process_.waitForFinished(5000);
}

bool SelfSignedTlsServer::WaitUntilUp() {
    for (int k = 0; k < 100; ++k) {
        // From the second try on, a server process that has ended gives false at once instead of
        // probing a port that nothing will open.
        if (process_.state() == QProcess::NotRunning && k > 0) return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        if (probe.waitForConnected(200)) return true;
        QThread::msleep(50);
    }
    return false;
}

}  // namespace palux::test
