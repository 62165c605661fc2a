/*
 * Builds form-urlencoded telemetry submissions and sends them one at a time from a bounded queue.
 * Submit appends and starts a send when none is in flight or waiting. SendHead posts the head.
 * OnReply either removes the head and sends the next, or keeps it and arms the single-shot wait_
 * timer, whose timeout calls SendHead again. sending_ and wait_ together keep at most one post in
 * flight. Drain runs a local event loop until the queue empties or time runs out.
 */
#include "network/sids.h"

#include <cmath>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace palux {
namespace {

// Four decimals and the hemisphere's letter; a value that rounds to zero
// takes the positive letter.
QString Degrees(double degrees, char positive, char negative) {
    const QString digits = QString::number(std::fabs(degrees), 'f', 4);
    // For "0.0000", five zeros plus one equals its six characters, so -0.00004 is written
    // "0.0000N", not "0.0000S".
    const bool zero = digits.count(QLatin1Char('0')) + 1 == digits.size();  // only zeros and the point
    return digits + QLatin1Char(degrees < 0 && !zero ? negative : positive);
}

void AddField(QByteArray& body, const char* name, const QString& value) {
    if (!body.isEmpty()) body += '&';
    body += name;
    body += '=';
    // Each value is percent-encoded, so a callsign with '/', '&' or spaces cannot break the form's
    // fields.
    body += QUrl::toPercentEncoding(value);
}

}  // namespace

QString SidsTimestamp(std::int64_t unixMs) {
    return QDateTime::fromMSecsSinceEpoch(unixMs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString SidsLongitude(double degrees) { return Degrees(degrees, 'E', 'W'); }
QString SidsLatitude(double degrees) { return Degrees(degrees, 'N', 'S'); }

QByteArray SidsBody(const SidsFrame& frame, const SidsStation& station) {
    QByteArray body;
    AddField(body, "noradID", QString::number(frame.norad));
    AddField(body, "source", station.callsign);
    AddField(body, "timestamp", SidsTimestamp(frame.receivedMs));
    AddField(body, "frame", QString::fromLatin1(frame.bytes.toHex().toUpper()));
    AddField(body, "locator", QStringLiteral("longLat"));
    AddField(body, "longitude", SidsLongitude(station.longitudeDeg));
    AddField(body, "latitude", SidsLatitude(station.latitudeDeg));
    return body;
}

SidsSubmitter::SidsSubmitter(QUrl url, SidsStation station, HttpRetryPolicy policy, std::size_t capacity,
                             QObject* parent)
    : QObject(parent), url_(std::move(url)), station_(std::move(station)), policy_(policy), capacity_(capacity) {
    // Registered so countsChanged can carry SidsCounts through queued connections.
    qRegisterMetaType<palux::SidsCounts>();
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, &SidsSubmitter::SendHead);
    // A single manager serves every post, so its finished signal is the only path back into
    // OnReply.
    connect(&manager_, &QNetworkAccessManager::finished, this, &SidsSubmitter::OnReply);
}

void SidsSubmitter::Submit(SidsFrame frame) {
    if (queue_.size() == capacity_) {
        // The head may be on its way: the oldest waiting one goes.
        queue_.erase(queue_.begin() + (sending_ ? 1 : 0));
        // Replacing one frame leaves queued unchanged, since one leaves and one joins.
        ++counts_.dropped;
    } else {
        ++counts_.queued;
    }
    queue_.push_back(std::move(frame));
    // While a backoff timer runs, a new frame does not cut in; the timer resends the head.
    if (!sending_ && !wait_.isActive()) SendHead();
    Changed();
}

void SidsSubmitter::SendHead() {
    // Guards against a second post while one is in flight and against an empty queue when the
    // timer fires.
    if (queue_.empty() || sending_) return;
    sending_ = true;
    QNetworkRequest post(url_);
    post.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    post.setTransferTimeout(policy_.timeoutMs);
    // The head stays in the queue until its reply arrives, so a retry resends the same frame.
    manager_.post(post, SidsBody(queue_.front(), station_));
}

void SidsSubmitter::OnReply(QNetworkReply* reply) {
    reply->deleteLater();
    sending_ = false;
    const HttpOutcome outcome = OutcomeOf(*reply);
    // A 4xx other than 429 is final: the frame is dropped, not retried, and the backoff count
    // starts over.
    if (outcome == HttpOutcome::Success || outcome == HttpOutcome::Fail) {
        queue_.pop_front();
        --counts_.queued;
        retries_ = 0;
        if (outcome == HttpOutcome::Success) {
            ++counts_.submitted;
            lastProblem_.clear();
        } else {
            ++counts_.dropped;
            lastProblem_ = QStringLiteral("refused: %1").arg(AnswerText(*reply));
        }
        Changed();
        SendHead();
        return;
    }
    lastProblem_ = AnswerText(*reply);
    int ms = 0;
    if (outcome == HttpOutcome::RetryAfter) {
        // A missing or unreadable Retry-After falls back to the first backoff step, 2000 ms under
        // SidsRetryPolicy. A 429 does not raise retries_.
        ms = RetryAfterMs(reply->rawHeader("Retry-After"), policy_).value_or(policy_.firstBackoffMs);
    } else {
        // retries_ grows with each network error or 5xx in a row, so under SidsRetryPolicy the
        // waits run 2000, 4000, 8000 ms and so on, up to 300000.
        ms = BackoffMs(++retries_, policy_);
    }
    Changed();
    wait_.start(ms);
}

void SidsSubmitter::Drain(int ms) {
    // The 100 ms tick and every countsChanged both wake the loop, so the queue and the deadline
    // are checked again.
    const QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer tick;
    connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &SidsSubmitter::countsChanged, &loop, &QEventLoop::quit);
    if (wait_.isActive()) {  // one more try at once; later ones keep their backoff
        wait_.stop();
        SendHead();
    }
    while (!queue_.empty() && !deadline.hasExpired()) {
        // At most 100 ms per turn, and shorter near the deadline.
        tick.start(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 100)));
        loop.exec();
    }
}

}  // namespace palux
