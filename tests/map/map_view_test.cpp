/*
 * Checks that MapView draws the earth picture or, without one, a grid; that it turns records into
 * map points and answers clicks, highlights and tooltips; that it draws the station's visibility
 * circle; and that MapWindow sums up what it shows. QtTest runs init before every slot, so each
 * test starts from the same four-record store. Every view is sized 720×360, and MapPosition turns
 * latitude and longitude into widget coordinates. Put, Near, PixelAt and ColourAround build
 * records and compare grabbed pixels against expected colours within a tolerance.
 */
#include <cmath>
#include <memory>
#include <numbers>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QRegularExpression>
#include <QToolTip>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "map/earth_image.h"
#include "map/map_view.h"
#include "map/map_window.h"

using namespace palux;

namespace {

// The sea colour of the grid drawing; tests compare it with tolerance 0, so it must match exactly.
const QColor kGraticuleSea(18, 36, 66);
const QColor kGreen(0, 200, 0);

// A record with its GPS position at a place 500 km up on a sphere of the
// WGS84 equatorial radius, received `minute` minutes after 2016-10-05 17:49:30.
void Put(RecordStore& store, double lat, double lon, int minute) {
    // The pre-increment puts the first record at index 1 and leaves index 0 unused; RecordCount
    // and AppendCount both advance so the store counts the record as appended.
    TelemetryRecord& r = store.Records[static_cast<std::size_t>(++store.RecordCount)];
    const double d = std::numbers::pi / 180.0;
    // The position is turned from spherical to Cartesian; for example, lat 0 and lon 0 give X =
    // radius and Y = Z = 0.
    const double radius = 6378137.0 + 500e3;
    r.Value[kGpsPosXField] = radius * std::cos(lat * d) * std::cos(lon * d);
    r.Value[kGpsPosYField] = radius * std::cos(lat * d) * std::sin(lon * d);
    r.Value[kGpsPosZField] = radius * std::sin(lat * d);
    // A fix value of 3 gives the record a map point; the no-fix record in init has 0 here.
    r.Value[kGpsFixField] = 3;
    // The minute is added to 49, so minute 2 gives "17:51:30", the time the tooltip test expects
    // for record 3.
    r.Time = "2016-10-05 17:" + std::to_string(49 + minute) + ":30";
    // Advances 60000 ms per minute, in step with the Time text.
    r.ReceivedMs = 1475689770000 + minute * 60000LL;
    ++store.AppendCount;
}

// Sums the absolute channel differences; for example, (255,40,40) against (240,50,45) gives 15 +
// 10 + 5 = 30, within the default 40.
bool Near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

// Grabs the whole widget on every call, so the pixel reflects the view's state after the latest
// change.
QColor PixelAt(QWidget& w, QPointF at) { return w.grab().toImage().pixelColor(at.toPoint()); }

// Whether a pixel within one of `at` has about the colour (for thin smoothed lines).
bool ColourAround(QWidget& w, QPointF at, const QColor& colour) {
    // One grab serves the whole 3×3 neighbourhood; tolerance 100 allows for antialiased lines
    // blended with the background.
    const QImage image = w.grab().toImage();
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (Near(image.pixelColor(at.toPoint() + QPoint(dx, dy)), colour, 100)) return true;
        }
    }
    return false;
}

}  // namespace

class MapViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void fallsBackToGraticuleWithoutPicture();
    void takesFirstPictureThatLoads();
    void debianEarthPictureLoads();
    void clickOnPointSelectsRecord();
    void highlightMovesWithoutRedrawingTracks();
    void stationCircleDrawnOnlyWithStation();
    void toolTipNamesRecordTimeAndPlace();
    void toolTipOfPointUnderMouse();
    void windowCountsWhatItShows();

private:
    std::unique_ptr<RecordStore> store_;
    // Shared by all tests of the object, so each test writes files under its own names.
    QTemporaryDir dir_;
};

void MapViewTest::init() {
    store_ = std::make_unique<RecordStore>();
    // These three records with a fix are records 1 to 3; the zeroed record added below is record
    // 4.
    Put(*store_, 10, 0, 0);
    Put(*store_, 12, 5, 1);
    Put(*store_, 14, 10, 2);
    TelemetryRecord& noFix = store_->Records[static_cast<std::size_t>(++store_->RecordCount)];
    // Zeroing Value also clears the fix field, so this record gets no point on the map.
    noFix.Value = {};  // a receiver without a fix reports zeros
    ++store_->AppendCount;
}

