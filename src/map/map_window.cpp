/*
 * Builds the map window around a MapView and a side column for element sets and passes, and keeps
 * them in step with the record store, the station and a clock. Follow rebuilds the view only when
 * the store's address or counts have changed. SetTle creates the Sgp4 propagator that Tick,
 * UpdatePasses and UpdateResiduals need, and starts the timer that calls Tick every five seconds.
 * Tick redraws the orbit overlay and rebuilds the passes list only when it has gone stale.
 * Residuals reach the view by record number, and their median goes into the summary line.
 */
#include "map/map_window.h"

#include <cmath>

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "map/map_view.h"
#include "map/orbit_overlay.h"

namespace palux {

namespace {

constexpr int kTickMs = 5000;  // the spacecraft moves about 40 km in that time

}  // namespace

QString MapSummaryText(const GroundTrack& track, const QLocale& locale) {
    return QStringLiteral("Records on the map: %1, tracks: %2, without a GPS fix: %3")
        .arg(locale.toString(static_cast<qlonglong>(track.points.size())))
        .arg(locale.toString(static_cast<qlonglong>(track.TrackCount())))
        .arg(locale.toString(track.noFix));
}

QString MapSummaryText(const GroundTrack& track, const QLocale& locale, const ResidualReport* residuals) {
    QString text = MapSummaryText(track, locale);
    // The median is added only when at least one record has a residual.
    if (residuals != nullptr && !residuals->residuals.empty()) {
        text += QStringLiteral(", median GPS-to-TLE distance: %1 km")
                    .arg(locale.toString(residuals->distance.median, 'f', 2));
    }
    return text;
}

MapWindow::MapWindow(const QStringList& imagePaths, QWidget* parent)
    : QWidget(parent, Qt::Window), clock_(SystemSeconds) {
    setObjectName(QStringLiteral("MapWindow"));
    setWindowTitle(QStringLiteral("Map"));
    view_ = new MapView(imagePaths, this);
    view_->setObjectName(QStringLiteral("MapView"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("MapSummary"));

    loadTle_ = new QPushButton(QStringLiteral("Load TLE..."), this);
    loadTle_->setObjectName(QStringLiteral("LoadTleButton"));
    tleLabel_ = new QLabel(QStringLiteral("No TLE loaded"), this);
    tleLabel_->setObjectName(QStringLiteral("TleLabel"));
    tleLabel_->setWordWrap(true);
    nextPass_ = new QLabel(this);
    nextPass_->setObjectName(QStringLiteral("NextPass"));
    nextPass_->setWordWrap(true);
    passesList_ = new QListWidget(this);
    passesList_->setObjectName(QStringLiteral("PassesList"));
    // The list only shows passes, so nothing in it can be selected.
    passesList_->setSelectionMode(QAbstractItemView::NoSelection);

    auto* side = new QVBoxLayout;
    side->addWidget(loadTle_);
    side->addWidget(tleLabel_);
    side->addWidget(nextPass_);
    side->addWidget(new QLabel(QStringLiteral("Passes over the station (UTC):"), this));
    side->addWidget(passesList_, 1);
    auto* sideBox = new QWidget(this);
    sideBox->setLayout(side);
    sideBox->setFixedWidth(290);

    auto* row = new QHBoxLayout;
    row->addWidget(view_, 1);
    row->addWidget(sideBox);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(row, 1);
    layout->addWidget(summary_);
    // Clicks on the view are passed on unchanged as this window's own signal.
    connect(view_, &MapView::recordClicked, this, &MapWindow::recordClicked);
    connect(loadTle_, &QPushButton::clicked, this, &MapWindow::ChooseTleFile);

    timer_ = new QTimer(this);
    // Only SetTle starts the timer, so without an element set Tick runs only when called directly.
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &MapWindow::Tick);
    resize(1280, 560);
}

void MapWindow::Follow(const RecordStore& store, int record) {
    // Comparing the address, append count and record count shows whether the view must be rebuilt;
    // otherwise only the highlight moves.
    if (&store != shownStore_ || store.AppendCount != shownAppends_ || store.RecordCount != shownCount_) {
        shownStore_ = &store;
        shownAppends_ = store.AppendCount;
        shownCount_ = store.RecordCount;
        // Order matters: the view gets its new track first, UpdateResiduals reads shownStore_, and
        // UpdateSummary reads both the track and the residuals.
        view_->SetRecords(store);
        UpdateResiduals();
        UpdateSummary();
    }
    view_->SetHighlight(record);
}

void MapWindow::SetStation(std::optional<GeoPoint> station, double heightM) {
    station_ = station;
    stationHeightM_ = heightM;
    view_->SetStation(station);
    // The passes depend on the station, and Tick refreshes the next-pass text, including the
    // no-station case.
    UpdatePasses();
    Tick();
}

void MapWindow::SetNumberLocale(const QLocale& locale) {
    locale_ = locale;
    view_->SetNumberLocale(locale);
    UpdateSummary();
    UpdatePasses();
}

void MapWindow::SetSpacecraftName(const QString& name) { spacecraftName_ = name; }

void MapWindow::SetClock(std::function<double()> clock) {
    clock_ = std::move(clock);
    // Zero makes the next Tick rebuild the passes list at the new clock's time.
    passesFrom_ = 0.0;
    Tick();
}

std::optional<QString> MapWindow::LoadTle(const QString& path) {
    // QFile::encodeName gives the path in the file system's encoding.
    const TleReadResult read = ReadTleFile(QFile::encodeName(path).toStdString());
    if (read.error) return QString::fromStdString(TleProblemText(path.toStdString(), *read.error));
    const Tle* chosen = FindTleByName(read.sets, spacecraftName_.toStdString());
    // When no set is named like the spacecraft, the file's first set is used.
    SetTle(chosen != nullptr ? *chosen : read.sets.front());
    emit tleLoaded(*tle_);
    return std::nullopt;
}

void MapWindow::SetTle(const Tle& tle) {
    tle_ = tle;
    // tle_ is always set together with sgp4_, so code that has checked sgp4_ may use tle_.
    sgp4_.emplace(tle);
    // The epoch is rounded to whole milliseconds for the label.
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(std::llround(tle.EpochUnixSeconds() * 1000.0), Qt::UTC);
    tleLabel_->setText(QStringLiteral("%1 (%2), epoch %3 UTC")
                           .arg(tle.name.empty() ? QStringLiteral("satellite") : QString::fromStdString(tle.name))
                           .arg(tle.norad)
                           .arg(epoch.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    // Resetting to zero makes the passes list rebuild for the new set.
    passesFrom_ = 0.0;
    UpdateResiduals();
    UpdateSummary();
    // Tick runs first so the overlay appears at once; start() then begins the five-second cadence,
    // restarting the timer if it is already running.
    Tick();
    timer_->start();
}

void MapWindow::ChooseTleFile() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Load TLE"), QString(),
                                                      QStringLiteral("Element sets (*.tle *.txt);;All files (*)"));
    // Cancelling the dialog gives an empty path.
    if (path.isEmpty()) return;
    if (const std::optional<QString> error = LoadTle(path)) {
        QMessageBox::warning(this, QStringLiteral("Load TLE"), *error);
    }
}

void MapWindow::Tick() {
    if (!sgp4_) {
        // An empty overlay clears any spacecraft drawing left over from earlier.
        view_->SetOrbitOverlay({});
        return;
    }
    const double now = clock_();
    view_->SetOrbitOverlay(MakeOrbitOverlay(*sgp4_, now));
    // The list starts again once its first pass is over.
    if (passesFrom_ == 0.0 || (!passes_.empty() && passes_.front().los.unixSeconds < now) ||
        std::fabs(now - passesFrom_) > 3600.0) {
        // Also rebuilt when the list was never built (passesFrom_ is 0), or when the clock is more
        // than an hour from the list's start in either direction; for example, a list built at
        // 1000 s is rebuilt at 4700 s.
        UpdatePasses();
    }
    // An element set without a name shows the spacecraft name instead.
    const QString name = tle_->name.empty() ? spacecraftName_ : QString::fromStdString(tle_->name);
    // NextPassText returns an empty string when no pass lies ahead.
    nextPass_->setText(station_ ? NextPassText(name, passes_, now) : QStringLiteral("No station in conf.ini"));
}

void MapWindow::UpdatePasses() {
    // Cleared first, so without a station or a set the list stays empty and passesFrom_ keeps its
    // old value.
    passesList_->clear();
    passes_.clear();
    if (!sgp4_ || !station_) return;
    const double now = clock_();
    // Records where the list starts, for Tick's staleness checks.
    passesFrom_ = now;
    // Passes are searched from now to 48 hours ahead, with the station at its stored height.
    passes_ = FindPasses(*sgp4_, MakeStation({station_->latDeg, station_->lonDeg, stationHeightM_}),
                         {now, now + kPassesListHours * 3600.0, 0.0});
    for (const Pass& p : passes_) passesList_->addItem(PassListText(p, locale_));
    // A placeholder line makes an empty search visible.
    if (passes_.empty()) passesList_->addItem(QStringLiteral("No pass in the next %1 hours").arg(kPassesListHours));
}

void MapWindow::UpdateResiduals() {
    residuals_.reset();
    if (!sgp4_ || shownStore_ == nullptr) {
        view_->SetResiduals({});
        return;
    }
    residuals_ = ComputeResiduals(*shownStore_, *sgp4_);
    // One slot per record number plus slot 0, all NaN at first, matching MapView::ResidualOf,
    // where NaN means no value.
    std::vector<double> byRecord(static_cast<std::size_t>(std::max(shownStore_->RecordCount, 0)) + 1, std::nan(""));
    for (const Residual& r : residuals_->residuals) byRecord[static_cast<std::size_t>(r.record)] = r.DistanceKm();
    view_->SetResiduals(std::move(byRecord));
}

void MapWindow::UpdateSummary() {
    // Passes nullptr when there are no residuals, which gives the summary without the median.
    summary_->setText(MapSummaryText(view_->Track(), locale_, residuals_ ? &*residuals_ : nullptr));
}

}  // namespace palux
