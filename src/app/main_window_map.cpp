// The map window beside the main window: opened from the menu bar, following
// the record shown, and showing the record of a clicked point.
#include <QScrollBar>

#include "app/main_window.h"
#include "decoding/spacecraft.h"
#include "map/map_window.h"

namespace palux {

void MainWindow::OnMap() {
    if (!mapWindow_) {
        mapWindow_ = new MapWindow(earthImagePaths_, this);
        mapWindow_->setAttribute(Qt::WA_DeleteOnClose);
        mapWindow_->SetNumberLocale(Forms().numbers);
        mapWindow_->SetStation(choices_.Station, session_.Settings().stationHeightM.value_or(0.0));
        mapWindow_->SetClock(clock_);
        const std::string_view name = SpacecraftName(session_.Spacecraft());
        mapWindow_->SetSpacecraftName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        // The session's set of the chosen spacecraft (conf.ini's TLE_PATH);
        // a set the user loads on the map becomes the session's.
        if (session_.SpacecraftTle()) {
            mapWindow_->SetTle(*session_.SpacecraftTle());
        } else if (!session_.TleProblem().isEmpty()) {
            ShowStatus(session_.TleProblem());
        }
        connect(mapWindow_, &MapWindow::tleLoaded, this, [this](const Tle& tle) { session_.UseTles({tle}); });
        connect(mapWindow_, &MapWindow::recordClicked, this, &MainWindow::ShowRecordFromMap);
        // Where it stood when it last closed, in this run or the one before.
        if (!mapGeometry_.isEmpty()) mapWindow_->restoreGeometry(mapGeometry_);
        FitIntoScreen(*mapWindow_);  // a laptop's screen is smaller than the map's first size
        mapWindow_->installEventFilter(this);
        FollowOnMap(mapRecord_);
    }
    mapWindow_->show();
    mapWindow_->raise();
    mapWindow_->activateWindow();
}

void MainWindow::FollowOnMap(int n) {
    mapRecord_ = n;
    if (!mapWindow_) return;
    const RecordStore& store = Records();
    mapWindow_->Follow(store, n >= 1 && n <= store.RecordCount ? n : 0);
}

void MainWindow::ShowRecordFromMap(int n) {
    // Through the scroll bar, so that the counter and the record agree.
    if (hscroll1_->value() == n) {
        OnScrollChanged(n);
    } else {
        hscroll1_->setValue(n);
    }
}

}  // namespace palux
