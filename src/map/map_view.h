#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "decoding/record_store.h"
#include "geo/ground_track.h"
#include "geo/visibility_circle.h"
#include "map/orbit_overlay.h"

namespace palux {

// Where a place lies on an equirectangular map of the given size: longitude
// -180 at the left edge, latitude 90 at the top.
QPointF MapPosition(double latDeg, double lonDeg, const QSizeF& size);

// The tooltip of a point: record number, reception time, latitude,
// longitude and height, one per line.
QString TrackPointToolTip(const TrackPoint& point, const TelemetryRecord& record, const QLocale& locale);
// The same with the record's distance from the element set's position.
QString TrackPointToolTip(const TrackPoint& point, const TelemetryRecord& record, const QLocale& locale,
                          std::optional<double> residualKm);

// The world map: a picture of the Earth (or a graticule when there is none),
// the records' ground tracks, one highlighted record, and the station with
// its visibility circle. Everything but the highlight is drawn once into a
// picture of the widget's size, so moving the highlight costs one copy.
class MapView : public QWidget {
    Q_OBJECT

public:
    // imagePaths: where to look for the Earth picture, first found wins.
    explicit MapView(const QStringList& imagePaths, QWidget* parent = nullptr);

    // Puts records 1..RecordCount on the map. The view reads their times for
    // tooltips, so the store must outlive it or the next call.
    void SetRecords(const RecordStore& store);
    // The station and its visibility circle for a 500 km orbit; nothing draws none.
    void SetStation(std::optional<GeoPoint> station);
    const std::optional<GeoPoint>& Station() const { return station_; }
    // Highlights a record; 0, or a record not on the map, highlights none.
    void SetHighlight(int record);
    void SetNumberLocale(const QLocale& locale);
    // The predicted track (dashed), the spacecraft now and its footprint,
    // drawn over everything else; an empty overlay draws none.
    void SetOrbitOverlay(OrbitOverlay overlay);
    // Each record's GPS-to-element-set distance (km) for its tooltip, by
    // record number; NaN where there is none. Empty: none at all.
    void SetResiduals(std::vector<double> residualKmByRecord);

    const OrbitOverlay& Overlay() const { return overlay_; }
    std::optional<double> ResidualOf(int record) const;
    int Highlight() const { return highlight_; }
    bool HasEarthImage() const { return !earth_.isNull(); }
    const GroundTrack& Track() const { return track_; }
    const std::vector<std::vector<GeoPoint>>& StationCircle() const { return circle_; }
    // The widget position of a record's point, if it is on the map.
    std::optional<QPointF> PositionOf(int record) const;
    // The record whose point lies nearest to pos, within a few pixels; 0 for none.
    int RecordAt(QPointF pos) const;
    QSize sizeHint() const override { return {1024, 512}; }

signals:
    void recordClicked(int record);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Project();
    void RenderBase();
    void DrawBackground(QPainter& p);
    void DrawTracks(QPainter& p);
    void DrawStation(QPainter& p);
    void DrawOverlay(QPainter& p);

    QImage earth_;
    QImage scaledEarth_;
    QPixmap base_;
    bool baseValid_ = false;
    const RecordStore* store_ = nullptr;
    GroundTrack track_;
    std::vector<QPointF> screen_;        // widget position of each track point
    std::vector<int> pointOfRecord_;     // index into track_.points by record, -1 when off the map
    std::optional<GeoPoint> station_;
    std::vector<std::vector<GeoPoint>> circle_;
    int highlight_ = 0;
    QLocale locale_;
    OrbitOverlay overlay_;
    std::vector<double> residualKm_;
};

}  // namespace palux
