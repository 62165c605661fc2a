// The map window with an element set: the predicted track, the spacecraft
// and its footprint, the passes list and next pass, and the GPS-to-TLE
// distances, under the offscreen platform with a clock of the test's own.
#include <cmath>
#include <memory>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "geo/ground_track.h"
#include "map/earth_image.h"
#include "map/map_view.h"
#include "map/map_window.h"
#include "map/orbit_overlay.h"
#include "orbit/earth_frame.h"

using namespace palux;

namespace {

// PALUX_ORBIT_TEST_DATA is defined by the build; the file holds a set named PALUX-1 and one for
// PALUX-2 with NORAD number 99902.
const QString kTleFile = QStringLiteral(PALUX_ORBIT_TEST_DATA "/palux.tle");
// Every test's clock is fixed to this second, so the window's predictions can be compared with
// ones computed here.
constexpr double kNow = 1796565600.0;  // 2026-12-06 14:00 UTC, near the sets' epochs

// Sums the absolute red, green and blue differences and ignores alpha; e.g. (255,140,0) against
// (240,150,10) gives 15+10+10 = 35, within a tolerance of 90.
bool Near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether a pixel within two of `at` has about the colour.
bool ColourAround(const QImage& image, QPointF at, const QColor& colour) {
    // Looks through the 5 by 5 block around the rounded point, allowing for antialiasing and
    // rounding of the drawn position.
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 2; ++dy) {
            if (Near(image.pixelColor(at.toPoint() + QPoint(dx, dy)), colour, 90)) return true;
        }
    }
    return false;
}

}  // namespace

