/*
 * Draws the world map widget and answers picks and tooltips on it. Track points are projected to
 * widget positions in screen_, which shares indices with track_.points, and pointOfRecord_ maps
 * record numbers to that index for the highlight, clicks and tooltips. The picture, tracks and
 * station go into the cached base_ pixmap, which is rebuilt only when baseValid_ is cleared or the
 * size changes. Each paint copies that pixmap, then draws the orbit overlay and the highlight ring
 * on top. SetRecords and resizeEvent re-project before the next paint, and SetRecords and
 * SetStation clear baseValid_ because what they change lives in the cache.
 */
#include "map/map_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "map/earth_image.h"
#include "presentation/record_display.h"

namespace palux {
namespace {

const QColor kGraticuleSea(18, 36, 66);
const QColor kGraticuleLine(90, 120, 160);
const QColor kTrack(255, 214, 0);
const QColor kHighlight(255, 40, 40);
const QColor kStation(255, 64, 160);
const QColor kCircle(0, 230, 255);
const QColor kPredicted(255, 255, 255);
const QColor kSpacecraft(255, 140, 0);
// Pick radius in widget pixels; RecordAt compares squared distances against its square, 64.
constexpr double kPickRadiusPx = 8.0;
// With a 30° step the graticule has 13 meridians from -180 to 180 and 7 parallels from -90 to 90,
// both edges included.
constexpr int kGraticuleStepDeg = 30;

// Draws the lines of the map's latitude and longitude grid.
void DrawGraticule(QPainter& p, const QSizeF& size, const QColor& colour) {
    p.setPen(QPen(colour, 1.0));
    for (int lon = -180; lon <= 180; lon += kGraticuleStepDeg) {
        p.drawLine(MapPosition(90, lon, size), MapPosition(-90, lon, size));
    }
    for (int lat = -90; lat <= 90; lat += kGraticuleStepDeg) {
        p.drawLine(MapPosition(lat, -180, size), MapPosition(lat, 180, size));
    }
}

}  // namespace

// Linear in both axes: on a 1024×512 map, latitude 45 and longitude -90 give x = 90/360·1024 = 256
// and y = 45/180·512 = 128; values beyond ±90 or ±180 fall outside the widget.
QPointF MapPosition(double latDeg, double lonDeg, const QSizeF& size) {
    return {(lonDeg + 180.0) / 360.0 * size.width(), (90.0 - latDeg) / 180.0 * size.height()};
}

// Height is held in metres and shown in kilometres with one decimal; the coordinates get four
// decimals in the given locale.
QString TrackPointToolTip(const TrackPoint& point, const TelemetryRecord& record, const QLocale& locale) {
    const GeoPosition& g = point.position;
    return QStringLiteral("Record %1\n%2\nLatitude %3°\nLongitude %4°\nHeight %5 km")
        .arg(point.record)
        .arg(TimeLabelText(record))
        .arg(locale.toString(g.latDeg, 'f', 4))
        .arg(locale.toString(g.lonDeg, 'f', 4))
        .arg(locale.toString(g.heightM / 1000.0, 'f', 1));
}

QString TrackPointToolTip(const TrackPoint& point, const TelemetryRecord& record, const QLocale& locale,
                          std::optional<double> residualKm) {
    QString text = TrackPointToolTip(point, record, locale);
    // Without a residual the text is the plain tooltip, so a record with no element-set comparison
    // shows no distance line.
    if (residualKm) text += QStringLiteral("\nGPS to TLE %1 km").arg(locale.toString(*residualKm, 'f', 2));
    return text;
}

MapView::MapView(const QStringList& imagePaths, QWidget* parent)
    : QWidget(parent), earth_(LoadFirstImage(imagePaths)) {
    // Every paint starts by copying a full-size pixmap, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(360, 180);
    setMouseTracking(false);
}

void MapView::SetRecords(const RecordStore& store) {
    store_ = &store;
    track_ = BuildGroundTrack(store);
    // One slot per record number plus slot 0, so record r indexes directly; std::max guards a
    // negative count, and records without a track point stay -1.
    pointOfRecord_.assign(static_cast<std::size_t>(std::max(store.RecordCount, 0)) + 1, -1);
    for (std::size_t i = 0; i < track_.points.size(); ++i) {
        pointOfRecord_[static_cast<std::size_t>(track_.points[i].record)] = static_cast<int>(i);
    }
    // screen_ must match the new track_ before PositionOf or RecordAt read it.
    Project();
    // The tracks are part of the cached base_, so it has to be drawn again.
    baseValid_ = false;
    update();
}

void MapView::SetStation(std::optional<GeoPoint> station) {
    station_ = station;
    // Cleared first so that passing no station also removes the old circle.
    circle_.clear();
    if (station_) circle_ = SmallCircle(*station_, HorizonCentralAngleDeg(kVisibilityOrbitHeightM));
    baseValid_ = false;
    update();
}

void MapView::SetHighlight(int record) {
    // Same record: nothing changes, so no repaint is requested.
    if (record == highlight_) return;
    // Only the old and the new marker need drawing again.
    const auto markerRect = [this](int r) {
        const std::optional<QPointF> at = PositionOf(r);
        // A 24-pixel square covers the 7-pixel ring and its 4-pixel white pen; an empty QRect
        // stands for a record with no point.
        return at ? QRectF(*at - QPointF(12, 12), QSizeF(24, 24)).toAlignedRect() : QRect();
    };
    const QRect old = markerRect(highlight_);
    highlight_ = record;
    // Only the union of the old and new squares is repainted; the rest of the widget keeps its
    // current content.
    update(old.united(markerRect(highlight_)));
}

// No update() follows, because the locale is read only when a tooltip is built.
void MapView::SetNumberLocale(const QLocale& locale) { locale_ = locale; }

void MapView::SetOrbitOverlay(OrbitOverlay overlay) {
    overlay_ = std::move(overlay);
    update();
}

// Indexed by record number like pointOfRecord_; only tooltips read it, so no repaint is needed.
void MapView::SetResiduals(std::vector<double> residualKmByRecord) { residualKm_ = std::move(residualKmByRecord); }

std::optional<double> MapView::ResidualOf(int record) const {
    // Slot 0 and numbers past the vector belong to no record; NaN marks a record without a
    // residual.
    if (record <= 0 || static_cast<std::size_t>(record) >= residualKm_.size()) return std::nullopt;
    const double r = residualKm_[static_cast<std::size_t>(record)];
    if (std::isnan(r)) return std::nullopt;
    return r;
}

std::optional<QPointF> MapView::PositionOf(int record) const {
    // Record 0, numbers past the last SetRecords, and records whose slot holds -1 all give no
    // position.
    if (record <= 0 || static_cast<std::size_t>(record) >= pointOfRecord_.size()) return std::nullopt;
    const int i = pointOfRecord_[static_cast<std::size_t>(record)];
    if (i < 0) return std::nullopt;
    return screen_[static_cast<std::size_t>(i)];
}

int MapView::RecordAt(QPointF pos) const {
    // Starting at 64 limits the search to 8 pixels; comparing squared distances avoids a square
    // root.
    double best = kPickRadiusPx * kPickRadiusPx;
    int record = 0;
    for (std::size_t i = 0; i < screen_.size(); ++i) {
        const QPointF d = screen_[i] - pos;
        const double dist = d.x() * d.x() + d.y() * d.y();
        // "<=" lets a later point win a tie, so where points overlap, the one later in
        // track_.points is picked.
        if (dist <= best) {
            best = dist;
            record = track_.points[i].record;
        }
    }
    // Stays 0 when no point lies within the radius.
    return record;
}

void MapView::Project() {
    const QSizeF size = this->size();
    // screen_ and track_.points share indices, and DrawTracks, PositionOf and RecordAt rely on
    // that.
    screen_.resize(track_.points.size());
    for (std::size_t i = 0; i < track_.points.size(); ++i) {
        const GeoPosition& g = track_.points[i].position;
        screen_[i] = MapPosition(g.latDeg, g.lonDeg, size);
    }
}

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Positions scale with the widget, so each resize re-projects and drops the scaled picture,
    // making DrawBackground scale it again.
    Project();
    scaledEarth_ = QImage();
    baseValid_ = false;
}

