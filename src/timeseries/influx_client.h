#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QUrl>

#include "timeseries/influx_credentials.h"

namespace palux {

// Which write API a server is fed through.
enum class InfluxApi {
    V1,  // /write?db=DB (InfluxDB 1.x; InfluxDB 2 and 3, VictoriaMetrics and QuestDB accept it too)
    V2,  // /api/v2/write?org=ORG&bucket=BUCKET (InfluxDB 2 and 3, VictoriaMetrics)
};

// A feed as the user asked for it.
struct InfluxFeed {
    InfluxApi api = InfluxApi::V1;
    std::string url;              // V1: http[s]://HOST[:PORT][/DB]; V2: http[s]://HOST[:PORT]
    std::string org;              // V2 only
    std::string bucket;           // V2 only
    std::string credentialsFile;  // empty: none
};

// Where points go.
struct InfluxTarget {
    QUrl writeUrl;             // with its query, without user and password
    QByteArray authorization;  // the Authorization header, empty for none
    std::string shown;         // the address as given, without the password, for messages
    std::vector<std::string> secrets;  // texts no message may show: passwords, tokens and their encodings

    // `text` with every secret of 4 characters or more replaced by "***" (a
    // server may echo what it was sent).
    std::string Hidden(std::string text) const;
};

// "http://host:8086/DB" (DB "palux" when left out; a path in front of DB is
// kept, for servers behind a proxy), or what is wrong with the text. A user
// and password in the address become Basic authentication.
std::optional<InfluxTarget> ParseInfluxAddress(const std::string& text, std::string& error);

// What is wrong with the form of a feed (its address, org and bucket; not
// its credentials), or nothing.
std::optional<std::string> CheckInfluxFeed(const InfluxFeed& feed);

// The target of a feed, with its credentials taken from the address (which
// adds a warning: every user of the machine can read a command line), else
// from the credentials file, else from `environment`. With a user name and
// password the request carries Basic authentication, with a token "Token
// TOKEN"; when both are at hand, V1 takes the user and V2 the token.
// Nothing, with `error` set, when the address or the credentials are wrong.
std::optional<InfluxTarget> MakeInfluxTarget(const InfluxFeed& feed, const InfluxCredentials& environment,
                                             std::string& error, std::vector<std::string>& warnings);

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
    // change by waiting (HTTP 5xx, 408, 429) is tried again after the backoff,
    // a refused TLS certificate is not. Returns nothing on success, else the
    // last failure with the server's message ("HTTP 404: database not found:
    // \"x\"", "Connection refused"), the target's secrets hidden.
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
    Attempt Judge(QNetworkReply& reply) const;

private:
    Attempt SendOnce(const QByteArray& points);

    InfluxTarget target_;
    RetryPolicy policy_;
    QNetworkAccessManager manager_;
};

}  // namespace palux
