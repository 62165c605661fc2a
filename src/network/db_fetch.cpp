/*
 * Fetches a satellite's telemetry from the network's API page by page. Start builds the first URL,
 * Get sends it, and OnReply sorts each answer into success, throttle, retry or failure. A good
 * page goes to TakePage, which adds frames and unreadable results to result_ and reads the "next"
 * link. A throttle or retry waits on the single-shot timer, which calls Get again for the same
 * page_. Finish records any failure text, puts the frames in time order and emits finished.
 */
#include "network/db_fetch.h"

#include <algorithm>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include "readers/network_files.h"

namespace palux {
namespace {

// Only the first 100 unreadable texts are kept; the count still covers all of them.
constexpr std::size_t kKeptUnreadable = 100;
constexpr int kMaxThrottles = 100;  // 429s in a row before giving up

std::span<const std::uint8_t> Bytes(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}

}  // namespace

QUrl FirstPageUrl(const FetchRequest& request) {
    QString server = request.server;
    while (server.endsWith(QLatin1Char('/'))) server.chop(1);
    QUrl url(server + QStringLiteral("/api/telemetry/"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("satellite"), QString::number(request.norad));
    if (!request.from.isEmpty()) query.addQueryItem(QStringLiteral("start"), request.from);
    if (!request.to.isEmpty()) query.addQueryItem(QStringLiteral("end"), request.to);
    url.setQuery(query);
    return url;
}

// Takes an ISO date-time with or without milliseconds, or a bare day taken as midnight UTC;
// anything else gives an empty string. A time with an offset is converted to UTC, and a time
// without a zone is read as UTC.
QString ApiTimeText(const QString& text) {
    QDateTime t;
    for (const auto form : {Qt::ISODateWithMs, Qt::ISODate}) {
        t = QDateTime::fromString(text, form);
        if (t.isValid()) break;
    }
    if (!t.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid()) t = QDateTime(day, QTime(0, 0), Qt::UTC);
    }
    if (!t.isValid()) return {};
    if (t.timeSpec() == Qt::LocalTime) t.setTimeSpec(Qt::UTC);  // no zone given: UTC
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

TelemetryFetch::TelemetryFetch(FetchRequest request, HttpRetryPolicy policy, QObject* parent)
    : QObject(parent), request_(std::move(request)), policy_(policy) {
    // Each throttle or retry arms one wait, which ends in exactly one Get.
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, &TelemetryFetch::Get);
    connect(&manager_, &QNetworkAccessManager::finished, this, &TelemetryFetch::OnReply);
}

void TelemetryFetch::Start() {
    page_ = FirstPageUrl(request_);
    Get();
}

void TelemetryFetch::Get() {
    QNetworkRequest get(page_);
    if (!request_.token.isEmpty()) get.setRawHeader("Authorization", "Token " + request_.token);
    get.setRawHeader("Accept", "application/json");
    // Each attempt is cut off after the policy's timeout.
    get.setTransferTimeout(policy_.timeoutMs);
    manager_.get(get);
}

void TelemetryFetch::OnReply(QNetworkReply* reply) {
    // deleteLater, not delete, because the reply is still in use while its finished signal is
    // being handled.
    reply->deleteLater();
    // result_.pages rises only in TakePage, so this is the number of the page that the reply
    // answers, used in messages.
    const long page = result_.pages + 1;
    switch (OutcomeOf(*reply)) {
    case HttpOutcome::Success: {
        // A good page resets both counters, so the limits apply only to failures in a row.
        retries_ = 0;
        throttles_ = 0;
        QUrl next;
        if (!TakePage(reply->readAll(), next)) return;
        if (next.isEmpty()) {
            Finish();
            return;
        }
        // A relative "next" is resolved against the current page; a link back to that same page
        // would loop without end, so it ends the fetch.
        const QUrl following = page_.resolved(next);
        if (following == page_) {
            Finish(QStringLiteral("page %1: its \"next\" leads back to the same page").arg(page));
            return;
        }
        page_ = following;
        Get();
        return;
    }
    case HttpOutcome::RetryAfter: {
        if (++throttles_ > kMaxThrottles) {
            Finish(QStringLiteral("page %1: still throttled (HTTP 429) after %2 waits").arg(page).arg(kMaxThrottles));
            return;
        }
        // Waits as long as Retry-After asks, as RetryAfterMs reads it, or the policy's first
        // backoff when that gives nothing; 429s are counted apart from other retries.
        const int ms = RetryAfterMs(reply->rawHeader("Retry-After"), policy_).value_or(policy_.firstBackoffMs);
        emit progress(QStringLiteral("page %1: throttled (HTTP 429), waiting %2 s").arg(page).arg(ms / 1000.0));
        wait_.start(ms);
        return;
    }
    case HttpOutcome::Retry: {
        ++retries_;
        // A negative maxRetries means retries have no limit.
        if (policy_.maxRetries >= 0 && retries_ > policy_.maxRetries) {
            Finish(QStringLiteral("page %1: %2 (tried %3 times)").arg(page).arg(AnswerText(*reply)).arg(retries_));
            return;
        }
        const int ms = BackoffMs(retries_, policy_);
        emit progress(QStringLiteral("page %1: %2, trying again in %3 s").arg(page).arg(AnswerText(*reply)).arg(ms / 1000.0));
        wait_.start(ms);
        return;
    }
    case HttpOutcome::Fail: {
        QString detail;
        // Adds the API's "detail" text when the error body is a JSON object with a string
        // "detail".
        const QJsonDocument body = QJsonDocument::fromJson(reply->readAll());
        if (body.isObject() && body.object().value(QStringLiteral("detail")).isString()) {
            detail = QStringLiteral(" (%1)").arg(body.object().value(QStringLiteral("detail")).toString());
        }
        Finish(QStringLiteral("page %1: %2%3").arg(page).arg(AnswerText(*reply), detail));
        return;
    }
    }
}

bool TelemetryFetch::TakePage(const QByteArray& body, QUrl& next) {
    // The page is counted before parsing so that a failure message names it.
    const long page = ++result_.pages;
    const NetworkList list = ListNetworkItems(Bytes(body), LogForm::ApiJson);
    if (list.error) {
        Finish(QStringLiteral("page %1: the answer is not the API's JSON: %2")
                   .arg(page)
                   .arg(QString::fromStdString(list.error->description)));
        return false;
    }
    // Items give offsets into the body, so the hex and time texts are cut from this view of it.
    const std::string_view text(body.constData(), static_cast<std::size_t>(body.size()));
    auto unreadable = list.unreadable;
    long taken = 0;
    for (const NetworkItem& item : list.items) {
        FetchedFrame frame;
        // A result whose hex cannot be read is noted by its position and skipped; the rest become
        // frames.
        if (auto problem = AppendHexBytes(text.substr(item.hexOffset, item.hexLength), frame.bytes)) {
            unreadable.emplace_back(item.where, *problem);
            continue;
        }
        const auto time = ParseNetworkTime(text.substr(item.timeOffset, item.timeLength));
        frame.timeNs = time->ns;
        frame.time = time->text;
        result_.frames.push_back(std::move(frame));
        ++taken;
    }
    // Sorting merges the lister's unreadable results with those of the hex check into result
    // order.
    std::sort(unreadable.begin(), unreadable.end());
    for (const auto& [index, reason] : unreadable) {
        ++result_.unreadable;
        if (result_.unreadableTexts.size() < kKeptUnreadable) {
            result_.unreadableTexts.push_back("page " + std::to_string(page) + ", result " + std::to_string(index) +
                                              ": " + reason);
        }
    }
    emit progress(QStringLiteral("page %1: %2 frames, %3 in all").arg(page).arg(taken).arg(result_.frames.size()));

    // The body is parsed again only for "next"; a missing, non-string or empty value leaves next
    // empty, which ends the fetch.
    const QJsonDocument json = QJsonDocument::fromJson(body);
    if (json.isObject()) {
        const QJsonValue link = json.object().value(QStringLiteral("next"));
        if (link.isString() && !link.toString().isEmpty()) next = QUrl(link.toString());
    }
    return true;
}

void TelemetryFetch::Finish(QString failure) {
    result_.failure = std::move(failure);
    // Pages come newest first: taken from the end, frames of equal time keep
    // the order in which the server received them.
    auto& frames = result_.frames;
    // For example, times 30, 20, 20, 10 are reversed to 10, 20, 20, 30 first, so the stable sort
    // then keeps the two 20s in arrival order.
    if (frames.size() > 1 && frames.front().timeNs > frames.back().timeNs) std::reverse(frames.begin(), frames.end());
    std::stable_sort(frames.begin(), frames.end(),
                     [](const FetchedFrame& a, const FetchedFrame& b) { return a.timeNs < b.timeNs; });
    emit finished();
}

}  // namespace palux