void MapView::DrawBackground(QPainter& p) {
    const QSizeF size = this->size();
    // Without a picture: a plain sea colour, the grid, and the equator and prime meridian in a
    // lighter, wider pen.
    if (earth_.isNull()) {
        p.fillRect(rect(), kGraticuleSea);
        DrawGraticule(p, size, kGraticuleLine);
        p.setPen(QPen(kGraticuleLine.lighter(150), 1.5));
        p.drawLine(MapPosition(0, -180, size), MapPosition(0, 180, size));
        p.drawLine(MapPosition(90, 0, size), MapPosition(-90, 0, size));
        return;
    }
    // The picture is scaled to device pixels and tagged with the ratio so it fills the widget
    // sharply; at ratio 2, a 1024×512 widget gets a 2048×1024 image.
    const QSize pixels = (size * devicePixelRatioF()).toSize();
    // Scaling is costly, so it is redone only when the target size has changed.
    if (scaledEarth_.size() != pixels) {
        scaledEarth_ = earth_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaledEarth_.setDevicePixelRatio(devicePixelRatioF());
    }
    p.drawImage(QPointF(0, 0), scaledEarth_);
    // A faint white grid (alpha 60) drawn over the picture.
    DrawGraticule(p, size, QColor(255, 255, 255, 60));
}

