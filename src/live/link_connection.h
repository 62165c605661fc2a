#pragma once

#include <memory>

#include <QIODevice>
#include <QObject>
#include <QString>
#include <QTimer>

#include "live/link_settings.h"

namespace palux {

enum class LinkState { Idle, Connecting, Connected, WaitingToRetry };

struct LinkStatus {
    LinkState state = LinkState::Idle;
    QString reason;      // why the last connection ended or failed; empty before
    int retryInMs = 0;   // WaitingToRetry: how long until the next attempt
};

// "connecting to 127.0.0.1:8001", "connected to ...", "waiting 2 s to try
// 127.0.0.1:8001 again (Connection refused)", "disconnected".
QString StatusText(const LinkStatus& status, const LinkSettings& link);

// How long to wait before trying again: the first delay after a failure,
// doubled after each further failure up to the longest, and back to the
// first after a good connection. Tests make them short.
struct RetryTimings {
    int firstDelayMs = 1000;
    int longestDelayMs = 30000;
    int connectTimeoutMs = 10000;  // a TCP connection not made by then fails
};

class LinkDevice;

// The connection manager: opens the link's device (a QTcpSocket or a
// QSerialPort), and when the peer closes, the connection fails or the
// device disappears, waits and tries again (unless `reconnect` is off).
// It hands each open device to whoever reads it (deviceOpened), lets them
// read what is left before it closes (deviceClosing), and reports every
// change of state.
class LinkConnection : public QObject {
    Q_OBJECT
public:
    LinkConnection(const LinkSettings& link, const RetryTimings& timings, bool reconnect, QObject* parent = nullptr);
    ~LinkConnection() override;

    void Start();
    // Closes the device (after deviceClosing) and stays idle.
    void Stop();

    const LinkStatus& Status() const { return status_; }
    const LinkSettings& Link() const { return link_; }
    // Attempts made after a lost connection or a failed attempt.
    qint64 Reconnects() const { return reconnects_; }
    // The delay before the next attempt if the current one fails.
    int NextDelayMs() const { return delayMs_; }

signals:
    void statusChanged(const palux::LinkStatus& status);
    // A connection is up: read `device` until deviceClosing.
    void deviceOpened(QIODevice* device);
    // The connection is over; the device still holds what arrived last.
    void deviceClosing(QIODevice* device);
    // Without reconnecting only: the link is over. `wasConnected`: a
    // connection had been made before it ended.
    void finished(bool wasConnected);

private:
    void Attempt();
    void OnOpened();
    void OnEnded(const QString& reason);
    void SetStatus(LinkState state, const QString& reason, int retryInMs = 0);

    LinkSettings link_;
    RetryTimings timings_;
    bool reconnect_;
    LinkStatus status_;
    std::unique_ptr<LinkDevice> device_;
    QTimer retryTimer_;
    int delayMs_;
    qint64 reconnects_ = 0;
    bool wasConnected_ = false;
};

}  // namespace palux

Q_DECLARE_METATYPE(palux::LinkStatus)
