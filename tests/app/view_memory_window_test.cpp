// The window remembers its view between runs, in a settings file of the
// test's own folder: "B", "T", the chosen field with the chart's added
// fields, and where the main and the map window stood.
#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "chart/series_chart.h"
#include "map/map_window.h"
#include "live_frames.h"
#include "test_window.h"

using namespace palux;
using palux::test::Ui;

// Each test builds its windows on fresh Sessions in one temporary folder. The first window and
// session are destroyed before the second are made, so anything the second window shows must come
// from the memory file.
class ViewMemoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void viewComesBackInTheNextRun();
    void noFileRemembersNothing();

private:
    // An empty memoryFile is passed by noFileRemembersNothing. Box messages are collected in
    // messages_, which viewComesBackInTheNextRun expects to stay empty.
    std::unique_ptr<MainWindow> NewWindow(Session& session, const QString& memoryFile) {
        StartupOptions options;
        options.viewMemoryFile = memoryFile;
        options.earthImagePaths = {};
        return test::MakeTestWindow(session, dir_.path(), messages_, options);
    }
    MapWindow* MapOf(MainWindow& w) { return w.findChild<MapWindow*>(); }

    QTemporaryDir dir_;
    QStringList messages_;
};

void ViewMemoryWindowTest::viewComesBackInTheNextRun() {
    constexpr int kVolt = 93, kMyVolt = 20;
    const QString memory = dir_.filePath("config/window.ini");
    QRect mainPlace, mapPlace;
    {
        Session session;
        auto w = NewWindow(session, memory);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // A plain click makes field 93 the chosen field, and the Ctrl-click adds field 20 to the
        // chart, so the chart's fields become {93, 20}.
        QTest::mouseClick(Ui(*w).Option1()[kVolt], Qt::LeftButton);
        QTest::mouseClick(Ui(*w).Option1()[kMyVolt], Qt::LeftButton, Qt::ControlModifier);
        QTest::mouseClick(Ui(*w).Check1(), Qt::LeftButton, {}, QPoint(5, 8));  // bars off
        QTest::mouseClick(Ui(*w).Check3(), Qt::LeftButton, {}, QPoint(5, 8));  // time axis on
        // The geometries are read back from the windows after moving them, so the second run is
        // compared with what the windows actually report.
        w->move(23, 17);
        Ui(*w).MnuMap()->trigger();
        MapWindow* map = MapOf(*w);
        QVERIFY(map);
        map->setGeometry(120, 90, 500, 300);
        mainPlace = w->geometry();
        mapPlace = map->geometry();
        // Closing both windows and leaving this block destroys the first window and session; the
        // memory file must be written by then for the check below.
        map->close();
        w->close();
    }
    QVERIFY(QFileInfo(memory).isFile());

    // A second window on the same memory file must bring back the check boxes, the chosen field,
    // both chart fields and both window geometries.
    Session session;
    auto w = NewWindow(session, memory);
    QVERIFY(!Ui(*w).Check1()->isChecked());
    QVERIFY(Ui(*w).Check3()->isChecked());
    QCOMPARE(Ui(*w).SelectedField(), kVolt);
    QVERIFY(Ui(*w).Option1()[kVolt]->isChecked());
    QCOMPARE(Ui(*w).ChartView()->Series().fields, (std::vector<int>{kVolt, kMyVolt}));
    // (The offscreen platform may put a window a pixel or two off where it was asked.)
    QCOMPARE(w->size(), mainPlace.size());
    // Sizes must match exactly, but a position may be off by up to 4 pixels in Manhattan distance.
    QVERIFY2((w->pos() - mainPlace.topLeft()).manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(w->x()).arg(w->y())));
    Ui(*w).MnuMap()->trigger();
    QVERIFY(MapOf(*w));
    QCOMPARE(MapOf(*w)->size(), mapPlace.size());
    QVERIFY2((MapOf(*w)->pos() - mapPlace.topLeft()).manhattanLength() <= 4, qPrintable(QString("%1,%2 want %3,%4").arg(MapOf(*w)->x()).arg(MapOf(*w)->y()).arg(mapPlace.x()).arg(mapPlace.y())));

    // A read keeps the chosen field and the chart's fields.
    QVERIFY(test::WriteFileBytes(dir_.filePath("empty.kss"), QByteArray()));
    // Opening an empty .kss file still goes through a read. The chart must keep {93, 20}
    // afterwards, and no message text may appear.
    session.Open({dir_.filePath("empty.kss")});
    QCOMPARE(Ui(*w).ChartView()->Series().fields, (std::vector<int>{kVolt, kMyVolt}));
    QVERIFY(messages_.isEmpty());
}

void ViewMemoryWindowTest::noFileRemembersNothing() {
    {
        Session session;
        auto w = NewWindow(session, QString());
        // Check1 starts checked, so this click unchecks it. With no memory file the next window
        // must be checked again and on field 0.
        QTest::mouseClick(Ui(*w).Check1(), Qt::LeftButton, {}, QPoint(5, 8));
        w->close();
    }
    Session session;
    auto w = NewWindow(session, QString());
    QVERIFY(Ui(*w).Check1()->isChecked());
    QCOMPARE(Ui(*w).SelectedField(), 0);
    // No .ini file may appear in the top level of the test folder.
    QCOMPARE(QDir(dir_.path()).entryList({"*.ini"}, QDir::Files), QStringList{});
}

QTEST_MAIN(ViewMemoryWindowTest)
#include "view_memory_window_test.moc"
