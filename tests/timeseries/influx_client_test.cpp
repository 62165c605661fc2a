// The database client against servers that refuse: an HTTP server of the
// test's own that echoes the credentials it was sent in its error answer
// (as some servers and proxies do), and a TLS server (openssl s_server) with
// a self-signed certificate that the system's certificate store does not
// trust.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>

#include "timeseries/influx_client.h"
#include "tls_server.h"

namespace palux {
namespace {

// Distinctive secrets: the tests look for the pieces 7quartz and ZEBRA to show that no message
// carries them.
constexpr const char* kPassword = "Pw-7quartz-Walrus-91";
constexpr const char* kToken = "Tk-ZEBRA-c4f3-ONLY-SECRET==";

// One retry after 10 ms keeps the refused sends quick, and a 10 s timeout leaves room for the
// local server to answer.
RetryPolicy OneQuickRetry() {
    RetryPolicy policy;
    policy.retries = 1;
    policy.backoffMs = 10;
    policy.timeoutMs = 10000;
    return policy;
}

// Answers every request with 401 and a body that repeats the request's
// Authorization header, and for Basic its decoded user and password.
class EchoingServer {
public:
    // Port 0 lets the system choose a free port, read back through Port(); each new connection is
    // answered once its request is complete and is deleted after it disconnects.
    EchoingServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { Answer(*socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }

private:
    // Appends what arrived to the socket's buffer and returns until the head's blank line and
    // Content-Length bytes of body are in: with the blank line at index 100 and a length of 8, it
    // needs 112 bytes. Then it answers 401, closes and drops the buffer, so a later socket at the
    // same address starts empty.
    static void Answer(QTcpSocket& socket) {
        QByteArray& request = requests_[&socket];
        request += socket.readAll();
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        QByteArray authorization;
        qsizetype length = 0;
        for (const QByteArray& line : request.left(headEnd).split('\n')) {
            const QByteArray l = line.trimmed();
            // 14 and 15 are the lengths of authorization: and content-length:, so mid keeps what
            // follows the colon.
            if (l.toLower().startsWith("authorization:")) authorization = l.mid(14).trimmed();
            if (l.toLower().startsWith("content-length:")) length = l.mid(15).trimmed().toLongLong();
        }
        if (request.size() < headEnd + 4 + length) return;
        QByteArray echo = "authorization failed for " + authorization;
        if (authorization.startsWith("Basic ")) echo += " (" + QByteArray::fromBase64(authorization.mid(6)) + ")";
        const QByteArray body = "{\"error\":\"" + echo + "\"}";
        socket.write("HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket.disconnectFromHost();
        requests_.erase(&socket);
    }

    // Kept static because Answer is static and is reached from a lambda that holds only the
    // socket.
    static inline std::map<QTcpSocket*, QByteArray> requests_;
    QTcpServer server_;
};

TEST(InfluxClient, ASecretThatTheServerEchoesIsHiddenInTheFailure) {
    EchoingServer server;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    struct Case {
        const char* name;
        InfluxFeed feed;
        InfluxCredentials credentials;
        const char* sent;  // the part of the echo that must remain
    };
    // In each echo, the header value and the decoded password must come back as ***, while the
    // user name stays.
    const Case cases[] = {
        {"1.x, user and password", {InfluxApi::V1, base + "/palux", "", "", ""}, {"station", kPassword, ""},
         "authorization failed for Basic *** (station:***)"},
        {"2.x, token", {InfluxApi::V2, base, "ops", "palux", ""}, {"", "", kToken}, "authorization failed for Token ***"},
    };
    for (const Case& c : cases) {
        std::string error;
        std::vector<std::string> warnings;
        auto target = MakeInfluxTarget(c.feed, c.credentials, error, warnings);
        ASSERT_TRUE(target) << error;
        InfluxClient client(std::move(*target), OneQuickRetry());
        const auto failure = client.Send("m v=1 1\n");
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(*failure, std::string("HTTP 401: ") + c.sent + " (the credentials sent were refused)") << c.name;
        // Each send must leave out both secrets, whichever one the case used.
        EXPECT_EQ(failure->find("7quartz"), std::string::npos) << *failure;
        EXPECT_EQ(failure->find("ZEBRA"), std::string::npos) << *failure;
    }
    // Without credentials the refusal says what to set.
    std::string error;
    // With no credentials the header echoed is empty, hence the two spaces after for in the
    // expected text.
    InfluxClient bare(*ParseInfluxAddress(base + "/palux", error), OneQuickRetry());
    const auto failure = bare.Send("m v=1 1\n");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("HTTP 401: authorization failed for  (no credentials were sent: set INFLUX_USERNAME and "
                            "INFLUX_PASSWORD, or INFLUX_TOKEN, or use --influx-credentials FILE)"),
              std::string::npos)
        << *failure;
}

TEST(InfluxClient, ACertificateThatIsNotTrustedIsRefusedAsSuchAndNotTriedAgain) {
    test::SelfSignedTlsServer tls;
    // The server's own output is shown when it does not come up.
    ASSERT_TRUE(tls.WaitUntilUp()) << "openssl s_server: " << tls.Output().toStdString();
    const quint16 port = tls.Port();
    std::string error;
    std::vector<std::string> warnings;
    auto target = MakeInfluxTarget({InfluxApi::V2, "https://127.0.0.1:" + std::to_string(port), "ops", "palux", ""},
                                   {"", "", kToken}, error, warnings);
    ASSERT_TRUE(target) << error;
    // Four retries 2 s apart would take at least 2 s, so finishing under 2000 ms shows that the
    // refused certificate was not tried again.
    RetryPolicy slow = OneQuickRetry();
    slow.retries = 4;
    slow.backoffMs = 2000;  // a retry would show in the time taken
    InfluxClient client(std::move(*target), slow);
    QElapsedTimer clock;
    clock.start();
    const auto failure = client.Send("m v=1 1\n");
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->starts_with("the server's TLS certificate is refused: ")) << *failure;
    EXPECT_NE(failure->find("self-signed"), std::string::npos) << *failure;
    EXPECT_EQ(failure->find("attempts"), std::string::npos) << *failure;
    EXPECT_LT(clock.elapsed(), 2000);
}

}  // namespace
}  // namespace palux
