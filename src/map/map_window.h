#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "decoding/record_store.h"
#include "geo/ground_track.h"
#include "geo/visibility_circle.h"
#include "orbit/passes.h"
#include "orbit/residuals.h"
#include "orbit/sgp4.h"
#include "orbit/tle.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace palux {

class MapView;

// The line under the map: "Records on the map: 303, tracks: 12, without a GPS fix: 6".
QString MapSummaryText(const GroundTrack& track, const QLocale& locale);
// With an element set: ", median GPS-to-TLE distance: 1.23 km" added.
QString MapSummaryText(const GroundTrack& track, const QLocale& locale, const ResidualReport* residuals);

// How many hours ahead the passes list looks.
inline constexpr double kPassesListHours = 48.0;

// The map window: a resizable window of its own beside the main window,
// holding the map, a line that counts what it shows and, beside the map,
// "Load TLE...", the element set shown, the next pass and the passes over
// the station. With an element set the map shows the predicted track, the
// spacecraft and its footprint, moving with the clock.
class MapWindow : public QWidget {
    Q_OBJECT

public:
    explicit MapWindow(const QStringList& imagePaths, QWidget* parent = nullptr);

    MapView* View() const { return view_; }
    QLabel* Summary() const { return summary_; }

    // Shows the store's records, reading them again when the store changed
    // since the last call, and highlights `record` (0: none).
    void Follow(const RecordStore& store, int record);
    // The station's place, and its height above the ellipsoid for the passes.
    void SetStation(std::optional<GeoPoint> station, double heightM = 0.0);
    void SetNumberLocale(const QLocale& locale);

    // Reads an element set file and shows the set named like the
    // spacecraft (else the first), reporting it by tleLoaded; the error
    // text when it cannot.
    std::optional<QString> LoadTle(const QString& path);
    void SetTle(const Tle& tle);
    // The spacecraft whose set is chosen from a file: "PALUX-1" at first.
    void SetSpacecraftName(const QString& name);
    // Seconds since 1970 UTC; the system clock unless a test sets another.
    void SetClock(std::function<double()> clock);
    // Moves the spacecraft, the predicted track, the next pass and the
    // passes list to the clock's time (the window's timer calls it).
    void Tick();

    const std::optional<Tle>& CurrentTle() const { return tle_; }
    const std::vector<Pass>& Passes() const { return passes_; }
    QListWidget* PassesList() const { return passesList_; }
    QLabel* NextPass() const { return nextPass_; }
    QLabel* TleLabel() const { return tleLabel_; }
    QPushButton* LoadTleButton() const { return loadTle_; }
signals:
    // A point on the map was clicked.
    void recordClicked(int record);
    // The user loaded this element set from a file.
    void tleLoaded(palux::Tle tle);

private:
    void ChooseTleFile();
    void UpdatePasses();
    void UpdateResiduals();
    void UpdateSummary();

    MapView* view_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* loadTle_ = nullptr;
    QLabel* tleLabel_ = nullptr;
    QLabel* nextPass_ = nullptr;
    QListWidget* passesList_ = nullptr;
    QTimer* timer_ = nullptr;
    std::function<double()> clock_;
    QString spacecraftName_ = QStringLiteral("PALUX-1");
    std::optional<Tle> tle_;
    std::optional<Sgp4> sgp4_;
    std::optional<GeoPoint> station_;
    double stationHeightM_ = 0.0;
    std::vector<Pass> passes_;
    double passesFrom_ = 0.0;
    std::optional<ResidualReport> residuals_;
    QLocale locale_;
    // What the map was built from: the store and its counts at that time.
    const RecordStore* shownStore_ = nullptr;
    std::uint64_t shownAppends_ = 0;
    std::int32_t shownCount_ = -1;
};

}  // namespace palux
