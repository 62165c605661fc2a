// palux-decode --influx against a real InfluxDB 1.x server (influxd from the
// Debian package), started by each test on 127.0.0.1 with its data in a
// temporary folder and stopped at the end.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QUrlQuery>

#include <map>

#include "decoding/decoder_state.h"
#include "mklog/log_generator.h"
#include "presentation/number_text.h"
#include "run_tool.h"
#include "timeseries/line_protocol.h"

namespace palux {
namespace {

using test::RunTool;
using test::TempDir;
using test::WriteBytes;

constexpr const char* kInfluxd = "/usr/bin/influxd";

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One HTTP request, waited for.
struct Answer {
    int status = 0;
    QByteArray body;
};

Answer Http(QNetworkAccessManager& net, const QUrl& url, const QByteArray& postBody = {}, bool post = false) {
    QNetworkRequest request(url);
    request.setTransferTimeout(10000);
    QNetworkReply* reply = post ? net.post(request, postBody) : net.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    delete reply;
    return a;
}

// An influxd of its own: configuration, data, meta and WAL folders in a
// temporary folder, HTTP and the RPC service on free ports of 127.0.0.1,
// reporting and monitoring off.
class InfluxServer {
public:
    InfluxServer() {
        net_.setProxy(QNetworkProxy::NoProxy);
        port_ = FreePort();
        const std::string root = dir_.path().string();
        const std::string config = "reporting-disabled = true\n"
                                   "bind-address = \"127.0.0.1:" + std::to_string(FreePort()) + "\"\n"
                                   "[meta]\n  dir = \"" + root + "/meta\"\n"
                                   "[data]\n  dir = \"" + root + "/data\"\n  wal-dir = \"" + root + "/wal\"\n"
                                   "  query-log-enabled = false\n"
                                   "[http]\n  bind-address = \"127.0.0.1:" + std::to_string(port_) + "\"\n"
                                   "  log-enabled = false\n"
                                   "[monitor]\n  store-enabled = false\n"
                                   "[continuous_queries]\n  enabled = false\n";
        QFile file(QString::fromStdString(root + "/influxdb.conf"));
        file.open(QIODevice::WriteOnly);
        file.write(config.data(), static_cast<qint64>(config.size()));
        file.close();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(kInfluxd, {"-config", file.fileName()});
    }
    ~InfluxServer() { Stop(); }

    // Waits for /ping to answer 204; false after 30 s or when influxd ended.
    bool WaitUntilUp() {
        for (int k = 0; k < 300; ++k) {
            if (process_.state() == QProcess::NotRunning) return false;
            if (Http(net_, Url("/ping")).status == 204) return true;
            QThread::msleep(100);
        }
        return false;
    }

    void Stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(15000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    QString Output() { return QString::fromUtf8(process_.readAll()); }

    QUrl Url(const QString& path) const {
        QUrl url("http://127.0.0.1/");
        url.setPort(port_);
        url.setPath(path);
        return url;
    }
    std::string Address(const std::string& database) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + database;
    }

    // Runs an InfluxQL statement; the first result's series, or the error.
    QJsonArray Query(const QString& q, const QString& database = "palux") {
        QUrl url = Url("/query");
        QUrlQuery query;
        query.addQueryItem("db", database);
        query.addQueryItem("q", q);
        url.setQuery(query);
        const Answer a = Http(net_, url, {}, true);
        EXPECT_EQ(a.status, 200) << a.body.toStdString();
        const QJsonObject result = QJsonDocument::fromJson(a.body).object()["results"].toArray()[0].toObject();
        EXPECT_FALSE(result.contains("error")) << a.body.toStdString();
        return result["series"].toArray();
    }

private:
    TempDir dir_;
    quint16 port_ = 0;
    QProcess process_;
    QNetworkAccessManager net_;
};

class InfluxDecode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kInfluxd)) << kInfluxd << " is missing: run scripts/setup.sh";
        ASSERT_TRUE(server_.WaitUntilUp()) << server_.Output().toStdString();
    }

    test::ToolRun Decode(const std::vector<std::string>& args, const std::string& env = "") {
        return RunTool(PALUX_DECODE_EXE, args, dir_.path(), "PALUX_INFLUX_BACKOFF_MS=20 " + env);
    }

    InfluxServer server_;
    TempDir dir_;
};

