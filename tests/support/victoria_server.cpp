/*
 * Runs a VictoriaMetrics process for a test and talks to it over HTTP through one blocking helper,
 * Get. The constructor fixes the port once and starts the process, so Stop and Start reuse the
 * same storage folder and address. WaitUntilUp polls /health through the shared server-process
 * helpers, and Export flushes before reading so that samples just written are returned.
 */
#include "victoria_server.h"

#include "free_port.h"
#include "server_process.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrlQuery>

namespace palux::test {
namespace {

struct Answer {
    int status = 0;
    QByteArray body;
};

// Blocks in a local event loop until the reply finishes; status is 0 when no HTTP answer came, for
// instance after the 10 s transfer timeout.
Answer Get(QNetworkAccessManager& net, const QUrl& url, const QString& user, const QString& password) {
    QNetworkRequest request(url);
    if (!user.isEmpty()) request.setRawHeader("Authorization", "Basic " + (user + ":" + password).toUtf8().toBase64());
    request.setTransferTimeout(10000);
    QNetworkReply* reply = net.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return a;
}

}  // namespace

VictoriaServer::VictoriaServer(const QString& user, const QString& password) : user_(user), password_(password) {
    net_.setProxy(QNetworkProxy::NoProxy);
    port_ = FreePort();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    Start();
}

void VictoriaServer::Start() {
    QStringList args{"-storageDataPath", dir_.filePath("data"), "-httpListenAddr", QString("127.0.0.1:%1").arg(port_),
                     "-retentionPeriod", "100y", "-loggerLevel", "ERROR"};
    if (!user_.isEmpty()) args << "-httpAuth.username" << user_ << "-httpAuth.password" << password_;
    process_.start(kVictoriaMetrics, args);
}

bool VictoriaServer::WaitUntilUp() {
    return test::WaitUntilServerAnswers(process_, [this] { return Get(net_, QUrl(QString::fromStdString(Url() + "/health")), user_, password_).status == 200; });
}

void VictoriaServer::Stop() { test::StopServerProcess(process_); }

std::string VictoriaServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<VictoriaServer::Series> VictoriaServer::Export(const QString& metric) {
    // Samples just taken become searchable once flushed.
    EXPECT_EQ(Get(net_, QUrl(QString::fromStdString(Url() + "/internal/force_flush")), user_, password_).status, 200);
    QUrl url(QString::fromStdString(Url() + "/api/v1/export"));
    QUrlQuery query;
    query.addQueryItem("match[]", QString("{__name__=\"%1\"}").arg(metric));
    url.setQuery(query);
    const Answer a = Get(net_, url, user_, password_);
    EXPECT_EQ(a.status, 200) << a.body.toStdString();
    std::vector<Series> all;
    // The export answer holds one JSON object per line, each a series with its metric labels and a
    // timestamps array; blank lines, such as the one after the last newline, are skipped.
    for (const QByteArray& line : a.body.split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        Series s;
        s.labels = o["metric"].toObject();
        for (const QJsonValue& t : o["timestamps"].toArray()) s.times.push_back(static_cast<qint64>(t.toDouble()));
        all.push_back(std::move(s));
    }
    return all;
}

}  // namespace palux::test