class MapOrbitTest : public QObject {
    Q_OBJECT

private slots:
    void loadsTheSetNamedLikeTheSpacecraft() {
        // Built with an empty list, unlike the screenshot test, which passes
        // DefaultEarthImagePaths().
        MapWindow w({});
        QCOMPARE(w.LoadTleButton()->text(), QString("Load TLE..."));
        // LoadTle returns an error text only on failure; an empty optional means the set was
        // loaded.
        QVERIFY(!w.LoadTle(kTleFile));
        QCOMPARE(w.CurrentTle()->name, std::string("PALUX-1"));
        // Without a spacecraft name the PALUX-1 set is chosen; after SetSpacecraftName, loading
        // the same file picks the PALUX-2 set.
        w.SetSpacecraftName("PALUX-2");
        QVERIFY(!w.LoadTle(kTleFile));
        QCOMPARE(w.CurrentTle()->norad, 99902);
        QVERIFY(w.TleLabel()->text().startsWith("PALUX-2 (99902), epoch 2026-12-06 06:00"));

        QTemporaryDir dir;
        QFile bad(dir.filePath("bad.tle"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // A line of this file does not match its checksum, so loading must fail with an error
        // naming the file, the line and both digits.
        bad.write("PALUX-1\n1 99901U 26001A   26340.50000000  .00001200  00000-0  62000-4 0  9993\n"
                  "2 99901  97.4512 115.2033 0012345  85.4321 274.8123 15.19012345 51230\n");
        bad.close();
        const std::optional<QString> error = w.LoadTle(bad.fileName());
        QVERIFY(error);
        QVERIFY2(error->contains("bad.tle line 2: the checksum is 2 but the line ends in 3"), qPrintable(*error));
        QCOMPARE(w.CurrentTle()->norad, 99902);  // the set shown before stays
    }

    void predictedTrackSpacecraftAndFootprintMoveWithTheClock() {
        MapWindow w({});
        double now = kNow;
        // The clock reads now by reference, so assigning now and calling Tick moves the window's
        // time.
        w.SetClock([&now] { return now; });
        QVERIFY(!w.LoadTle(kTleFile));
        w.resize(1280, 560);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        const Sgp4 sgp4(*w.CurrentTle());
        // The expected track at 30 s steps over 6000 s; the overlay may split it into pieces, but
        // the total point count must match.
        const std::vector<PredictedPoint> expected = PredictTrack(sgp4, now, now + 6000.0, 30.0);
        const OrbitOverlay& o = w.View()->Overlay();
        std::size_t points = 0;
        for (const auto& piece : o.track) {
            points += piece.size();
            for (std::size_t i = 1; i < piece.size(); ++i) {
                // No step inside a piece may wrap across the antimeridian, so the pieces are split
                // there.
                QVERIFY(!CrossesAntimeridian(piece[i - 1].lonDeg, piece[i].lonDeg));
            }
        }
        QCOMPARE(points, expected.size());
        QVERIFY(o.now);
        // The spacecraft sits at the first predicted point, which is the current time.
        QCOMPARE(o.now->latDeg, expected.front().place.latDeg);
        QVERIFY(!o.footprint.empty());
        // The footprint lies about acos(R / (R + h)) from the spacecraft.
        const double radius = HorizonCentralAngleDeg(expected.front().place.heightM);
        QVERIFY(std::fabs(CentralAngleDeg(*o.now, o.footprint.front().front()) - radius) < 0.01);

        // Drawn: the spacecraft's marker, and the dashed line in the middle of a piece.
        const QImage image = w.View()->grab().toImage();
        const QSizeF size = w.View()->size();
        // The spacecraft marker is drawn in orange (255,140,0).
        QVERIFY(ColourAround(image, MapPosition(o.now->latDeg, o.now->lonDeg, size), QColor(255, 140, 0)));
        int white = 0;
        const auto& longest = *std::max_element(o.track.begin(), o.track.end(),
                                                [](const auto& a, const auto& b) { return a.size() < b.size(); });
        // The first and last points of the longest piece are skipped, and only more than half need
        // white nearby, leaving room for the gaps of the dashes.
        for (std::size_t i = 1; i + 1 < longest.size(); ++i) {
            white += ColourAround(image, MapPosition(longest[i].latDeg, longest[i].lonDeg, size), Qt::white) ? 1 : 0;
        }
        QVERIFY2(white > static_cast<int>(longest.size()) / 2, qPrintable(QString::number(white)));

        // Ten minutes on, everything has moved along.
        const GeoPoint before = *o.now;
        // 600 s is 20 steps of 30 s, which is why the position is compared with expected[20].
        now += 600.0;
        w.Tick();
        QVERIFY(CentralAngleDeg(before, *w.View()->Overlay().now) > 30.0);
        QCOMPARE(w.View()->Overlay().now->lonDeg, expected[20].place.lonDeg);
    }

    void passesListAndNextPass() {
        MapWindow w({});
        double now = kNow;
        w.SetClock([&now] { return now; });
        QVERIFY(w.PassesList()->count() == 0);
        QVERIFY(!w.LoadTle(kTleFile));
        w.SetStation(GeoPoint{48.15, 11.57});
        const Sgp4 sgp4(*w.CurrentTle());
        // Passes over the station at height 0 for kPassesListHours hours from now, as the window
        // is expected to list them.
        const std::vector<Pass> expected =
            FindPasses(sgp4, MakeStation({48.15, 11.57, 0.0}), {now, now + kPassesListHours * 3600.0, 0.0});
        QVERIFY(expected.size() > 5);
        QCOMPARE(w.Passes().size(), expected.size());
        QCOMPARE(w.PassesList()->count(), static_cast<int>(expected.size()));
        QCOMPARE(w.PassesList()->item(0)->text(), PassListText(expected[0], QLocale::c()));
        QVERIFY2(QRegularExpression("^Next pass of PALUX-1 in \\d\\d:\\d\\d:\\d\\d, max \\d+°$")
                     .match(w.NextPass()->text())
                     .hasMatch(),
                 qPrintable(w.NextPass()->text()));

        // During the first pass it is up; after it, the list starts at the second.
        now = 0.5 * (expected[0].aos.unixSeconds + expected[0].los.unixSeconds);
        w.Tick();
        QVERIFY2(w.NextPass()->text().startsWith("PALUX-1 is up now, max "), qPrintable(w.NextPass()->text()));
        // One second after its LOS the first pass drops out of the list.
        now = expected[0].los.unixSeconds + 1.0;
        w.Tick();
        QCOMPARE(w.PassesList()->item(0)->text(), PassListText(expected[1], QLocale::c()));
    }

    void nextPassText() {
        Pass p;
        // AOS is 2530 s after the clock's 1000, i.e. 42 min 10 s, and the elevation of 63.4 is
        // shown as 63.
        p.aos.unixSeconds = 1000.0 + 42 * 60 + 10;
        p.los.unixSeconds = p.aos.unixSeconds + 600.0;
        p.tca.look.elevationDeg = 63.4;
        QCOMPARE(NextPassText("PALUX-1", {p}, 1000.0), QString("Next pass of PALUX-1 in 00:42:10, max 63°"));
        QCOMPARE(NextPassText("PALUX-1", {p}, p.aos.unixSeconds + 1), QString("PALUX-1 is up now, max 63°"));
        // Once the pass is over, the text is empty.
        QCOMPARE(NextPassText("PALUX-1", {p}, p.los.unixSeconds + 1), QString());
    }

    // Records 1 km ahead of the element set's position: the summary gives
    // the median distance, a tooltip the record's own.
    void summaryAndTooltipGiveTheGpsToTleDistance() {
        MapWindow w({});
        w.SetClock([] { return kNow; });
        QVERIFY(!w.LoadTle(kTleFile));
        const Sgp4 sgp4(*w.CurrentTle());
        auto store = std::make_unique<RecordStore>();
        // Five records a minute apart; the fifth is moved 3 km ahead and the others 1 km.
        for (int i = 0; i < 5; ++i) {
            const double t = kNow + 60.0 * i;
            TemeState s = sgp4.PropagateUnix(t).state;
            const double v = std::hypot(s.v[0], s.v[1], s.v[2]);
            const double ahead = i == 4 ? 3.0 : 1.0;
            // Moves the position along the unit velocity vector by ahead kilometres; positions are
            // in km here, hence the factor 1000 when they are stored.
            for (int k = 0; k < 3; ++k) s.r[k] += ahead * s.v[k] / v;  // about along the track
            const EcefState e = TemeToEcef(s, t);
            // RecordCount is incremented first, so the records occupy indices 1 to 5.
            TelemetryRecord& r = store->Records[static_cast<std::size_t>(++store->RecordCount)];
            r.Value[kGpsFixField] = 3;
            r.Value[kGpsFixTimeField] = t;
            r.Value[kGpsPosXField] = e.r[0] * 1000.0;
            r.Value[kGpsPosYField] = e.r[1] * 1000.0;
            r.Value[kGpsPosZField] = e.r[2] * 1000.0;
            // Each record is marked as received one second after its fix.
            r.ReceivedMs = static_cast<std::int64_t>(t * 1000.0) + 1000;
            ++store->AppendCount;
        }
        w.Follow(*store, 1);
        // The median of 1, 1, 1, 1 and 3 km is 1.00 km, so the single 3 km record does not move
        // it.
        QVERIFY2(w.Summary()->text().endsWith(", median GPS-to-TLE distance: 1.00 km"), qPrintable(w.Summary()->text()));
        const std::optional<double> own = w.View()->ResidualOf(5);
        QVERIFY(own && std::fabs(*own - 3.0) < 0.01);
        // Track point 4 (zero-based) belongs to record 5, the one 3 km ahead.
        const QString tip = TrackPointToolTip(w.View()->Track().points[4], store->Record(5), QLocale::c(), own);
        QVERIFY2(tip.endsWith("\nGPS to TLE 3.00 km"), qPrintable(tip));
    }

    // With PALUX_MAP_SCREENSHOT=FILE (run under a virtual X screen with the
    // Earth picture installed): a picture of the window to look at.
    void screenshotOnRequest() {
        const QString path = qEnvironmentVariable("PALUX_MAP_SCREENSHOT");
        // Skipped unless a file to write is given.
        if (path.isEmpty()) QSKIP("PALUX_MAP_SCREENSHOT not set");
        MapWindow w(DefaultEarthImagePaths());
        w.SetClock([] { return kNow; });
        QVERIFY(!w.LoadTle(kTleFile));
        w.SetStation(GeoPoint{48.15, 11.57});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.grab().save(path));
    }
};

// QTEST_MAIN supplies main() with an application object, and the moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(MapOrbitTest)
#include "map_orbit_test.moc"
