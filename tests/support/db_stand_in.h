#pragma once

// A small HTTP server of our own that stands in for the SatNOGS database,
// which cannot run here. It follows the public facts of its telemetry API:
// GET /api/telemetry/ answers pages {"next", "previous", "results"} with
// "next" leading to the following page (cursor paging), and POST
// /api/telemetry/ answers 201 and records what it received. Canned answers
// (a 429 with Retry-After, a 500) can be given before the real ones. It
// serves from a thread of its own, so that a test may run a program and
// wait for it meanwhile.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QThread>

namespace palux::test {

struct StandInAnswer {
    int status = 200;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // besides Content-Type and Content-Length
};

struct StandInRequest {
    QByteArray method;
    QByteArray target;  // path and query
    std::map<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

class DbStandIn {
public:
    DbStandIn();
    ~DbStandIn();
    DbStandIn(const DbStandIn&) = delete;
    DbStandIn& operator=(const DbStandIn&) = delete;

    quint16 Port() const { return port_; }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // The pages a GET of /api/telemetry/ walks through: page k (from 0) lists
    // `results[k]` (JSON objects, comma-separated text) and links to page
    // k + 1 by "next" (absolute, as the real server writes it). With
    // `bareArray` the first page is a bare array without paging.
    void SetPages(std::vector<QByteArray> results, bool bareArray = false);
    // Answers given, one per request, before any other (GET or POST).
    void QueueAnswer(StandInAnswer answer);
    // The status every POST gets once the queued answers are used (default 201).
    void SetPostStatus(int status);
    // Takes no connections any more (a server that went away), or again.
    void SetRefusing(bool refusing);

    std::vector<StandInRequest> Requests() const;
    std::vector<StandInRequest> Posts() const;

    // Used by the server's thread.
    StandInAnswer AnswerFor(const StandInRequest& request);

private:
    class Server;
    mutable std::mutex mutex_;
    std::vector<QByteArray> pages_;
    bool bareArray_ = false;
    std::deque<StandInAnswer> queued_;
    int postStatus_ = 201;
    std::vector<StandInRequest> requests_;
    std::unique_ptr<QObject> context_;  // deleted after the thread has ended
    QThread thread_;
    Server* server_ = nullptr;  // lives in thread_
    quint16 port_ = 0;
};

// The query value of `name` in a request target, percent-decoded.
QString QueryValue(const QByteArray& target, const QString& name);
// The fields of a form-urlencoded body, in order.
std::vector<std::pair<QString, QString>> FormFields(const QByteArray& body);

}  // namespace palux::test