void MapView::DrawTracks(QPainter& p) {
    // Smoothed lines one pixel wide, and points as small squares: wider
    // smoothed pens cost several times as much with 10,000 points.
    p.setRenderHint(QPainter::Antialiasing, true);
    // Width 0 is a cosmetic pen, one device pixel wide whatever the transform.
    p.setPen(QPen(kTrack, 0.0));
    for (std::size_t k = 0; k < track_.TrackCount(); ++k) {
        const std::size_t first = track_.trackStarts[k];
        const std::size_t end = track_.TrackEnd(k);
        // Each track, from trackStarts[k] up to TrackEnd(k), is its own polyline, so separate
        // tracks are not joined; a one-point track gets only its square.
        if (end - first > 1) p.drawPolyline(screen_.data() + first, static_cast<int>(end - first));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    // Each point gets a 3×3 square centred on it, drawn without smoothing.
    for (const QPointF& at : screen_) p.fillRect(QRectF(at.x() - 1.5, at.y() - 1.5, 3.0, 3.0), kTrack);
}

void MapView::DrawStation(QPainter& p) {
    if (!station_) return;
    const QSizeF size = this->size();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kCircle, 1.5));
    for (const auto& piece : circle_) {
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(piece.size()));
        // Each piece of the circle is drawn as a separate polyline, so pieces are not joined to
        // one another.
        for (const GeoPoint& g : piece) line << MapPosition(g.latDeg, g.lonDeg, size);
        p.drawPolyline(line);
    }
    const QPointF at = MapPosition(station_->latDeg, station_->lonDeg, size);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(kStation);
    // A 10-pixel square centred on the station, with its label offset to the upper right.
    p.drawRect(QRectF(at - QPointF(5, 5), QSizeF(10, 10)));
    p.setPen(Qt::white);
    p.drawText(at + QPointF(8, -6), QStringLiteral("Station"));
    // The brush is reset so later drawing with the same painter fills no shapes.
    p.setBrush(Qt::NoBrush);
}

void MapView::DrawOverlay(QPainter& p) {
    const QSizeF size = this->size();
    const auto line = [&](const std::vector<GeoPoint>& piece) {
        QPolygonF poly;
        poly.reserve(static_cast<qsizetype>(piece.size()));
        for (const GeoPoint& g : piece) poly << MapPosition(g.latDeg, g.lonDeg, size);
        return poly;
    };
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kSpacecraft, 1.5));
    // Stacking order: the footprint first, then the dashed predicted track over it, then the
    // current position on top.
    for (const auto& piece : overlay_.footprint) p.drawPolyline(line(piece));
    QPen dashed(kPredicted, 2.0, Qt::DashLine);
    p.setPen(dashed);
    for (const auto& piece : overlay_.track) p.drawPolyline(line(piece));
    if (overlay_.now) {
        const QPointF at = MapPosition(overlay_.now->latDeg, overlay_.now->lonDeg, size);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(kSpacecraft);
        p.drawEllipse(at, 6.0, 6.0);
        p.setBrush(Qt::NoBrush);
    }
}

void MapView::RenderBase() {
    // The pixmap is sized in device pixels with the ratio set, so drawing into it uses widget
    // coordinates.
    base_ = QPixmap((QSizeF(size()) * devicePixelRatioF()).toSize());
    base_.setDevicePixelRatio(devicePixelRatioF());
    QPainter p(&base_);
    // The call order sets the stacking: picture, then tracks, then the station and its circle on
    // top.
    DrawBackground(p);
    DrawTracks(p);
    DrawStation(p);
    baseValid_ = true;
}

void MapView::paintEvent(QPaintEvent* event) {
    // Rebuilt when invalidated, or when its size no longer matches the widget's.
    if (!baseValid_ || base_.deviceIndependentSize() != QSizeF(size())) RenderBase();
    QPainter p(this);
    // Limits drawing to the requested region, so a highlight move repaints only the two marker
    // squares.
    p.setClipRegion(event->region());
    p.drawPixmap(0, 0, base_);
    // The overlay and highlight are drawn on every paint rather than cached, since the overlay
    // changes each tick and the highlight moves often.
    DrawOverlay(p);
    if (const std::optional<QPointF> at = PositionOf(highlight_)) {
        p.setRenderHint(QPainter::Antialiasing, true);
        // A wide white ring under a narrower red one keeps the marker visible on both the dark sea
        // and the bright picture.
        p.setPen(QPen(Qt::white, 4.0));
        p.drawEllipse(*at, 7.0, 7.0);
        p.setPen(QPen(kHighlight, 2.0));
        p.drawEllipse(*at, 7.0, 7.0);
    }
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A left click away from every point emits nothing.
    if (const int record = RecordAt(event->position()); record > 0) emit recordClicked(record);
}

bool MapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int record = RecordAt(help->pos());
        const std::optional<QPointF> at = PositionOf(record);
        // store_ stays null until SetRecords is called, so no tooltip appears before records are
        // set.
        if (record > 0 && at && store_ != nullptr) {
            // PositionOf returned a position, so the record's slot holds a valid point index.
            const TrackPoint& point = track_.points[static_cast<std::size_t>(pointOfRecord_[static_cast<std::size_t>(record)])];
            // The rect passed to showText is the pick area around the point, so Qt hides the tip
            // once the mouse leaves that area.
            QToolTip::showText(help->globalPos(),
                               TrackPointToolTip(point, store_->Record(record), locale_, ResidualOf(record)), this,
                               QRectF(*at - QPointF(kPickRadiusPx, kPickRadiusPx),
                                      QSizeF(2 * kPickRadiusPx, 2 * kPickRadiusPx)).toAlignedRect());
        } else {
            // With no point under the mouse, any shown tip is hidden; the event still returns
            // true.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace palux
