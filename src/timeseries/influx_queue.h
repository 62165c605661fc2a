#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include <QTimer>

#include "timeseries/influx_client.h"

class QNetworkReply;

namespace palux {

// How a long-running program feeds the database.
struct QueueLimits {
    std::size_t batchPoints = kInfluxBatchPoints;  // a batch goes as soon as it is full
    int intervalMs = 1000;                         // else this long after its first point
    std::size_t maxPoints = 20000;                 // kept while the server is unreachable (about 40 MB)
    int maxBackoffMs = 30000;                      // the longest wait between two failed attempts (at most
                                                   // 32 times the first wait)
};

// Points on their way to the database without blocking the event loop: one
// request at a time, answered through the loop. A point stays queued until
// the server has taken it, so a server that is down or restarting loses
// nothing; a failed batch is sent again after the client's backoff, doubled
// after each further failure up to a limit, for as long as the program
// runs. When maxPoints are queued, new points are dropped and counted.
// Needs a QCoreApplication.
class InfluxQueue {
public:
    // `report` receives the messages for the user: the server failing, taking
    // points again, the queue overflowing.
    InfluxQueue(InfluxClient& client, RetryPolicy policy, QueueLimits limits,
                std::function<void(const std::string&)> report);
    ~InfluxQueue();
    InfluxQueue(const InfluxQueue&) = delete;
    InfluxQueue& operator=(const InfluxQueue&) = delete;

    void Add(std::string_view line);

    // Sends what is queued, waiting at most `ms` (running an event loop of its
    // own); the points that could not be sent, the dropped ones included.
    long Flush(int ms);

    long Written() const { return written_; }
    long Dropped() const { return dropped_; }
    std::size_t Queued() const { return points_.size(); }

private:
    void SendNext();
    void OnAnswer();

    InfluxClient& client_;
    RetryPolicy policy_;
    QueueLimits limits_;
    std::function<void(const std::string&)> report_;
    std::deque<std::string> points_;  // the first inFlight_ are in the request under way
    std::size_t inFlight_ = 0;
    QNetworkReply* reply_ = nullptr;
    QTimer batchTimer_;
    QTimer retryTimer_;
    int waitMs_;
    bool failing_ = false;
    bool overflowing_ = false;
    long written_ = 0;
    long dropped_ = 0;
    std::function<void()> afterAnswer_;  // set while Flush waits
};

}  // namespace palux
