#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include "network/http_retry.h"

class QNetworkReply;

namespace palux {

inline constexpr char kDefaultDbServer[] = "https://db.satnogs.org";

// What to download from the database's telemetry API.
struct FetchRequest {
    QString server = QString::fromLatin1(kDefaultDbServer);
    std::uint32_t norad = 0;
    QString from;       // ISO UTC ("2026-06-01T00:00:00Z"); empty: from the first frame
    QString to;         // the same; empty: up to the last frame
    QByteArray token;   // the API key; never shown in a message
};

// The address of the first page: {server}/api/telemetry/?satellite=N with
// start and end when given.
QUrl FirstPageUrl(const FetchRequest& request);

// A time given on the command line ("2026-06-01", "2026-06-01T08:00",
// "2026-06-01T08:00:13Z"; UTC unless it says otherwise) in the API's form
// "2026-06-01T08:00:13Z"; empty when it cannot be read.
QString ApiTimeText(const QString& text);

// One frame downloaded: its time and the AX.25 bytes.
struct FetchedFrame {
    std::int64_t timeNs = 0;
    std::string time;  // the text of our timestamp frames, "YYYY-MM-DD HH:MM:SS[.zzz]"
    std::vector<std::uint8_t> bytes;
};

struct FetchResult {
    std::vector<FetchedFrame> frames;  // oldest first; equal times in the order the server received them
    long pages = 0;
    long unreadable = 0;                   // results left out
    std::vector<std::string> unreadableTexts;  // "page 2, result 3: no timestamp", the first 100
    QString failure;                       // empty when every page was read
};

// Downloads the frames of one satellite, page by page: follows "next" to the
// end, waits as Retry-After says on 429, and tries again after network
// errors and 5xx with a backoff. Any other answer ends the download.
// Each page's JSON is read by the readers of the network's files, so that
// a result is refused for the same reasons as in a saved file.
class TelemetryFetch : public QObject {
    Q_OBJECT
public:
    TelemetryFetch(FetchRequest request, HttpRetryPolicy policy, QObject* parent = nullptr);

    // Begins the download; finished() follows.
    void Start();
    const FetchResult& Result() const { return result_; }

signals:
    // A line of progress ("page 3: 25 frames, 75 in all").
    void progress(const QString& line);
    void finished();

private:
    void Get();
    void OnReply(QNetworkReply* reply);
    // Takes a page's frames; false when it is not the API's JSON.
    bool TakePage(const QByteArray& body, QUrl& next);
    void Finish(QString failure = {});

    FetchRequest request_;
    HttpRetryPolicy policy_;
    QNetworkAccessManager manager_;
    QTimer wait_;
    QUrl page_;
    int retries_ = 0;
    int throttles_ = 0;
    FetchResult result_;
};

}  // namespace palux
