// Live reception in the window: File > Connect to TNC... and Disconnect.
// The session's link decodes and logs every beacon and keeps the newest
// 10,000 of the selected spacecraft's; the window shows them, refreshing at
// most four times a second, with the link's state and counts on the status
// line.
#include <algorithm>

#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include "app/main_window.h"
#include "live/live_receiver.h"
#include "network/sids_share.h"

namespace palux {

namespace {
constexpr int kLiveRefreshMs = 250;

// A count with a comma between groups of three digits, whatever the
// system's region: 10,050.
QString GroupedCount(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }
}  // namespace

QString NewestShownText(qint64 received) {
    return QStringLiteral("Showing the newest %1 of %2 beacons received")
        .arg(GroupedCount(kStoreCapacity), GroupedCount(received));
}

void MainWindow::OnConnectToTnc() {
    const std::optional<LinkSettings> link = linkChooser_(this, session_.LastLink());
    if (!link) return;
    Disconnect();
    ClearForOpen();
    liveShownReceived_ = -1;
    liveShownLeft_ = 0;
    {
        const QSignalBlocker block(hscroll1_);
        hscroll1_->setMaximum(1);
        hscroll1_->setValue(1);
    }
    if (!liveRefresh_) {
        liveRefresh_ = new QTimer(this);
        liveRefresh_->setSingleShot(true);
        liveRefresh_->setInterval(kLiveRefreshMs);
        connect(liveRefresh_, &QTimer::timeout, this, &MainWindow::RefreshLive);
    }
    menuDisconnect_->setEnabled(true);
    // The link empties the store and the selection: the reception log
    // becomes the current file. The session keeps it as the last link.
    session_.Connect(*link);
    RefreshLive();
}

void MainWindow::Disconnect() {
    if (!session_.Live()) return;
    session_.Disconnect();  // reads what has arrived, flushes and closes the log; RefreshLive on linkStopped
    if (liveRefresh_) liveRefresh_->stop();
    menuDisconnect_->setEnabled(false);
}

void MainWindow::ScheduleLiveRefresh() {
    if (liveRefresh_ && !liveRefresh_->isActive()) liveRefresh_->start();
}

void MainWindow::RefreshLive() {
    if (!session_.Live()) return;
    const qint64 received = session_.LiveReceived();
    if (received != liveShownReceived_) {
        // Records that left the full store since the last refresh: the one
        // shown has moved that many places down, or has left itself.
        const qint64 left = std::max<qint64>(0, session_.LiveLeft() - liveShownLeft_);
        liveShownReceived_ = received;
        liveShownLeft_ = session_.LiveLeft();
        const int count = Records().RecordCount;
        // Follows the newest record while the scroll bar stands at the last
        // one; otherwise the user's record stays.
        const bool follow = hscroll1_->value() >= hscroll1_->maximum();
        {
            const QSignalBlocker block(hscroll1_);
            const int position = static_cast<int>(std::max<qint64>(1, hscroll1_->value() - left));
            hscroll1_->setMaximum(std::max(1, count));
            hscroll1_->setValue(follow ? std::max(1, count) : position);
        }
        WriteCounter();
        ShowRecordAt(hscroll1_->value());
        PlotChartFields();
    }
    ShowStatus(LiveStatusText());
}

QString MainWindow::LiveStatusText() const {
    const LiveReceiver& live = *session_.Live();
    const LiveCounts& c = live.Counts();
    QString text = QStringLiteral("%1; %2 frames, %3 beacons, %4 bytes, %5 dropped, %6 reconnects")
                       .arg(StatusText(live.Status(), live.Options().link))
                       .arg(c.frames)
                       .arg(c.beacons)
                       .arg(c.bytes)
                       .arg(c.droppedFrames)
                       .arg(c.reconnects);
    // Once records have left the full store, the line begins by saying so.
    if (session_.LiveLeft() > 0) text = NewestShownText(session_.LiveReceived()) + QStringLiteral("; ") + text;
    if (!session_.LiveLogProblem().isEmpty()) text += QStringLiteral("; ") + session_.LiveLogProblem();
    if (session_.Stale()) {
        text = StaleText(SpacecraftName(session_.Spacecraft()), session_.Settings().staleMinutes, session_.LastBeaconAt()) +
               QStringLiteral("; ") + text;
    }
    if (live.Options().link.shareWithSatnogs) {
        text += QStringLiteral("; ") +
                (session_.SidsProblem().isEmpty() && session_.Sids() ? SidsCountsText(session_.Sids()->Counts())
                                                                      : session_.SidsProblem());
    }
    if (const int pasted = session_.PastedCount(); pasted > 0) {
        text += QStringLiteral("; %1 %2 pasted").arg(pasted).arg(pasted == 1 ? "beacon" : "beacons");
    }
    return text;
}

}  // namespace palux
