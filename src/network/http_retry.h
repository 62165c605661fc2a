#pragma once

#include <optional>

#include <QByteArray>
#include <QNetworkReply>

namespace palux {

// How a client of the network's servers waits and tries again.
struct HttpRetryPolicy {
    int firstBackoffMs = 1000;   // after the first network error or 5xx; doubled each time
    int maxBackoffMs = 300000;   // never longer than this
    int maxRetries = 5;          // tries after the first one (-1: without end)
    int maxRetryAfterS = 3600;   // a longer Retry-After is cut to this
    int timeoutMs = 60000;       // a request without an answer this long is a network error
};

// What to do with an answer.
enum class HttpOutcome {
    Success,     // 2xx
    RetryAfter,  // 429: wait as the server says
    Retry,       // network error, time-out or 5xx: back off
    Fail,        // any other answer: trying again will not help
};

HttpOutcome OutcomeOf(QNetworkReply& reply);

// The wait that a 429's Retry-After asks for, in milliseconds: seconds, or
// an HTTP date; nothing when it is missing or unreadable.
std::optional<int> RetryAfterMs(const QByteArray& header, const HttpRetryPolicy& policy);

// The wait before try `retry` (from 1) after network errors or 5xx.
int BackoffMs(int retry, const HttpRetryPolicy& policy);

// "HTTP 404 Not Found" or the network error's text, for messages.
QString AnswerText(QNetworkReply& reply);

}  // namespace palux
