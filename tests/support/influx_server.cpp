/*
 * Runs a private influxd for tests and talks to it over HTTP. The constructor takes two free
 * ports, writes a config that places all storage in the temporary folder, and starts the process.
 * WaitUntilUp polls /ping through the blocking Http helper, and Query sends InfluxQL with any
 * credentials set by UseCredentials. Stop and Start reuse the same config file, so data and ports
 * stay the same across a restart.
 */
#include "influx_server.h"

#include "free_port.h"
#include "server_process.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrlQuery>

namespace palux::test {
namespace {

// One HTTP request, waited for.
struct Answer {
    int status = 0;
    QByteArray body;
};

// Blocks in a local event loop until the reply finishes. The 10 s transfer timeout ends a stuck
// request, and when no HTTP status came back, `status` reads 0.
Answer Http(QNetworkAccessManager& net, const QUrl& url, bool post = false,
           const QByteArray& authorization = QByteArray()) {
    QNetworkRequest request(url);
    if (!authorization.isEmpty()) request.setRawHeader("Authorization", authorization);
    request.setTransferTimeout(10000);
    if (post) request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    // The POST body is empty; the InfluxQL parameters travel in the URL query.
    QNetworkReply* reply = post ? net.post(request, QByteArray()) : net.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    // The reply is deleted only after its status and body have been copied into the Answer.
    delete reply;
    return a;
}

}  // namespace

InfluxServer::InfluxServer(bool authentication) {
    net_.setProxy(QNetworkProxy::NoProxy);
    // The HTTP and RPC ports: two different ones.
    const auto [httpPort, rpcPort] = FreePorts<2>();
    port_ = httpPort;
    const std::string root = dir_.path().toStdString();
    // The RPC bind-address sits at top level, outside every section. The auth-enabled line appears
    // only when `authentication` is set.
    const std::string config = "reporting-disabled = true\n"
                               "bind-address = \"127.0.0.1:" + std::to_string(rpcPort) + "\"\n"
                               "[meta]\n  dir = \"" + root + "/meta\"\n"
                               "[data]\n  dir = \"" + root + "/data\"\n  wal-dir = \"" + root + "/wal\"\n"
                               "  query-log-enabled = false\n"
                               "[http]\n  bind-address = \"127.0.0.1:" + std::to_string(port_) + "\"\n"
                               "  log-enabled = false\n" +
                               std::string(authentication ? "  auth-enabled = true\n" : "") +
                               "[monitor]\n  store-enabled = false\n"
                               "[continuous_queries]\n  enabled = false\n";
    config_ = dir_.filePath("influxdb.conf");
    QFile file(config_);
    file.open(QIODevice::WriteOnly);
    file.write(config.data(), static_cast<qint64>(config.size()));
    file.close();
    // Merging the channels lets Output() return influxd's standard output and error together.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    Start();
}

void InfluxServer::Start() { process_.start(kInfluxd, {"-config", config_}); }

bool InfluxServer::WaitUntilUp() {
    // /ping answers 204 once influxd serves HTTP.
    return test::WaitUntilServerAnswers(process_, [this] { return Http(net_, Url("/ping")).status == 204; });
}

void InfluxServer::Stop() { test::StopServerProcess(process_); }

QUrl InfluxServer::Url(const QString& path) const {
    QUrl url("http://127.0.0.1/");
    url.setPort(port_);
    url.setPath(path);
    return url;
}

std::string InfluxServer::Address(const std::string& database) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + database;
}

QJsonArray InfluxServer::Query(const QString& q, const QString& database) {
    QUrl url = Url("/query");
    QUrlQuery query;
    query.addQueryItem("db", database);
    query.addQueryItem("q", q);
    url.setQuery(query);
    const Answer a = Http(net_, url, true, authorization_);
    EXPECT_EQ(a.status, 200) << a.body.toStdString();
    // Only the first result is read. If the body is not the expected JSON, each lookup yields an
    // empty object or array, so the function returns an empty array after the EXPECTs have logged
    // the body.
    const QJsonObject result = QJsonDocument::fromJson(a.body).object()["results"].toArray()[0].toObject();
    EXPECT_FALSE(result.contains("error")) << a.body.toStdString();
    return result["series"].toArray();
}

}  // namespace palux::test

namespace palux::test {

void InfluxServer::UseCredentials(const QString& user, const QString& password) {
    // HTTP Basic authentication is base64 of "user:password"; for example "a:b" gives "Basic
    // YTpi".
    authorization_ = "Basic " + (user + ":" + password).toUtf8().toBase64();
}

}  // namespace palux::test
