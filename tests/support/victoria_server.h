#pragma once

#include <string>
#include <vector>

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTemporaryDir>

namespace palux::test {

inline constexpr const char* kVictoriaMetrics = "/usr/bin/victoria-metrics";

// A VictoriaMetrics of its own (Debian's victoria-metrics): storage in a
// temporary folder, HTTP on a free port of 127.0.0.1, a retention of 100
// years so that the test logs' old times are kept. Started on construction;
// it can be stopped and started again on the same folder and port.
class VictoriaServer {
public:
    // With a user, the server asks every request for it (HTTP Basic
    // authentication), and the helper's own requests send it.
    explicit VictoriaServer(const QString& user = QString(), const QString& password = QString());
    ~VictoriaServer() { Stop(); }

    void Start();
    // Waits for /health to answer; false after 30 s or when the server ended.
    bool WaitUntilUp();
    void Stop();

    QString Output() { return QString::fromUtf8(process_.readAll()); }
    std::string Url() const;  // http://127.0.0.1:PORT

    // One series as the export API gives it: its labels (__name__ too) and
    // the times of its samples, in ms.
    struct Series {
        QJsonObject labels;
        std::vector<qint64> times;
    };
    // Every series whose name is `metric`, with what was written until now.
    std::vector<Series> Export(const QString& metric);

private:
    QTemporaryDir dir_;
    quint16 port_ = 0;
    QProcess process_;
    QNetworkAccessManager net_;
    QString user_;
    QString password_;
};

}  // namespace palux::test
