#include "db_stand_in.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace palux::test {

// Lives in the stand-in's thread: reads each request, answers, closes.
class DbStandIn::Server : public QTcpServer {
public:
    // Connections taken while `refusing_` is set are aborted at once. Every other socket is read
    // on each readyRead and deleted after it disconnects.
    explicit Server(DbStandIn& owner) : owner_(owner) {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                if (refusing_) {
                    socket->abort();
                    socket->deleteLater();
                    continue;
                }
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool refusing_ = false;

private:
    // Bytes pile up per socket across readyRead calls. Until the blank line after the head and the
    // whole Content-Length body are in, this returns and waits for more.
    void Read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        StandInRequest request;
        // Lines split on '\n' keep their '\r', and trimmed() drops it. A header that comes twice
        // keeps its last value.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype length = 0;
        for (qsizetype k = 1; k < lines.size(); ++k) {
            const qsizetype colon = lines[k].indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = lines[k].left(colon).trimmed().toLower();
            request.headers[name] = lines[k].mid(colon + 1).trimmed();
            if (name == "content-length") length = lines[k].mid(colon + 1).trimmed().toLongLong();
        }
        // For example, a head ending at offset 100 followed by Content-Length 12 needs 100 + 4 +
        // 12 = 116 bytes before it is answered.
        if (buffer.size() < headEnd + 4 + length) return;
        request.body = buffer.mid(headEnd + 4, length);
        // The entry is dropped before answering, so a socket that sends another request starts
        // over with an empty buffer.
        buffers_.erase(socket);
        const StandInAnswer answer = owner_.AnswerFor(request);
        // Every response says JSON and Connection: close, and it is followed by
        // disconnectFromHost. Extra headers go after the fixed ones.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " " + Reason(answer.status) + "\r\n";
        out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
               "\r\nConnection: close\r\n";
        for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
        out += "\r\n" + answer.body;
        socket->write(out);
        socket->disconnectFromHost();
    }
    // Gives the reason phrase for the statuses the tests use. Any other code gets "Status".
    static QByteArray Reason(int status) {
        switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
        }
    }

    DbStandIn& owner_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

// The blocking queued call means `port_` is already set when the constructor returns.
DbStandIn::DbStandIn() : context_(std::make_unique<QObject>()) {
    // The server is made, listens and is deleted in the stand-in's thread;
    // `context_` runs the calls there.
    context_->moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        context_.get(),
        [this] {
            server_ = new Server(*this);
            server_->listen(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

// The server is deleted in its own thread first, and only then is the thread stopped and joined.
DbStandIn::~DbStandIn() {
    QMetaObject::invokeMethod(context_.get(), [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void DbStandIn::SetPages(std::vector<QByteArray> results, bool bareArray) {
    std::lock_guard lock(mutex_);
    pages_ = std::move(results);
    bareArray_ = bareArray;
}

void DbStandIn::QueueAnswer(StandInAnswer answer) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(answer));
}

void DbStandIn::SetPostStatus(int status) {
    std::lock_guard lock(mutex_);
    postStatus_ = status;
}

// `refusing_` is read in the server's thread, so it is also written there, by a blocking call.
void DbStandIn::SetRefusing(bool refusing) {
    QMetaObject::invokeMethod(context_.get(), [this, refusing] { server_->refusing_ = refusing; },
                              Qt::BlockingQueuedConnection);
}

std::vector<StandInRequest> DbStandIn::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<StandInRequest> DbStandIn::Posts() const {
    std::vector<StandInRequest> posts;
    for (const StandInRequest& r : Requests()) {
        if (r.method == "POST") posts.push_back(r);
    }
    return posts;
}

// Every request is logged first. A queued answer then takes precedence over everything else, after
// that a POST gets `postStatus_`, and any other path outside /api/telemetry/ gets 404.
StandInAnswer DbStandIn::AnswerFor(const StandInRequest& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (!queued_.empty()) {
        StandInAnswer answer = queued_.front();
        queued_.pop_front();
        return answer;
    }
    if (request.method == "POST") return {postStatus_, "{}", {}};
    if (!request.target.startsWith("/api/telemetry/")) return {404, R"({"detail":"Not found."})", {}};
    if (bareArray_) return {200, "[" + (pages_.empty() ? QByteArray() : pages_[0]) + "]", {}};
    // A missing or non-numeric cursor reads as 0, the first page. With 2 pages, cursor=2 is past
    // the end and gets 404.
    const int page = QueryValue(request.target, QStringLiteral("cursor")).toInt();
    if (page < 0 || page >= static_cast<int>(pages_.size())) return {404, R"({"detail":"Invalid cursor"})", {}};
    QByteArray next = "null";
    if (page + 1 < static_cast<int>(pages_.size())) {
        // The "next" link is the request's own target with its cursor replaced. For example,
        // "/api/telemetry/?satellite=x&cursor=0" with three pages links to
        // "...satellite=x&cursor=1" on this server's port.
        QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(port_) + QString::fromLatin1(request.target));
        QUrlQuery query(url);
        query.removeAllQueryItems(QStringLiteral("cursor"));
        query.addQueryItem(QStringLiteral("cursor"), QString::number(page + 1));
        url.setQuery(query);
        next = "\"" + url.toEncoded() + "\"";
    }
    return {200, R"({"next": )" + next + R"(, "previous": null, "results": [)" + pages_[static_cast<std::size_t>(page)] + "]}", {}};
}

QString QueryValue(const QByteArray& target, const QString& name) {
    return QUrlQuery(QUrl::fromEncoded("http://x" + target)).queryItemValue(name, QUrl::FullyDecoded);
}

// '+' becomes a space before percent-decoding, so an encoded "%2B" still decodes to a plus.
std::vector<std::pair<QString, QString>> FormFields(const QByteArray& body) {
    std::vector<std::pair<QString, QString>> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray value = pair.mid(eq + 1);
        value.replace('+', ' ');
        fields.emplace_back(QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(eq))),
                            QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

}  // namespace palux::test
