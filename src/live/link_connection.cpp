/*
 * Drives one link device through connecting, retrying and stopping, and reports each state change
 * with statusChanged. It hands the open device out through deviceOpened and deviceClosing, while
 * device callbacks lead to OnOpened and OnEnded. When reconnecting is on, each ending waits on a
 * single-shot timer whose delay doubles up to a ceiling and starts afresh after a successful
 * connection.
 */
#include "live/link_connection.h"

#include <algorithm>

#include "live/link_device.h"

namespace palux {

QString StatusText(const LinkStatus& status, const LinkSettings& link) {
    const QString where = link.Describe();
    switch (status.state) {
        case LinkState::Connecting: return QStringLiteral("connecting to %1").arg(where);
        case LinkState::Connected: return QStringLiteral("connected to %1").arg(where);
        case LinkState::WaitingToRetry:
            return QStringLiteral("%1: %2; trying again in %3 s")
                .arg(where, status.reason, QString::number(status.retryInMs / 1000.0));
        case LinkState::Idle: break;
    }
    return status.reason.isEmpty() ? QStringLiteral("disconnected from %1").arg(where)
                                   : QStringLiteral("%1: %2").arg(where, status.reason);
}

LinkConnection::LinkConnection(const LinkSettings& link, const RetryTimings& timings, bool reconnect, QObject* parent)
    : QObject(parent),
      link_(link),
      timings_(timings),
      reconnect_(reconnect),
      device_(MakeLinkDevice(link, timings.connectTimeoutMs)),
      delayMs_(timings.firstDelayMs) {
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, [this] {
        ++reconnects_;
        Attempt();
    });
    device_->opened = [this] { OnOpened(); };
    device_->ended = [this](const QString& reason) { OnEnded(reason); };
}

LinkConnection::~LinkConnection() {
    // The callbacks are cleared before Close, so nothing the device reports while closing reaches
    // this object as it is destroyed.
    device_->opened = nullptr;
    device_->ended = nullptr;
    device_->Close();
}

void LinkConnection::Start() {
    // Calling Start while connecting, connected or waiting to retry does nothing.
    if (status_.state != LinkState::Idle) return;
    delayMs_ = timings_.firstDelayMs;
    wasConnected_ = false;
    Attempt();
}

void LinkConnection::Stop() {
    retryTimer_.stop();
    if (status_.state == LinkState::Connected) emit deviceClosing(device_->Device());
    device_->Close();
    if (status_.state != LinkState::Idle) SetStatus(LinkState::Idle, QString());
}

void LinkConnection::Attempt() {
    // The previous reason is kept, so the status during a retry still tells why the last attempt
    // ended.
    SetStatus(LinkState::Connecting, status_.reason);
    device_->Open();
}

void LinkConnection::OnOpened() {
    wasConnected_ = true;
    delayMs_ = timings_.firstDelayMs;  // a good connection: start the delays afresh
    SetStatus(LinkState::Connected, QString());
    emit deviceOpened(device_->Device());
}

void LinkConnection::OnEnded(const QString& reason) {
    if (status_.state == LinkState::Connected) emit deviceClosing(device_->Device());
    device_->Close();
    if (!reconnect_) {
        SetStatus(LinkState::Idle, reason);
        // wasConnected_ is reset only by Start, so it tells whether any attempt since then
        // succeeded.
        emit finished(wasConnected_);
        return;
    }
    const int delay = delayMs_;
    // Example: with a first delay of 1000 ms and a longest of 8000 ms, the waits run 1000, 2000,
    // 4000, 8000, 8000.
    delayMs_ = std::min(delayMs_ * 2, timings_.longestDelayMs);
    SetStatus(LinkState::WaitingToRetry, reason, delay);
    retryTimer_.start(delay);
}

void LinkConnection::SetStatus(LinkState state, const QString& reason, int retryInMs) {
    status_ = LinkStatus{state, reason, retryInMs};
    emit statusChanged(status_);
}

}  // namespace palux
