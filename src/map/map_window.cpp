#include "map/map_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "map/map_view.h"

namespace palux {

QString MapSummaryText(const GroundTrack& track, const QLocale& locale) {
    return QStringLiteral("Records on the map: %1, tracks: %2, without a GPS fix: %3")
        .arg(locale.toString(static_cast<qlonglong>(track.points.size())))
        .arg(locale.toString(static_cast<qlonglong>(track.TrackCount())))
        .arg(locale.toString(track.noFix));
}

MapWindow::MapWindow(const QStringList& imagePaths, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("MapWindow"));
    setWindowTitle(QStringLiteral("Map"));
    view_ = new MapView(imagePaths, this);
    view_->setObjectName(QStringLiteral("MapView"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("MapSummary"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(view_, 1);
    layout->addWidget(summary_);
    connect(view_, &MapView::recordClicked, this, &MapWindow::recordClicked);
    resize(1024, 560);
}

void MapWindow::Follow(const RecordStore& store, int record) {
    if (&store != shownStore_ || store.AppendCount != shownAppends_ || store.RecordCount != shownCount_) {
        shownStore_ = &store;
        shownAppends_ = store.AppendCount;
        shownCount_ = store.RecordCount;
        view_->SetRecords(store);
        summary_->setText(MapSummaryText(view_->Track(), locale_));
    }
    view_->SetHighlight(record);
}

void MapWindow::SetStation(std::optional<GeoPoint> station) { view_->SetStation(station); }

void MapWindow::SetNumberLocale(const QLocale& locale) {
    locale_ = locale;
    view_->SetNumberLocale(locale);
    summary_->setText(MapSummaryText(view_->Track(), locale_));
}

}  // namespace palux
