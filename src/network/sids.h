#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "network/http_retry.h"

class QNetworkReply;

namespace palux {

inline constexpr char kDefaultSidsUrl[] = "https://db.satnogs.org/api/telemetry/";

// The station that submits, as conf.ini gives it.
struct SidsStation {
    QString callsign;
    double latitudeDeg = 0;   // north positive
    double longitudeDeg = 0;  // east positive
};

// One frame to submit: the AX.25 bytes (a KISS data frame's bytes after
// its command byte), when it was received, and the satellite's NORAD id.
struct SidsFrame {
    std::uint32_t norad = 0;
    std::int64_t receivedMs = 0;
    QByteArray bytes;
};

// "2026-06-01T08:00:13.297Z" (UTC, milliseconds).
QString SidsTimestamp(std::int64_t unixMs);
// "11.5700E" / "11.5700W"; "48.1500N" / "48.1500S" (four decimals).
QString SidsLongitude(double degrees);
QString SidsLatitude(double degrees);

// The form-urlencoded body of one submission: noradID, source, timestamp,
// frame (upper-case hex), locator=longLat, longitude, latitude.
QByteArray SidsBody(const SidsFrame& frame, const SidsStation& station);

struct SidsCounts {
    long submitted = 0;  // answered 201 (any 2xx)
    long queued = 0;     // waiting, or being sent
    long dropped = 0;    // pushed out of a full queue, or refused by the server (4xx)
    long Unsent() const { return queued + dropped; }
};

// Submits frames one at a time through a bounded queue. While the server
// cannot be reached (network errors, 5xx, 429) the frame at the head is
// sent again after a backoff (429: after Retry-After); the queue meanwhile
// takes new frames, and when full lets its oldest go. A frame the server
// refuses with another 4xx is dropped. Submit() only queues: it never waits.
class SidsSubmitter : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kDefaultCapacity = 2000;

    SidsSubmitter(QUrl url, SidsStation station, HttpRetryPolicy policy = SidsRetryPolicy(),
                  std::size_t capacity = kDefaultCapacity, QObject* parent = nullptr);

    void Submit(SidsFrame frame);
    const SidsCounts& Counts() const { return counts_; }
    const QUrl& Url() const { return url_; }
    // Why the last try failed; empty after a success.
    const QString& LastProblem() const { return lastProblem_; }

    // Runs the event loop until the queue is empty or `ms` have passed (at
    // exit); a retry that is waiting for its backoff is tried at once.
    void Drain(int ms);

    // No end of retries, up to five minutes apart.
    static HttpRetryPolicy SidsRetryPolicy() {
        HttpRetryPolicy p;
        p.firstBackoffMs = 2000;
        p.maxBackoffMs = 300000;
        p.maxRetries = -1;
        p.timeoutMs = 30000;
        return p;
    }

signals:
    void countsChanged(const palux::SidsCounts& counts);

private:
    void SendHead();
    void OnReply(QNetworkReply* reply);
    void Changed() { emit countsChanged(counts_); }

    QUrl url_;
    SidsStation station_;
    HttpRetryPolicy policy_;
    std::size_t capacity_;
    std::deque<SidsFrame> queue_;
    QNetworkAccessManager manager_;
    QTimer wait_;
    bool sending_ = false;
    int retries_ = 0;
    SidsCounts counts_;
    QString lastProblem_;
};

}  // namespace palux

Q_DECLARE_METATYPE(palux::SidsCounts)
