// Live reception in the window: File > Connect to TNC... and Disconnect.
// The model's link decodes, logs and keeps the selected spacecraft's
// beacons in the store; the window shows them, refreshing at most four
// times a second, with the link's state and counts on the status line.
#include <algorithm>

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include "app/main_window.h"
#include "live/live_receiver.h"

namespace palux {

namespace {
constexpr int kLiveRefreshMs = 250;
}

void MainWindow::OnConnectToTnc() {
    const std::optional<LinkSettings> link = linkChooser_(this, LoadLastLink(linkIniPath_));
    if (!link) return;
    SaveLastLink(linkIniPath_, *link);
    ConnectTo(*link);
}

void MainWindow::OnDisconnect() { Disconnect(); }

void MainWindow::ConnectTo(const LinkSettings& link) {
    Disconnect();
    ResetForOpen();
    liveShownCount_ = -1;
    {
        const QSignalBlocker block(hscroll1_);
        hscroll1_->setMaximum(1);
        hscroll1_->setValue(1);
    }

    LiveOptions options;
    options.link = link;
    options.timings = retryTimings_;
    options.spacecraftId = model_.Spacecraft();
    if (logPlace_) {
        options.log = *logPlace_;
    } else {
        options.log.folder = DefaultLogFolder(confLogPath_);
    }
    // The link empties the selection and CurrentFile: the reception log takes its place.
    LiveReceiver& live = model_.MakeLink(options);
    // A full store's hex lines, so that a burst does not copy the log as it grows.
    hexLog_.reserve(std::size_t{kStoreCapacity} * 700);
    if (!liveRefresh_) {
        liveRefresh_ = new QTimer(this);
        liveRefresh_->setSingleShot(true);
        liveRefresh_->setInterval(kLiveRefreshMs);
        connect(liveRefresh_, &QTimer::timeout, this, &MainWindow::RefreshLive);
    }
    menuDisconnect_->setEnabled(true);
    live.Start();
    RefreshLive();
}

void MainWindow::Disconnect() {
    if (!model_.Live()) return;
    model_.Disconnect();  // reads what has arrived, flushes and closes the log; RefreshLive on linkStopped
    if (liveRefresh_) liveRefresh_->stop();
    menuDisconnect_->setEnabled(false);
}

void MainWindow::ScheduleLiveRefresh() {
    if (liveRefresh_ && !liveRefresh_->isActive()) liveRefresh_->start();
}

void MainWindow::RefreshLive() {
    const LiveReceiver* live = model_.Live();
    if (!live) return;
    const int count = state_.decoder->Store.RecordCount;
    if (count != liveShownCount_) {
        liveShownCount_ = count;
        // Follows the newest record while the scroll bar stands at the last
        // one; otherwise the user's record stays.
        const bool follow = hscroll1_->value() >= hscroll1_->maximum();
        {
            const QSignalBlocker block(hscroll1_);
            hscroll1_->setMaximum(std::max(1, count));
            if (follow) hscroll1_->setValue(std::max(1, count));
        }
        WriteCounter();
        ShowRecordAt(hscroll1_->value());
        PlotFieldAt(state_.ChartFields.empty() ? state_.SelectedField : state_.ChartFields.front());
    }
    text4_->setText(LiveStatusText());
    text4_->setCursorPosition(0);
}

QString MainWindow::LiveStatusText() const {
    const LiveReceiver& live = *model_.Live();
    const LiveCounts& c = live.Counts();
    QString text = QStringLiteral("%1; %2 frames, %3 beacons, %4 bytes, %5 dropped, %6 reconnects")
                       .arg(StatusText(live.Status(), live.Options().link))
                       .arg(c.frames)
                       .arg(c.beacons)
                       .arg(c.bytes)
                       .arg(c.droppedFrames)
                       .arg(c.reconnects);
    if (model_.LiveStoreFull()) {
        text += QStringLiteral("; record store full (%1): new beacons are logged only").arg(kStoreCapacity);
    }
    if (!model_.LiveLogProblem().isEmpty()) text += QStringLiteral("; ") + model_.LiveLogProblem();
    return text;
}

}  // namespace palux
