// The map window beside the main window: the "Map" command, the highlight
// following the record shown, a click on the map showing its record, the
// station from conf.ini and the map read again after a new Open.
#include <functional>
#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "configured_session.h"
#include "app/main_window.h"
#include "map/map_view.h"
#include "map/orbit_overlay.h"
#include "orbit/earth_frame.h"
#include "orbit/passes.h"
#include "orbit/tle.h"
#include "map/map_window.h"
#include "mklog/log_generator.h"
#include "presentation/record_display.h"
#include "window_controls.h"
#include "session/session.h"

using palux::test::Ui;

using palux::MainWindow;
using palux::MapView;

class MapWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void mapCommandBesideInfo();
    void opensNonModalAndResizable();
    void highlightFollowsShownRecord();
    void clickShowsRecordInMainWindow();
    void newOpenRebuildsMap();
    void stationFromConfIni();
    void tleFromConfIni();
    void passCountdownOnTheStatusLine();
    void withoutPictureDrawsGraticule();

private:
    // A generated log of `beacons` beacons of PALUX-1 with GPS fixes.
    QString Log(const QString& name, long beacons);
    // A window on a session of its own, the newest of session_.
    std::unique_ptr<MainWindow> NewWindow(const QByteArray& confIni = {}, std::function<double()> clock = {});
    std::vector<std::unique_ptr<palux::Session>> sessions_;
    palux::Session* session_ = nullptr;

    std::unique_ptr<QTemporaryDir> dir_;
};

void MapWindowTest::init() { dir_ = std::make_unique<QTemporaryDir>(); }

QString MapWindowTest::Log(const QString& name, long beacons) {
    palux::LogOptions o;
    o.seed = 15;
    o.beacons = beacons;
    const auto log = palux::GenerateLog(o);
    QFile file(dir_->filePath(name));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(reinterpret_cast<const char*>(log.bytes.data()), static_cast<qint64>(log.bytes.size()));
    return file.fileName();
}

std::unique_ptr<MainWindow> MapWindowTest::NewWindow(const QByteArray& confIni, std::function<double()> clock) {
    if (!confIni.isEmpty()) {
        QFile conf(dir_->filePath("conf.ini"));
        if (conf.open(QIODevice::WriteOnly)) conf.write(confIni);
    }
    sessions_.push_back(std::make_unique<palux::Session>());
    session_ = sessions_.back().get();
    palux::test::ConfigureIn(*session_, dir_->path());
    palux::StartupOptions options;
    options.earthImagePaths = {dir_->filePath("no-earth.jpg")};
    options.showCritical = [](const QString& text) { QFAIL(qPrintable(text)); };
    options.clock = std::move(clock);
    return std::make_unique<MainWindow>(*session_, options);
}

void MapWindowTest::mapCommandBesideInfo() {
    auto w = NewWindow();
    const QList<QAction*> bar = w->menuBar()->actions();
    QCOMPARE(bar.size(), 4);
    QCOMPARE(bar[2], Ui(*w).MnuInfo());
    QCOMPARE(bar[3], Ui(*w).MnuMap());
    QCOMPARE(Ui(*w).MnuMap()->text(), QString("Map"));
    QVERIFY(Ui(*w).MnuMap()->menu() == nullptr);  // a command, not a menu
    QVERIFY(Ui(*w).Map() == nullptr);
}

void MapWindowTest::opensNonModalAndResizable() {
    auto w = NewWindow();
    w->show();
    Ui(*w).MnuMap()->trigger();
    palux::MapWindow* map = Ui(*w).Map();
    QVERIFY(map != nullptr);
    QVERIFY(map->isVisible());
    QVERIFY(map->isWindow());
    QVERIFY(!map->isModal());
    QCOMPARE(map->windowModality(), Qt::NonModal);
    QVERIFY(map->minimumSize() != map->maximumSize());
    map->resize(800, 450);
    QCOMPARE(map->size(), QSize(800, 450));
    // A second "Map" brings the same window forward.
    Ui(*w).MnuMap()->trigger();
    QCOMPARE(Ui(*w).Map(), map);
    // Closed, it is gone; the command opens a new one.
    map->close();
    QTRY_VERIFY(Ui(*w).Map() == nullptr);
    Ui(*w).MnuMap()->trigger();
    QVERIFY(Ui(*w).Map() != nullptr);
}

