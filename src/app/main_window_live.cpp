// Live reception in the window: File > Connect to TNC... and Disconnect.
// The receiver decodes and logs; the window keeps the selected spacecraft's
// beacons in its store and shows them, refreshing at most four times a second.
#include <algorithm>

#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include "app/local_path.h"
#include "app/main_window.h"
#include "live/live_receiver.h"
#include "readers/kiss_reader.h"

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
    state_.List3.clear();
    list3_->clear();
    state_.CurrentFile.clear();
    liveShownCount_ = -1;
    liveStoreFull_ = false;
    liveLogProblem_.clear();
    {
        const QSignalBlocker block(hscroll1_);
        hscroll1_->setMaximum(1);
        hscroll1_->setValue(1);
    }

    LiveOptions options;
    options.link = link;
    options.timings = retryTimings_;
    options.spacecraftId = state_.decoder->SpacecraftId;
    if (logPlace_) {
        options.log = *logPlace_;
    } else {
        options.log.folder = DefaultLogFolder(confLogPath_);
    }
    // A full store's hex lines, so that a burst does not copy the log as it grows.
    hexLog_.reserve(std::size_t{kStoreCapacity} * 700);
    live_ = std::make_unique<LiveReceiver>(options);
    connect(live_.get(), &LiveReceiver::beaconDecoded, this, &MainWindow::OnLiveBeacon);
    connect(live_.get(), &LiveReceiver::hexLine, this, &MainWindow::OnLiveHexLine);
    connect(live_.get(), &LiveReceiver::statusChanged, this, &MainWindow::ScheduleLiveRefresh);
    connect(live_.get(), &LiveReceiver::countsChanged, this, &MainWindow::ScheduleLiveRefresh);
    connect(live_.get(), &LiveReceiver::logFailed, this, [this](const QString& path, const QString& reason) {
        liveLogProblem_ = QStringLiteral("cannot write %1: %2").arg(path, reason);
        ScheduleLiveRefresh();
    });
    connect(live_.get(), &LiveReceiver::logRecovered, this, [this] {
        liveLogProblem_.clear();
        ScheduleLiveRefresh();
    });
    if (!liveRefresh_) {
        liveRefresh_ = new QTimer(this);
        liveRefresh_->setSingleShot(true);
        liveRefresh_->setInterval(kLiveRefreshMs);
        connect(liveRefresh_, &QTimer::timeout, this, &MainWindow::RefreshLive);
    }
    menuDisconnect_->setEnabled(true);
    live_->Start();
    RefreshLive();
}

void MainWindow::Disconnect() {
    if (!live_) return;
    live_->Stop();  // reads what has arrived, then flushes and closes the log
    RefreshLive();  // the last records, and "disconnected" with the counts
    live_.reset();
    if (liveRefresh_) liveRefresh_->stop();
    menuDisconnect_->setEnabled(false);
}

void MainWindow::OnLiveBeacon(const TelemetryRecord& record) {
    if (liveHeld_) return;  // the reception log being read again holds it
    RecordStore& store = state_.decoder->Store;
    if (store.RecordCount >= kStoreCapacity) {
        liveStoreFull_ = true;  // the frame is logged all the same
    } else {
        store.Records[static_cast<std::size_t>(++store.RecordCount)] = record;
        ++store.AppendCount;
    }
    ScheduleLiveRefresh();
}

void MainWindow::OnLiveHexLine(const QByteArray& line) {
    if (liveHeld_) return;
    AppendHexLog(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
}

void MainWindow::ScheduleLiveRefresh() {
    if (liveRefresh_ && !liveRefresh_->isActive()) liveRefresh_->start();
}

void MainWindow::RefreshLive() {
    if (!live_) return;
    if (!live_->LogPath().isEmpty()) state_.CurrentFile = live_->LogPath();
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
    const LiveCounts& c = live_->Counts();
    QString text = QStringLiteral("%1; %2 frames, %3 beacons, %4 bytes, %5 dropped, %6 reconnects")
                       .arg(StatusText(live_->Status(), live_->Options().link))
                       .arg(c.frames)
                       .arg(c.beacons)
                       .arg(c.bytes)
                       .arg(c.droppedFrames)
                       .arg(c.reconnects);
    if (liveStoreFull_) text += QStringLiteral("; record store full (%1): new beacons are logged only").arg(kStoreCapacity);
    if (!liveLogProblem_.isEmpty()) text += QStringLiteral("; ") + liveLogProblem_;
    return text;
}

// The spacecraft switch while connected: the receiver decodes the other
// spacecraft from now on, and the reception log is read again. Beacons
// reported during that read are in the log already and come from the read.
bool MainWindow::RereadReceptionLog() {
    live_->SetSpacecraft(state_.decoder->SpacecraftId);
    liveStoreFull_ = false;
    if (!QFileInfo::exists(state_.CurrentFile)) {
        PostLoadRefresh();
        return true;
    }
    liveHeld_ = true;
    const bool read = !LoadKissFile(LocalBytes(state_.CurrentFile).toStdString(), *state_.decoder, *this).error;
    liveHeld_ = false;
    liveStoreFull_ = state_.decoder->Store.RecordCount >= kStoreCapacity;
    liveShownCount_ = state_.decoder->Store.RecordCount;
    return read;
}

}  // namespace palux