TEST_F(InfluxDecode, WritesEveryBeaconOfBothSpacecraftOnceAndExactly) {
    server_.Query("CREATE DATABASE palux");
    LogOptions o;
    o.seed = 11;
    o.beacons = 7500;  // two batches of PALUX-1
    o.spacecraft = SpacecraftChoice::Both;
    o.secondShare = 0.3;
    o.timestampShare = 0.9;
    const GeneratedLog log = GenerateLog(o);
    WriteBytes(dir_.path() / "pass.kss", log.bytes);

    const std::string address = server_.Address("palux");
    for (const char* spacecraft : {"1", "2", "1"}) {  // the second round of PALUX-1 must add nothing
        {
            const auto run = Decode({"--spacecraft", spacecraft, "--influx", address, "pass.kss"});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(run.err.find(address + ": "), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(dir_.path() / "pass.csv"));
        }
    }
    const QJsonArray counts =
        server_.Query("SELECT count(\"Message Number\") FROM palux_beacon GROUP BY spacecraft");
    std::map<std::string, long> perSpacecraft;
    for (const QJsonValue& series : counts) {
        const QJsonObject s = series.toObject();
        perSpacecraft[s["tags"].toObject()["spacecraft"].toString().toStdString()] =
            static_cast<long>(s["values"].toArray()[0].toArray()[1].toDouble());
    }
    EXPECT_EQ(perSpacecraft["PALUX-1"], log.counts.beacons[0]);
    EXPECT_EQ(perSpacecraft["PALUX-2"], log.counts.beacons[1]);

    // A few points read back: every value exactly as decoded, and as the CSV
    // writes it.
    const auto csvRun = Decode({"--spacecraft", "2", "--csv", "-", "pass.kss"});
    ASSERT_EQ(csvRun.exitCode, 0);
    const std::vector<std::string> csv = test::CrLfLines(csvRun.out);
    std::vector<const GeneratedBeacon*> second;
    for (const GeneratedBeacon& b : log.beacons) {
        if (b.spacecraftId == kSpacecraftK) second.push_back(&b);
    }
    ASSERT_EQ(csv.size(), second.size() + 1);
    PointClock clock;
    std::vector<std::int64_t> times;
    for (const GeneratedBeacon* b : second) times.push_back(*clock.Next(b->time));
    for (const std::size_t k : {std::size_t{0}, second.size() / 2, second.size() - 1}) {
        const QJsonArray series = server_.Query(
            QString("SELECT * FROM palux_beacon WHERE spacecraft = 'PALUX-2' AND time = %1").arg(times[k]));
        ASSERT_EQ(series.size(), 1) << "point " << k;
        const QJsonArray columns = series[0].toObject()["columns"].toArray();
        const QJsonArray row = series[0].toObject()["values"].toArray()[0].toArray();
        std::size_t compared = 0;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const std::string column = columns[c].toString().toStdString();
            for (std::size_t f = 0; f < kFieldCount; ++f) {
                if (column != kFieldTable[f].caption) continue;
                ++compared;
                EXPECT_EQ(row[c].toDouble(), second[k]->encoded[f]) << column;
                if (f < 3) continue;
                const std::string line = csv[1 + k];
                std::size_t at = 0;
                for (std::size_t skip = 0; skip < f - 2; ++skip) at = line.find(';', at) + 1;
                EXPECT_EQ(TwoDecimalText(row[c].toDouble(), QLocale::c()).toStdString(),
                          line.substr(at, line.find(';', at) - at)) << column;
            }
        }
        EXPECT_EQ(compared, static_cast<std::size_t>(kFieldCount));
    }
}

TEST_F(InfluxDecode, AServerThatIsDownOrRefusesGivesExitOneWithItsMessage) {
    LogOptions o;
    o.beacons = 30;
    WriteBytes(dir_.path() / "pass.kss", GenerateLog(o).bytes);

    // No such database: the server's own words, and no retry.
    const auto missing = Decode({"--influx", server_.Address("nowhere"), "pass.kss"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("palux-decode: cannot write to InfluxDB at " + server_.Address("nowhere") +
                               ": HTTP 404: database not found: \"nowhere\" (0 points written before)"),
              std::string::npos) << missing.err;

    // Stopped: the request is tried five times, then given up.
    server_.Stop();
    const auto down = Decode({"--influx", server_.Address("palux"), "--csv", "pass.csv", "pass.kss"});
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_NE(down.err.find("palux-decode: cannot write to InfluxDB at " + server_.Address("palux") +
                            ": Connection refused (after 5 attempts)"), std::string::npos) << down.err;
    EXPECT_NE(down.err.find("pass.csv has been written"), std::string::npos) << down.err;
}

}  // namespace
}  // namespace palux

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
