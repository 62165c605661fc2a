/*
 * Turns the InfluxDB options into a checked write target and posts line-protocol points to it.
 * WriteAddress derives the write URL for either API version. Credentials come from the address, a
 * credentials file or the environment, and Authorize turns them into the Authorization header,
 * keeping every form of the secret so that Hidden can mask it in messages. InfluxClient::Send
 * posts through Post, waits in SendOnce, judges each reply in Judge and retries with doubling
 * waits while the failure is worth retrying, blocking its thread until done.
 */
#include "timeseries/influx_client.h"

#include <algorithm>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QThread>
#include <QUrlQuery>

namespace palux {
namespace {

constexpr const char* kDefaultDatabase = "palux";
constexpr const char* kTlsErrorsProperty = "paluxTlsErrors";

// The message of an InfluxDB error answer ({"error":"..."}), or the body.
std::string ServerMessage(const QByteArray& body) {
    // A body that is not such JSON is trimmed and cut to its first 500 bytes, so a long body does
    // not flood the message.
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (json.isObject() && json.object().value("error").isString()) {
        return json.object().value("error").toString().toStdString();
    }
    return body.trimmed().left(500).toStdString();
}

}  // namespace

namespace {

constexpr std::size_t kShortestHiddenSecret = 4;

const char* OptionOf(InfluxApi api) { return api == InfluxApi::V1 ? "--influx" : "--influx-v2"; }

// The address given, checked; the write address in `writeUrl`.
std::optional<QUrl> WriteAddress(const InfluxFeed& feed, QUrl& writeUrl, std::string& error) {
    // StrictMode refuses text a URL may not hold; the address must also be http or https and must
    // name a host.
    const QUrl url(QString::fromStdString(feed.url), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
        error = std::string(OptionOf(feed.api)) + " needs an address " +
                (feed.api == InfluxApi::V1 ? "http[s]://HOST[:PORT][/DB]" : "http[s]://HOST[:PORT]");
        // What was given is shown unless it may hold a password.
        if (feed.url.find('@') == std::string::npos) error += ", not " + feed.url;
        return std::nullopt;
    }
    QString path = url.path();
    while (path.endsWith('/')) path.chop(1);
    QUrlQuery query;
    // The write address keeps only the scheme, host and port of what was given; the user info goes
    // into the Authorization header instead, and the path is rebuilt below.
    writeUrl = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (feed.api == InfluxApi::V1) {
        const qsizetype slash = path.lastIndexOf('/');
        const QString database = slash >= 0 && slash + 1 < path.size() ? path.mid(slash + 1) : kDefaultDatabase;
        const QString prefix = slash > 0 ? path.left(slash) : QString();
        writeUrl.setPath(prefix + "/write");
        query.addQueryItem("db", database);
    } else {
        // A path is kept in front, for servers behind a proxy.
        writeUrl.setPath(path + "/api/v2/write");
        query.addQueryItem("org", QString::fromStdString(feed.org));
        query.addQueryItem("bucket", QString::fromStdString(feed.bucket));
    }
    query.addQueryItem("precision", "ns");
    writeUrl.setQuery(query);
    return url;
}

bool HasControl(const std::string& s) {
    // Bytes below 0x20 and DEL are refused because these values are sent in the Authorization
    // header.
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

void AddSecret(InfluxTarget& target, const QByteArray& secret) {
    if (!secret.isEmpty()) target.secrets.push_back(secret.toStdString());
}

// The Authorization header for `c`, its texts kept as the target's secrets.
void Authorize(InfluxTarget& target, const InfluxCredentials& c, InfluxApi api) {
    // A username wins for V1; for V2 a token wins when both are given, and the username and
    // password are used only when there is no token.
    const bool byUser = c.HasUser() && (api == InfluxApi::V1 || !c.HasToken());
    if (byUser) {
        // Basic authentication sends the base64 of "user:password"; the password is kept raw,
        // percent-encoded and inside that base64 text, so a message that echoes any of the three
        // is masked.
        const QByteArray pair = QByteArray::fromStdString(c.username + ":" + c.password).toBase64();
        target.authorization = "Basic " + pair;
        AddSecret(target, QByteArray::fromStdString(c.password));
        AddSecret(target, QUrl::toPercentEncoding(QString::fromStdString(c.password)));
        AddSecret(target, pair);
    } else if (c.HasToken()) {
        target.authorization = "Token " + QByteArray::fromStdString(c.token);
        AddSecret(target, QByteArray::fromStdString(c.token));
    }
}

// The credentials of the environment that a feed of `api` uses, checked.
std::optional<InfluxCredentials> EnvironmentCredentials(const InfluxCredentials& env, InfluxApi api,
                                                        std::string& error) {
    InfluxCredentials c;
    const bool byUser = env.HasUser() && (api == InfluxApi::V1 || !env.HasToken());
    if (byUser) {
        if (env.password.empty()) {
            error = std::string(kInfluxUsernameVariable) + " is set, " + kInfluxPasswordVariable + " is not";
            return std::nullopt;
        }
        // Basic authentication splits the pair at its first colon, so a colon in the username
        // would move its tail into the password.
        if (env.username.find(':') != std::string::npos) {
            error = std::string(kInfluxUsernameVariable) + " holds \":\", which HTTP Basic authentication cannot carry";
            return std::nullopt;
        }
        c.username = env.username;
        c.password = env.password;
    } else if (env.HasToken()) {
        c.token = env.token;
    } else if (!env.password.empty()) {
        error = std::string(kInfluxPasswordVariable) + " is set, " + kInfluxUsernameVariable + " is not";
        return std::nullopt;
    }
    // Only the values kept in c are checked; those the choice above left out stay empty and pass.
    for (const auto& [name, value] : {std::pair{kInfluxUsernameVariable, &c.username},
                                      std::pair{kInfluxPasswordVariable, &c.password},
                                      std::pair{kInfluxTokenVariable, &c.token}}) {
        if (HasControl(*value)) {
            error = std::string(name) + " holds a control character";
            return std::nullopt;
        }
    }
    return c;
}

}  // namespace

std::string InfluxTarget::Hidden(std::string text) const {
    for (const std::string& secret : secrets) {
        // Secrets shorter than four characters are left alone, so that they do not mask ordinary
        // text all through the message.
        if (secret.size() < kShortestHiddenSecret) continue;
        // The search resumes three characters on, just past the "***" written: with the secret
        // "abcd", "xabcdabcd" becomes "x******".
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
            text.replace(at, secret.size(), "***");
        }
    }
    return text;
}

std::optional<InfluxTarget> ParseInfluxAddress(const std::string& text, std::string& error) {
    std::vector<std::string> warnings;
    // A V1 feed with no credentials file and an empty environment, so credentials come only from
    // the address; the warnings are dropped.
    return MakeInfluxTarget(InfluxFeed{InfluxApi::V1, text, {}, {}, {}}, InfluxCredentials{}, error, warnings);
}

std::optional<std::string> CheckInfluxFeed(const InfluxFeed& feed) {
    std::string error;
    QUrl writeUrl;
    if (!WriteAddress(feed, writeUrl, error)) return error;
    if (feed.api == InfluxApi::V2 && (feed.org.empty() || feed.bucket.empty())) {
        return std::string("--influx-v2 needs --influx-org ORG and --influx-bucket BUCKET");
    }
    return std::nullopt;
}

std::optional<InfluxTarget> MakeInfluxTarget(const InfluxFeed& feed, const InfluxCredentials& environment,
                                             std::string& error, std::vector<std::string>& warnings) {
    if (const auto problem = CheckInfluxFeed(feed)) {
        error = *problem;
        return std::nullopt;
    }
    InfluxTarget target;
    // This cannot fail here, because CheckInfluxFeed has just accepted the same feed.
    const QUrl given = *WriteAddress(feed, target.writeUrl, error);
    // The address shown keeps the username but drops the password.
    target.shown = given.adjusted(QUrl::RemovePassword).toString().toStdString();
    InfluxCredentials credentials;
    // Credentials come from the address first, else from a credentials file, else from the
    // environment; an address and a file together are refused.
    if (!given.userName().isEmpty()) {
        if (!feed.credentialsFile.empty()) {
            error = std::string("give the credentials in the address of ") + OptionOf(feed.api) +
                    " or in --influx-credentials, not both";
            return std::nullopt;
        }
        credentials.username = given.userName(QUrl::FullyDecoded).toStdString();
        credentials.password = given.password(QUrl::FullyDecoded).toStdString();
        // The encoded form, as it stands in the address, is kept beside the decoded forms that
        // Authorize adds.
        AddSecret(target, given.password(QUrl::FullyEncoded).toUtf8());
        if (!credentials.password.empty()) {
            warnings.push_back(std::string("the password in the address of ") + OptionOf(feed.api) +
                               " can be read by every user of this machine; set " + kInfluxUsernameVariable +
                               " and " + kInfluxPasswordVariable + ", or use --influx-credentials FILE, instead");
        }
    } else if (!feed.credentialsFile.empty()) {
        auto loaded = LoadInfluxCredentials(feed.credentialsFile);
        if (auto* problem = std::get_if<std::string>(&loaded)) {
            error = *problem;
            return std::nullopt;
        }
        credentials = std::move(std::get<InfluxCredentials>(loaded));
    } else {
        auto fromEnvironment = EnvironmentCredentials(environment, feed.api, error);
        if (!fromEnvironment) return std::nullopt;
        credentials = std::move(*fromEnvironment);
    }
    Authorize(target, credentials, feed.api);
    return target;
}

RetryPolicy InfluxRetryPolicy() {
    RetryPolicy policy;
    bool ok = false;
    const int backoff = qEnvironmentVariableIntValue(kInfluxBackoffVariable, &ok);
    // Only a value the environment gives as an integer from 0 to 600000 ms replaces the default
    // backoff.
    if (ok && backoff >= 0 && backoff <= 600000) policy.backoffMs = backoff;
    return policy;
}

InfluxClient::InfluxClient(InfluxTarget target, RetryPolicy policy) : target_(std::move(target)), policy_(policy) {
    // The server is named by the user; a proxy from the environment is not
    // asked to reach it.
    manager_.setProxy(QNetworkProxy::NoProxy);
}

std::optional<std::string> InfluxClient::Send(const QByteArray& points) {
    int waitMs = policy_.backoffMs;
    // attempt counts from 0, so there are at most retries + 1 attempts; the wait doubles each
    // time, so a backoff of 500 ms waits 500, 1000, then 2000 ms.
    for (int attempt = 0;; ++attempt) {
        const Attempt result = SendOnce(points);
        if (result.ok) return std::nullopt;
        if (!result.worthRetrying || attempt == policy_.retries) {
            return result.failure + (attempt > 0 ? " (after " + std::to_string(attempt + 1) + " attempts)" : "");
        }
        // Sleeps the calling thread, which handles no events during the wait.
        QThread::msleep(static_cast<unsigned long>(waitMs));
        waitMs *= 2;
    }
}

QNetworkReply* InfluxClient::Post(const QByteArray& points) {
    QNetworkRequest request(target_.writeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
    if (!target_.authorization.isEmpty()) request.setRawHeader("Authorization", target_.authorization);
    request.setTransferTimeout(policy_.timeoutMs);
    QNetworkReply* reply = manager_.post(request, points);
    // Certificate errors are kept for Judge's message; they are never
    // ignored, so the request then fails.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& e : errors) texts << e.errorString();
        reply->setProperty(kTlsErrorsProperty, texts);
    });
    return reply;
}