void MapWindowTest::highlightFollowsShownRecord() {
    auto w = NewWindow();
    session_->Open({Log("a.kss", 60)});
    QCOMPARE(session_->Decoder().Store.RecordCount, 60);
    Ui(*w).MnuMap()->trigger();
    MapView* view = Ui(*w).Map()->View();
    QVERIFY(view->Track().points.size() + static_cast<std::size_t>(view->Track().noFix) == 60u);
    QVERIFY(view->Track().points.size() > 50u);
    QCOMPARE(view->Highlight(), 1);  // the post-load refresh shows record 1
    // Every record on the map, stepped to with the scroll bar.
    for (const palux::TrackPoint& p : view->Track().points) {
        Ui(*w).HScroll1()->setValue(p.record);
        QCOMPARE(view->Highlight(), p.record);
    }
    // The record shown moves it; a record that is not on the map clears it.
    Ui(*w).HScroll1()->setValue(7);
    QCOMPARE(view->Highlight(), 7);
    session_->Open({Log("none.kss", 0)});  // record 1 is shown, beyond the records: not on the map
    QCOMPARE(view->Highlight(), 0);
}

void MapWindowTest::clickShowsRecordInMainWindow() {
    auto w = NewWindow();
    session_->Open({Log("a.kss", 60)});
    w->show();
    Ui(*w).MnuMap()->trigger();
    MapView* view = Ui(*w).Map()->View();
    QVERIFY(QTest::qWaitForWindowExposed(Ui(*w).Map()));
    // The last point of the longest-lived track, away from the others.
    const palux::TrackPoint target = view->Track().points.back();
    const QPointF at = *view->PositionOf(target.record);
    QCOMPARE(view->RecordAt(at), target.record);
    Ui(*w).HScroll1()->setValue(2);
    QTest::mouseClick(view, Qt::LeftButton, {}, at.toPoint());
    QCOMPARE(Ui(*w).HScroll1()->value(), target.record);
    QCOMPARE(Ui(*w).Text2()->text(), QString("#%1 / 60").arg(target.record));
    const palux::TelemetryRecord& rec = session_->Decoder().Store.Record(target.record);
    QCOMPARE(Ui(*w).Label4()->text(), QString::fromLatin1(rec.Time.substr(0, 19)) + " UTC");
    QCOMPARE(Ui(*w).Text1()[0]->text(), *palux::FieldDisplayText(0, rec.Value[0], session_->Forms()));
    QCOMPARE(view->Highlight(), target.record);

    // A click on the point of the scroll bar's own record shows it all the
    // same: the value box the user typed into is written again.
    Ui(*w).Text1()[0]->setText(QStringLiteral("typed"));
    QTest::mouseClick(view, Qt::LeftButton, {}, at.toPoint());
    QCOMPARE(view->Highlight(), target.record);
    QCOMPARE(Ui(*w).Text1()[0]->text(), *palux::FieldDisplayText(0, rec.Value[0], session_->Forms()));
    QCOMPARE(Ui(*w).Label4()->text(), QString::fromLatin1(rec.Time.substr(0, 19)) + " UTC");
}

void MapWindowTest::newOpenRebuildsMap() {
    auto w = NewWindow();
    session_->Open({Log("a.kss", 60)});
    Ui(*w).MnuMap()->trigger();
    MapView* view = Ui(*w).Map()->View();
    const std::size_t first = view->Track().points.size();
    session_->Open({Log("b.kss", 20)});
    QCOMPARE(view->Track().points.size() + static_cast<std::size_t>(view->Track().noFix), 20u);
    QVERIFY(view->Track().points.size() < first);
    QVERIFY(Ui(*w).Map()->Summary()->text().startsWith(QString("Records on the map: %1,").arg(view->Track().points.size())));
}

void MapWindowTest::stationFromConfIni() {
    {
        auto w = NewWindow();
        Ui(*w).MnuMap()->trigger();
        QVERIFY(Ui(*w).Map()->View()->StationCircle().empty());
    }
    auto w = NewWindow("STATION_LAT=48.15\r\nSTATION_LON=11.57\r\n");
    Ui(*w).MnuMap()->trigger();
    QCOMPARE(Ui(*w).Map()->View()->StationCircle().size(), 1u);
}

