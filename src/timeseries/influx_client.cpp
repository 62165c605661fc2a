#include "timeseries/influx_client.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrlQuery>

namespace palux {
namespace {

constexpr const char* kDefaultDatabase = "palux";

// The message of an InfluxDB error answer ({"error":"..."}), or the body.
std::string ServerMessage(const QByteArray& body) {
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (json.isObject() && json.object().value("error").isString()) {
        return json.object().value("error").toString().toStdString();
    }
    return body.trimmed().left(500).toStdString();
}

}  // namespace

std::optional<InfluxTarget> ParseInfluxAddress(const std::string& text, std::string& error) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
        error = "--influx needs an address http://HOST[:PORT][/DB], not " + text;
        return std::nullopt;
    }
    QString path = url.path();
    while (path.endsWith('/')) path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    const QString database = slash >= 0 && slash + 1 < path.size() ? path.mid(slash + 1) : kDefaultDatabase;
    const QString prefix = slash > 0 ? path.left(slash) : QString();

    InfluxTarget target;
    target.writeUrl = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    target.writeUrl.setPath(prefix + "/write");
    QUrlQuery query;
    query.addQueryItem("db", database);
    query.addQueryItem("precision", "ns");
    target.writeUrl.setQuery(query);
    if (!url.userName().isEmpty()) {
        target.authorization = "Basic " + (url.userName() + ":" + url.password()).toUtf8().toBase64();
    }
    target.shown = url.adjusted(QUrl::RemovePassword).toString().toStdString();
    return target;
}

RetryPolicy InfluxRetryPolicy() {
    RetryPolicy policy;
    bool ok = false;
    const int backoff = qEnvironmentVariableIntValue(kInfluxBackoffVariable, &ok);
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
    for (int attempt = 0;; ++attempt) {
        const Attempt result = SendOnce(points);
        if (result.ok) return std::nullopt;
        if (!result.worthRetrying || attempt == policy_.retries) {
            return result.failure + (attempt > 0 ? " (after " + std::to_string(attempt + 1) + " attempts)" : "");
        }
        QThread::msleep(static_cast<unsigned long>(waitMs));
        waitMs *= 2;
    }
}

QNetworkReply* InfluxClient::Post(const QByteArray& points) {
    QNetworkRequest request(target_.writeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
    if (!target_.authorization.isEmpty()) request.setRawHeader("Authorization", target_.authorization);
    request.setTransferTimeout(policy_.timeoutMs);
    return manager_.post(request, points);
}

InfluxClient::Attempt InfluxClient::Judge(QNetworkReply& reply) {
    Attempt result;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        const int code = status.toInt();
        result.ok = code >= 200 && code < 300;
        result.worthRetrying = code >= 500 || code == 408 || code == 429;
        if (!result.ok) result.failure = "HTTP " + std::to_string(code) + ": " + ServerMessage(reply.readAll());
    } else {
        result.worthRetrying = true;
        result.failure = reply.errorString().toStdString();
    }
    return result;
}

InfluxClient::Attempt InfluxClient::SendOnce(const QByteArray& points) {
    QNetworkReply* reply = Post(points);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const Attempt result = Judge(*reply);
    delete reply;  // finished, and no signal of it is pending
    return result;
}

}  // namespace palux