InfluxClient::Attempt InfluxClient::Judge(QNetworkReply& reply) const {
    Attempt result;
    // Checked first, and returned before worthRetrying is set, so a refused certificate is not
    // retried.
    if (reply.error() == QNetworkReply::SslHandshakeFailedError) {
        // Waiting does not change a certificate.
        const QStringList errors = reply.property(kTlsErrorsProperty).toStringList();
        result.failure = target_.Hidden("the server's TLS certificate is refused: " +
                                        (errors.isEmpty() ? reply.errorString() : errors.join("; ")).toStdString());
        return result;
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        // Only 2xx counts as written; server errors, 408 and 429 are retried, and other codes such
        // as 400 fail at once.
        result.ok = code >= 200 && code < 300;
        result.worthRetrying = code >= 500 || code == 408 || code == 429;
        if (!result.ok) {
            result.failure = target_.Hidden("HTTP " + std::to_string(code) + ": " + ServerMessage(reply.readAll()));
            if (code == 401 || code == 403) {
                result.failure += target_.authorization.isEmpty()
                                      ? std::string(" (no credentials were sent: set ") + kInfluxUsernameVariable +
                                            " and " + kInfluxPasswordVariable + ", or " + kInfluxTokenVariable +
                                            ", or use --influx-credentials FILE)"
                                      : std::string(" (the credentials sent were refused)");
            }
        }
    } else {
        // No HTTP status means the request got no answer, for example a refused connection or a
        // timeout, and that is retried.
        result.worthRetrying = true;
        result.failure = target_.Hidden(reply.errorString().toStdString());
    }
    return result;
}

InfluxClient::Attempt InfluxClient::SendOnce(const QByteArray& points) {
    QNetworkReply* reply = Post(points);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply may already have finished before the connection was made; exec would then wait for
    // a signal that never comes.
    if (!reply->isFinished()) loop.exec();
    const Attempt result = Judge(*reply);
    delete reply;  // finished, and no signal of it is pending
    return result;
}

}  // namespace palux