// TLE_PATH gives the map its element sets when it opens: the set named like
// the chosen spacecraft, not the first of the file.
void MapWindowTest::tleFromConfIni() {
    QFile tle(dir_->filePath("sets.tle"));
    QVERIFY(tle.open(QIODevice::WriteOnly));
    tle.write("PALUX-2\n"
              "1 99902U 26001B   26340.25000000  .00000800  00000-0  45000-4 0  9991\n"
              "2 99902  51.6300 200.1000 0004500 120.0000 240.0000 15.50123456 51230\n"
              "PALUX-1\n"
              "1 99901U 26001A   26340.50000000  .00001200  00000-0  62000-4 0  9992\n"
              "2 99901  97.4512 115.2033 0012345  85.4321 274.8123 15.19012345 51230\n");
    tle.close();
    {
        auto w = NewWindow("TLE_PATH=" + QFile::encodeName(tle.fileName()) + "\r\n");
        Ui(*w).MnuMap()->trigger();
        QVERIFY(Ui(*w).Map()->CurrentTle().has_value());
        QCOMPARE(Ui(*w).Map()->CurrentTle()->norad, 99901);
    }
    // A file that cannot be read leaves the map without a set.
    auto w = NewWindow("TLE_PATH=" + QFile::encodeName(dir_->filePath("missing.tle")) + "\r\n");
    Ui(*w).MnuMap()->trigger();
    QVERIFY(!Ui(*w).Map()->CurrentTle().has_value());
}

// With an element set and a station, the status line counts down to the next
// pass of the chosen spacecraft, before the last message, as the clock runs;
// a set loaded on the map becomes the one counted down to.
void MapWindowTest::passCountdownOnTheStatusLine() {
    const QString sets = QStringLiteral(PALUX_ORBIT_TEST_DATA "/palux.tle");
    double now = 1796565600.0;  // 2026-12-06 14:00 UTC, near the sets' epochs
    auto w = NewWindow("TLE_PATH=" + QFile::encodeName(sets) +
                           "\r\nSTATION_LAT=48.15\r\nSTATION_LON=11.57\r\nSTATION_HEIGHT_M=2500\r\n",
                       [&now] { return now; });
    const auto expected = [&now, &sets](int norad, const QString& name) {
        const palux::TleReadResult read = palux::ReadTleFile(QFile::encodeName(sets).toStdString());
        const palux::Sgp4 sgp4(*palux::FindTleByNorad(read.sets, norad));
        return palux::NextPassText(
            name, palux::FindPasses(sgp4, palux::MakeStation({48.15, 11.57, 2500.0}), {now, now + 48 * 3600.0, 0.0}),
            now);
    };
    QVERIFY(expected(99901, "PALUX-1").startsWith("Next pass of PALUX-1 in "));
    QCOMPARE(Ui(*w).Text4()->text(), expected(99901, "PALUX-1"));

    now += 125.0;
    QTRY_COMPARE_WITH_TIMEOUT(Ui(*w).Text4()->text(), expected(99901, "PALUX-1"), 3000);

    // The other spacecraft has a set of its own; a message follows the countdown.
    QVERIFY(session_->Open({Log("pass.kss", 3)}));
    Ui(*w).Check2()->click();
    QTRY_VERIFY(Ui(*w).Text4()->text().startsWith(expected(99902, "PALUX-2") + "; "));
    Ui(*w).WriteTLMFile()->trigger();
    const QString line = Ui(*w).Text4()->text();
    QVERIFY2(line.startsWith(expected(99902, "PALUX-2") + "; ") && line.size() > expected(99902, "PALUX-2").size() + 2,
             qPrintable(line));
    QCOMPARE(Ui(*w).Text4()->toolTip(), line);

    // A file of one set loaded on the map: its set is counted down to.
    QFile one(dir_->filePath("one.tle"));
    QVERIFY(one.open(QIODevice::WriteOnly));
    one.write("PALUX-1\n"
              "1 99901U 26001A   26340.50000000  .00001200  00000-0  62000-4 0  9992\n"
              "2 99901  97.4512 115.2033 0012345  85.4321 274.8123 15.19012345 51230\n");
    one.close();
    Ui(*w).MnuMap()->trigger();
    QCOMPARE(Ui(*w).Map()->CurrentTle()->norad, 99902);
    // The map counts down from the same station and clock.
    QCOMPARE(Ui(*w).Map()->NextPass()->text(), expected(99902, "PALUX-2"));
    QVERIFY(!Ui(*w).Map()->LoadTle(one.fileName()));
    QCOMPARE(session_->SpacecraftTle()->norad, 99901);
    QTRY_VERIFY(Ui(*w).Text4()->text().startsWith(expected(99901, "PALUX-2")));
}

void MapWindowTest::withoutPictureDrawsGraticule() {
    auto w = NewWindow();
    Ui(*w).MnuMap()->trigger();
    QVERIFY(!Ui(*w).Map()->View()->HasEarthImage());
    const QImage picture = Ui(*w).Map()->View()->grab().toImage();
    QCOMPARE(picture.pixelColor(picture.width() / 8, picture.height() * 3 / 4), QColor(18, 36, 66));
}

QTEST_MAIN(MapWindowTest)
#include "map_window_test.moc"
