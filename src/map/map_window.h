#pragma once

#include <cstdint>
#include <optional>

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "decoding/record_store.h"
#include "geo/ground_track.h"
#include "geo/visibility_circle.h"

class QLabel;

namespace palux {

class MapView;

// The line under the map: "Records on the map: 303, tracks: 12, without a GPS fix: 6".
QString MapSummaryText(const GroundTrack& track, const QLocale& locale);

// The map window: a resizable window of its own beside the main window,
// holding the map and a line that counts what it shows.
class MapWindow : public QWidget {
    Q_OBJECT

public:
    explicit MapWindow(const QStringList& imagePaths, QWidget* parent = nullptr);

    MapView* View() const { return view_; }
    QLabel* Summary() const { return summary_; }

    // Shows the store's records, reading them again when the store changed
    // since the last call, and highlights `record` (0: none).
    void Follow(const RecordStore& store, int record);
    void SetStation(std::optional<GeoPoint> station);
    void SetNumberLocale(const QLocale& locale);

signals:
    // A point on the map was clicked.
    void recordClicked(int record);

private:
    MapView* view_ = nullptr;
    QLabel* summary_ = nullptr;
    QLocale locale_;
    // What the map was built from: the store and its counts at that time.
    const RecordStore* shownStore_ = nullptr;
    std::uint64_t shownAppends_ = 0;
    std::int32_t shownCount_ = -1;
};

}  // namespace palux
