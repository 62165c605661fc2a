#pragma once

#include <optional>
#include <string>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QUrl>

namespace palux {

// Where points go: the /write address of an InfluxDB 1.x server (which
// InfluxDB 2 and 3, VictoriaMetrics and QuestDB also accept).
struct InfluxTarget {
    QUrl writeUrl;       // http://host:8086/write?db=DB&precision=ns, without user and password
    QByteArray authorization;  // "Basic ..." when the address held a user, else empty
    std::string shown;   // the address as given, without the password, for messages
};

// "http://host:8086/DB" (DB "palux" when left out; a path in front of DB is
// kept, for servers behind a proxy), or what is wrong with the text.
std::optional<InfluxTarget> ParseInfluxAddress(const std::string& text, std::string& error);

// Points per request to the database.
inline constexpr int kInfluxBatchPoints = 5000;

// The environment variable that sets the wait before the first retry of a
// failed request to the database, in milliseconds (default 1000).
inline constexpr const char* kInfluxBackoffVariable = "PALUX_INFLUX_BACKOFF_MS";

// How often and how patiently a failed batch is sent again.
struct RetryPolicy {
    int retries = 4;              // further attempts after the first
    int backoffMs = 1000;         // wait before the first retry, doubled for each further one
    int timeoutMs = 60000;        // one attempt gives up after this
};

// The default policy with the backoff from kInfluxBackoffVariable when it
// holds a number of milliseconds from 0 to 600000.
RetryPolicy InfluxRetryPolicy();

// Sends batches of line-protocol points to one server, one at a time, and
// waits for each answer (it runs its own event loop while it waits, so that
// a command-line program needs none). Needs a QCoreApplication.
class InfluxClient {
public:
    InfluxClient(InfluxTarget target, RetryPolicy policy);

    // Sends the points; a network failure, a timeout or an answer that may
    // change by waiting (HTTP 5xx, 408, 429) is tried again after the backoff.
    // Returns nothing on success, else the last failure with the server's
    // message ("HTTP 404: database not found: \"x\"", "Connection refused").
    std::optional<std::string> Send(const QByteArray& points);

    const InfluxTarget& Target() const { return target_; }

    // One attempt without waiting, for programs whose event loop runs: the
    // reply's finished signal tells when the answer is in; Judge reads it.
    // The caller owns the reply.
    QNetworkReply* Post(const QByteArray& points);

    struct Attempt {
        bool ok = false;
        bool worthRetrying = false;
        std::string failure;
    };
    static Attempt Judge(QNetworkReply& reply);

private:
    Attempt SendOnce(const QByteArray& points);

    InfluxTarget target_;
    RetryPolicy policy_;
    QNetworkAccessManager manager_;
};

}  // namespace palux
