#pragma once

#include <string>

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace palux::test {

inline constexpr const char* kInfluxd = "/usr/bin/influxd";

// An influxd of its own: configuration, data, meta and WAL folders in a
// temporary folder, HTTP and the RPC service on free ports of 127.0.0.1,
// reporting and monitoring off. Started on construction; it can be stopped
// and started again on the same folders and ports.
class InfluxServer {
public:
    // With `authentication`, HTTP requests need a user once the first one
    // (an admin, made with CREATE USER) exists; see UseCredentials.
    explicit InfluxServer(bool authentication = false);
    ~InfluxServer() { Stop(); }

    void Start();
    // Waits for /ping to answer 204; false after 30 s or when influxd ended.
    bool WaitUntilUp();
    void Stop();

    QString Output() { return QString::fromUtf8(process_.readAll()); }

    QUrl Url(const QString& path) const;
    std::string Address(const std::string& database) const;

    // Runs an InfluxQL statement; the first result's series, or the error.
    QJsonArray Query(const QString& q, const QString& database = "palux");

    // The user and password that Query sends from now on.
    void UseCredentials(const QString& user, const QString& password);

private:
    QTemporaryDir dir_;
    QString config_;
    quint16 port_ = 0;
    QProcess process_;
    QNetworkAccessManager net_;
    QByteArray authorization_;
};

}  // namespace palux::test