void MapViewTest::fallsBackToGraticuleWithoutPicture() {
    // Only a missing file is listed, so no picture loads and the grid is drawn.
    MapView view({dir_.filePath("missing.jpg")});
    view.resize(720, 360);
    QVERIFY(!view.HasEarthImage());
    // Between the grid lines (every 30 degrees) lies the plain sea colour.
    QVERIFY(Near(PixelAt(view, MapPosition(-45, -105, view.size())), kGraticuleSea, 0));
    // The equator is drawn.
    QVERIFY(!Near(PixelAt(view, MapPosition(0, -105, view.size())), kGraticuleSea, 0));
}

void MapViewTest::takesFirstPictureThatLoads() {
    // A 2:1 picture filled with green, so any pixel of the scaled picture should be exactly green.
    QImage green(8, 4, QImage::Format_RGB32);
    green.fill(kGreen);
    const QString path = dir_.filePath("green.png");
    QVERIFY(green.save(path));
    QFile broken(dir_.filePath("broken.jpg"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // The missing and broken files come first; the view must pass over both and take the third.
    MapView view({dir_.filePath("missing.jpg"), broken.fileName(), path});
    view.resize(720, 360);
    QVERIFY(view.HasEarthImage());
    QVERIFY(Near(PixelAt(view, MapPosition(-45, -105, view.size())), kGreen, 0));
}

void MapViewTest::debianEarthPictureLoads() {
    const QStringList paths = DefaultEarthImagePaths();
    // Only the first default path is checked before the test is skipped.
    if (!QFile::exists(paths.front())) QSKIP("xplanet-images is not installed (scripts/setup.sh installs it)");
    const QImage earth = LoadFirstImage(paths);
    QVERIFY(!earth.isNull());
    // An equirectangular picture spans 360 by 180 degrees, hence width twice the height.
    QCOMPARE(earth.width(), 2 * earth.height());  // equirectangular
}

void MapViewTest::clickOnPointSelectsRecord() {
    // An empty path list means no picture, so the grid is drawn.
    MapView view({});
    view.resize(720, 360);
    view.SetRecords(*store_);
    // Only the three records with a fix become points; record 4 is counted in noFix instead.
    QCOMPARE(view.Track().points.size(), 3u);
    QCOMPARE(view.Track().noFix, 1);
    QVERIFY(!view.PositionOf(4));  // no fix, not on the map
    QSignalSpy spy(&view, &MapView::recordClicked);
    const QPointF second = *view.PositionOf(2);
    // Clicking 3 px right and 2 px up of record 2 still selects it, so a click counts within some
    // distance of a point.
    QTest::mouseClick(&view, Qt::LeftButton, {}, (second + QPointF(3, -2)).toPoint());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    // Far from every point, and with the other button: nothing.
    QTest::mouseClick(&view, Qt::LeftButton, {}, MapPosition(-60, -120, view.size()).toPoint());
    QTest::mouseClick(&view, Qt::RightButton, {}, second.toPoint());
    QCOMPARE(spy.count(), 1);
}

void MapViewTest::highlightMovesWithoutRedrawingTracks() {
    MapView view({});
    view.resize(720, 360);
    view.SetRecords(*store_);
    // The red highlight ring is expected to pass 7 px right of record 3's point, and the plain
    // track must not be that red there.
    const QPointF ring = *view.PositionOf(3) + QPointF(7, 0);
    QVERIFY(!Near(PixelAt(view, ring), QColor(255, 40, 40)));
    view.SetHighlight(3);
    QCOMPARE(view.Highlight(), 3);
    QVERIFY(Near(PixelAt(view, ring), QColor(255, 40, 40)));
    // Record 4 has no point, so highlighting it removes the ring.
    view.SetHighlight(4);  // no fix: nothing highlighted
    QVERIFY(!Near(PixelAt(view, ring), QColor(255, 40, 40)));
}

void MapViewTest::stationCircleDrawnOnlyWithStation() {
    MapView view({});
    view.resize(720, 360);
    const QColor cyan(0, 230, 255);
    // A station on the equator sees as far east along it as the circle's angle.
    const double angle = HorizonCentralAngleDeg(kVisibilityOrbitHeightM);
    const QPointF east = MapPosition(0, -100 + angle, view.size());
    const QPointF north = MapPosition(angle, -100, view.size());
    QVERIFY(view.StationCircle().empty());
    QVERIFY(!ColourAround(view, east, cyan));
    view.SetStation(GeoPoint{0, -100});
    // For this station the circle is expected as a single element.
    QCOMPARE(view.StationCircle().size(), 1u);
    QVERIFY(ColourAround(view, east, cyan));
    QVERIFY(ColourAround(view, north, cyan));
    // No cyan 3 degrees beyond the angle, so the circle is not drawn too wide.
    QVERIFY(!ColourAround(view, MapPosition(0, -100 + angle + 3, view.size()), cyan));
    view.SetStation(std::nullopt);
    QVERIFY(view.StationCircle().empty());
    QVERIFY(!ColourAround(view, east, cyan));
}

void MapViewTest::toolTipNamesRecordTimeAndPlace() {
    // The height of 512345 m is shown with one decimal as 512.3 km.
    const TrackPoint point{12, {45.0, -7.25, 512345.0}};
    TelemetryRecord record;
    record.Time = "2016-10-05 17:49:30";
    QCOMPARE(TrackPointToolTip(point, record, QLocale::c()),
             QString("Record 12\n2016-10-05 17:49:30 UTC\nLatitude 45.0000°\nLongitude -7.2500°\nHeight 512.3 km"));
    // The German locale uses decimal commas; section from index 3 keeps the longitude and height
    // lines.
    QCOMPARE(TrackPointToolTip(point, record, QLocale(QLocale::German)).section('\n', 3),
             QString("Longitude -7,2500°\nHeight 512,3 km"));
}

void MapViewTest::toolTipOfPointUnderMouse() {
    MapView view({});
    // The C locale makes the decimal points in the regular expression below match whatever the
    // system locale is.
    view.SetNumberLocale(QLocale::c());
    view.resize(720, 360);
    view.SetRecords(*store_);
    // The view is shown and exposed first so the tooltip has a visible window to appear over.
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QPoint at = view.PositionOf(3)->toPoint() + QPoint(2, 2);
    QHelpEvent help(QEvent::ToolTip, at, view.mapToGlobal(at));
    QApplication::sendEvent(&view, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().startsWith("Record 3\n2016-10-05 17:51:30 UTC\nLatitude "));
    // The height is only checked against 50x.x km, since it is derived from the X/Y/Z that Put
    // places 500 km above the equatorial radius.
    QVERIFY(QToolTip::text().contains(QRegularExpression("\nLongitude 10\\.\\d{4}°\nHeight 50\\d\\.\\d km$")));
    // Nowhere near a point: no tooltip.
    const QPoint empty = MapPosition(-60, -120, view.size()).toPoint();
    QHelpEvent none(QEvent::ToolTip, empty, view.mapToGlobal(empty));
    QApplication::sendEvent(&view, &none);
    // QTRY waits because the tooltip may hide with a delay.
    QTRY_VERIFY(!QToolTip::isVisible());
}

void MapViewTest::windowCountsWhatItShows() {
    MapWindow window({});
    window.SetNumberLocale(QLocale::c());
    // Follow takes the store and a record number; the number becomes the view's highlight.
    window.Follow(*store_, 2);
    QCOMPARE(window.View()->Highlight(), 2);
    QCOMPARE(window.Summary()->text(), QString("Records on the map: 3, tracks: 1, without a GPS fix: 1"));
    // The store changes (a new Open): the map is built again.
    store_->RecordCount = 0;
    // Longitudes 170 and -175 lie on either side of ±180, and the summary expects two tracks for
    // them.
    Put(*store_, 0, 170, 0);
    Put(*store_, 0, -175, 1);
    window.Follow(*store_, 1);
    QCOMPARE(window.Summary()->text(), QString("Records on the map: 2, tracks: 2, without a GPS fix: 0"));
    QCOMPARE(window.View()->Highlight(), 1);
}

QTEST_MAIN(MapViewTest)
#include "map_view_test.moc"
