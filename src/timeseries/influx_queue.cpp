/*
 * Keeps points in a deque and sends them to the server one request at a time. Add appends a point.
 * It sends at once when a full batch is waiting; otherwise it starts the batch timer. SendNext
 * posts the front of the queue, but only when no reply is pending and no retry wait is running.
 * OnAnswer removes the sent points on success. On failure it keeps them and arms the retry timer
 * with a wait that doubles up to a limit. Flush runs its own event loop until the queue is empty
 * or its deadline passes.
 */
#include "timeseries/influx_queue.h"

#include <algorithm>

#include <QEventLoop>
#include <QNetworkReply>

namespace palux {

InfluxQueue::InfluxQueue(InfluxClient& client, RetryPolicy policy, QueueLimits limits,
                         std::function<void(const std::string&)> report)
    : client_(client), policy_(policy), limits_(limits), report_(std::move(report)), waitMs_(policy.backoffMs) {
    batchTimer_.setSingleShot(true);
    retryTimer_.setSingleShot(true);
    // Both timers lead to SendNext, which does nothing while a request is under way.
    QObject::connect(&batchTimer_, &QTimer::timeout, [this] { SendNext(); });
    QObject::connect(&retryTimer_, &QTimer::timeout, [this] { SendNext(); });
}

InfluxQueue::~InfluxQueue() {
    if (reply_ != nullptr) {
        // Disconnected first, so the finished signal that abort emits does not reach OnAnswer.
        reply_->disconnect();
        reply_->abort();
        delete reply_;
    }
}

void InfluxQueue::Add(std::string_view line) {
    // The message goes out once per overflow. overflowing_ is cleared only by the next successful
    // write.
    if (points_.size() >= limits_.maxPoints) {
        ++dropped_;
        if (!overflowing_) {
            report_("the queue of " + std::to_string(limits_.maxPoints) +
                    " points for InfluxDB is full: new points are dropped until the server takes points again");
        }
        overflowing_ = true;
        return;
    }
    points_.emplace_back(line);
    // Counts only points not yet in a request. While a request is under way, SendNext returns at
    // once, and OnAnswer picks up the backlog.
    if (points_.size() - inFlight_ >= limits_.batchPoints) {
        SendNext();
    } else if (!batchTimer_.isActive()) {
        batchTimer_.start(limits_.intervalMs);
    }
}

void InfluxQueue::SendNext() {
    if (reply_ != nullptr || retryTimer_.isActive() || points_.empty()) return;
    // For example, with 12000 queued and batches of 5000, the first 5000 go and 7000 wait.
    inFlight_ = std::min(points_.size(), limits_.batchPoints);
    // The points after this batch keep waiting for theirs to fill or for
    // the interval.
    if (points_.size() == inFlight_) {
        batchTimer_.stop();
    } else if (!batchTimer_.isActive()) {
        batchTimer_.start(limits_.intervalMs);
    }
    QByteArray batch;
    for (std::size_t k = 0; k < inFlight_; ++k) batch.append(points_[k].data(), static_cast<qsizetype>(points_[k].size()));
    reply_ = client_.Post(batch);
    QObject::connect(reply_, &QNetworkReply::finished, [this] { OnAnswer(); });
}

void InfluxQueue::OnAnswer() {
    // Judge must read the reply before it is released.
    const InfluxClient::Attempt answer = client_.Judge(*reply_);
    reply_->deleteLater();
    reply_ = nullptr;
    if (answer.ok) {
        // Add only appends at the back, so the first inFlight_ points are exactly the ones that
        // were sent.
        points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(inFlight_));
        written_ += static_cast<long>(inFlight_);
        if (failing_) report_("writing to InfluxDB at " + client_.Target().shown + " again");
        failing_ = false;
        overflowing_ = false;
        waitMs_ = policy_.backoffMs;
        inFlight_ = 0;
        // A backlog drains batch by batch at once; points that came in
        // meanwhile wait for their batch to fill or for its interval.
        if (points_.size() >= limits_.batchPoints || !batchTimer_.isActive()) SendNext();
    } else {
        inFlight_ = 0;
        // Reported once for each run of failures, not for every failed attempt.
        if (!failing_) {
            report_("cannot write to InfluxDB at " + client_.Target().shown + ": " + answer.failure +
                    "; the points are kept (at most " + std::to_string(limits_.maxPoints) + ") and sent again");
        }
        failing_ = true;
        // While this timer runs, SendNext refuses to send, so the failed batch goes again first.
        retryTimer_.start(waitMs_);
        // The longest wait: maxBackoffMs, or 32 first waits when that is shorter.
        const long longest = std::max<long>(std::min<long>(limits_.maxBackoffMs, 32L * policy_.backoffMs), 1);
        // With a 1000 ms backoff and maxBackoffMs of 30000, the waits are 1000, 2000, 4000, 8000,
        // 16000, then 30000 each time. The max with 1 lets a zero backoff still grow, to 1 ms.
        waitMs_ = static_cast<int>(std::min<long>(std::max(waitMs_, 1) * 2L, longest));
    }
    // Lets Flush end its loop after the answer that empties the queue.
    if (afterAnswer_) afterAnswer_();
}

long InfluxQueue::Flush(int ms) {
    if (!points_.empty()) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        // A failure inside Flush restarts the retry timer, so the loop keeps retrying until the
        // deadline.
        afterAnswer_ = [&] {
            if (points_.empty()) loop.quit();
        };
        // No more waiting for a batch to fill, nor for the backoff to end.
        batchTimer_.stop();
        retryTimer_.stop();
        SendNext();
        deadline.start(ms);
        loop.exec();
        afterAnswer_ = nullptr;
        batchTimer_.stop();
        retryTimer_.stop();
        // A request still under way at the deadline is dropped. Its points stay queued and count
        // as unsent.
        if (reply_ != nullptr) {
            reply_->disconnect();
            reply_->abort();
            reply_->deleteLater();
            reply_ = nullptr;
            inFlight_ = 0;
        }
    }
    return static_cast<long>(points_.size()) + dropped_;
}

}  // namespace palux
