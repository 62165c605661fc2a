/*
 * Sorts an HTTP reply into the four outcomes a retrying client acts on and works out the waits
 * that follow, a 429's Retry-After or a doubling backoff, both capped by the policy. It also turns
 * a reply into short message text. The functions keep no state: callers hold their own retry count
 * and timer.
 */
#include "network/http_retry.h"

#include <algorithm>

#include <QDateTime>

namespace palux {

HttpOutcome OutcomeOf(QNetworkReply& reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status < 300) return HttpOutcome::Success;
    if (status == 429) return HttpOutcome::RetryAfter;
    if (status >= 500 || status == 0) return HttpOutcome::Retry;  // 0: no answer at all
    return HttpOutcome::Fail;
}

std::optional<int> RetryAfterMs(const QByteArray& header, const HttpRetryPolicy& policy) {
    const QByteArray text = header.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool number = false;
    const long long seconds = text.toLongLong(&number);
    long long ms = 0;
    if (number) {
        if (seconds < 0) return std::nullopt;
        ms = seconds * 1000;
    } else {
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(text), Qt::RFC2822Date);
        if (!at.isValid()) return std::nullopt;
        // A date already past gives a wait of zero, not a negative one.
        ms = std::max<long long>(0, QDateTime::currentDateTimeUtc().msecsTo(at));
    }
    // Capped at maxRetryAfterS: with the default 3600, a header of "7200" gives 3600000 ms.
    return static_cast<int>(std::min<long long>(ms, static_cast<long long>(policy.maxRetryAfterS) * 1000));
}

int BackoffMs(int retry, const HttpRetryPolicy& policy) {
    long long ms = policy.firstBackoffMs;
    // Doubles once for each try after the first and stops doubling once the cap is reached. With
    // 1000 and 300000, retry 1 waits 1000 ms and retry 4 waits 8000 ms. Retry 10 reaches 512000,
    // which is then cut to 300000.
    for (int k = 1; k < retry && ms < policy.maxBackoffMs; ++k) ms *= 2;
    return static_cast<int>(std::min<long long>(ms, policy.maxBackoffMs));
}

QString AnswerText(QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Status 0 means no HTTP answer arrived, so the network error's text is used instead.
    if (status.isValid() && status.toInt() != 0) {
        const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return QStringLiteral("HTTP %1%2").arg(status.toInt()).arg(reason.isEmpty() ? QString() : " " + reason);
    }
    return reply.errorString();
}

}  // namespace palux
