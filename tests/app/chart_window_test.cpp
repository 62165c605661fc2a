// The window's chart beyond the record-spaced default: the "T" box, several
// fields by Ctrl+click, and the chart's saving reported on the status line.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "configured_session.h"
#include "app/main_window.h"
#include "chart/series_chart.h"
#include "presentation/qcp_chart.h"
#include "test_logs.h"
#include "window_controls.h"
#include "session/session.h"

using palux::test::Ui;

using palux::AxisKind;
using palux::MainWindow;
using palux::test::Beacon;
using palux::test::Stamp;

namespace {

// Indices into Option1(), the field radio buttons. The units in the comments are what the refusal
// message and the frame titles below quote, as in "Battery Volt (V)" for kVolt.
constexpr int kMessage = 0;     // no unit
constexpr int kNegPacket = 17;  // cnt
constexpr int kVolt = 93;       // V
constexpr int kPhone = 3;       // no unit, like field 0

// Answers every Choose call with the path given at construction and a default second member,
// ignoring the widget and size. SaveAction then writes without any dialog.
class ScriptedSave : public palux::ChartSaveChooser {
public:
    explicit ScriptedSave(QString path) : path_(std::move(path)) {}
    std::optional<palux::ChartSaveRequest> Choose(QWidget*, QSize) override { return palux::ChartSaveRequest{path_, {}}; }

private:
    QString path_;
};

}  // namespace

// QtTest runs init before each private slot and cleanup after it, so every test starts with its
// own temporary folder, session and shown window.
class ChartWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The folder must exist before ConfigureIn points the session at it. The window is built last,
    // from the configured session. showCritical reports any critical message as a failure of the
    // running test instead of opening a dialog.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        session_ = std::make_unique<palux::Session>();
        session_->SetForms(QLocale::c());
        palux::test::ConfigureIn(*session_, dir_->path());
        palux::StartupOptions options;
        options.showCritical = [](const QString& text) { QFAIL(qPrintable(text)); };
        window_ = std::make_unique<MainWindow>(*session_, options);
        window_->show();
    }
    // Teardown runs in reverse order of creation: the window was built from *session_, and the
    // folder goes last, after nothing uses its files.
    void cleanup() {
        window_.reset();
        session_.reset();
        dir_.reset();
    }

    // Checks where T is placed. It must be a child of Frame1, share B's top edge and sit left of B
    // with a gap of 1 to 8 pixels. QRect::right() is left + width - 1, so the gap counts only the
    // pixels between the two. For example, T at left 10 and width 30 has right 39, and B at left
    // 44 gives a gap of 4.
    void timeBoxSitsBesideB() {
        MainWindow& w = *window_;
        QCOMPARE(Ui(w).Check3()->text(), QString("T"));
        QVERIFY(!Ui(w).Check3()->toolTip().isEmpty());
        QVERIFY(!Ui(w).Check3()->isChecked());
        QCOMPARE(Ui(w).Check3()->parentWidget(), static_cast<QWidget*>(Ui(w).Frame1()));
        QCOMPARE(Ui(w).Check3()->geometry().top(), Ui(w).Check1()->geometry().top());
        const int gap = Ui(w).Check1()->geometry().left() - Ui(w).Check3()->geometry().right() - 1;
        QVERIFY2(gap > 0 && gap <= 8, qPrintable(QString::number(gap)));
        QVERIFY(Ui(w).Check3()->isVisible());
        // The letter must leave more than 16 pixels of the box's width beside it, so the text is
        // not cut.
        QVERIFY(Ui(w).Check3()->fontMetrics().horizontalAdvance("T") < Ui(w).Check3()->width() - 16);
        // Before any read: an empty chart over time, no failure.
        QTest::mouseClick(Ui(w).Check3(), Qt::LeftButton, {}, QPoint(5, 8));
        // With no records the time axis still swaps in ChartView. It shows no keys, and the title
        // has no left-out count.
        QVERIFY(Ui(w).ChartView()->isVisible());
        QVERIFY(Ui(w).ChartView()->Series().keys.empty());
        QCOMPARE(Ui(w).Frame1()->title(), QString("Message Number"));
        QCOMPARE(Ui(w).ChartView()->StatisticsText(), QString("All 0 records"));
    }

    // OpenTwoPasses gives seven records, and record 1 comes before any stamp. With T checked, only
    // records 2 to 7 are charted and the title counts the one left out. Records 2, 3 and 4 follow
    // the first two stamps, and 5, 6 and 7 follow the later one. So gapsBefore holds 3, the series
    // index of record 5, where the six-hour break falls.
    void timeAxisShowsRecordsByTimeAndCountsThoseWithout() {
        MainWindow& w = *window_;
        OpenTwoPasses();
        QCOMPARE(Ui(w).Frame1()->title(), QString("Message Number"));
        QVERIFY(Ui(w).Chart()->isVisible());
        QTest::mouseClick(Ui(w).Check3(), Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(Ui(w).Check3()->isChecked());
        QVERIFY(Ui(w).ChartView()->isVisible());
        QVERIFY(!Ui(w).Chart()->isVisible());
        QCOMPARE(Ui(w).ChartView()->Series().axis, AxisKind::Time);
        QCOMPARE(Ui(w).ChartView()->Series().records, (std::vector<int>{2, 3, 4, 5, 6, 7}));
        QCOMPARE(Ui(w).ChartView()->Series().gapsBefore, std::vector<std::size_t>{3});
        QCOMPARE(Ui(w).Frame1()->title(), QString("Message Number, 1 record without time left out"));
        // "B" keeps its meaning: impulses on the time axis.
        QTest::mouseClick(Ui(w).Check1(), Qt::LeftButton, {}, QPoint(5, 8));
        // Each click on B flips the line style. From the starting state the first click gives
        // lines, and the second brings impulses back.
        QCOMPARE(Ui(w).ChartView()->Graph(0)->lineStyle(), QCPGraph::lsLine);
        QTest::mouseClick(Ui(w).Check1(), Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(Ui(w).ChartView()->Graph(0)->lineStyle(), QCPGraph::lsImpulse);
        // Back to record numbers: the default chart as before.
        QTest::mouseClick(Ui(w).Check3(), Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(Ui(w).Chart()->isVisible());
        QVERIFY(!Ui(w).ChartView()->isVisible());
        // The default chart has a row for all seven records, including the one without a time.
        QCOMPARE(Ui(w).Chart()->RowCount(), 7);
        QCOMPARE(Ui(w).Frame1()->title(), QString("Message Number"));
    }

    // A Ctrl+click on a field's button adds it to the chart's fields but leaves the checked button
    // and SelectedField alone. With two fields, ChartView replaces the default chart even on the
    // record axis, and the legend gets one item per field.
    void ctrlClickAddsAFieldAndAClickResets() {
        MainWindow& w = *window_;
        OpenTwoPasses();
        QTest::mouseClick(Ui(w).Option1()[kNegPacket], Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(Ui(w).ChartView()->Series().fields, (std::vector<int>{kMessage, kNegPacket}));
        QVERIFY(Ui(w).Option1()[kMessage]->isChecked());  // the selection stays
        QCOMPARE(Ui(w).SelectedField(), kMessage);
        QVERIFY(Ui(w).ChartView()->isVisible());  // several fields over record numbers
        QCOMPARE(Ui(w).ChartView()->Series().axis, AxisKind::Record);
        QCOMPARE(Ui(w).ChartView()->Series().fields, (std::vector<int>{kMessage, kNegPacket}));
        QCOMPARE(Ui(w).ChartView()->OwnPlot()->legend->itemCount(), 2);

        // The time axis keeps both fields.
        QTest::mouseClick(Ui(w).Check3(), Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(Ui(w).ChartView()->Series().fields, (std::vector<int>{kMessage, kNegPacket}));
        QCOMPARE(Ui(w).ChartView()->Series().axis, AxisKind::Time);

        // Ctrl+click on a shown field takes it off again.
        QTest::mouseClick(Ui(w).Option1()[kNegPacket], Qt::LeftButton, Qt::ControlModifier);
        // Removing a field keeps the rest in their order. Here only kMessage remains.
        QCOMPARE(Ui(w).ChartView()->Series().fields, std::vector<int>{kMessage});

        QTest::mouseClick(Ui(w).Option1()[kNegPacket], Qt::LeftButton, Qt::ControlModifier);
        // A plain click drops every added field, even the one Ctrl+clicked back at 133, and charts
        // and selects only the clicked field.
        QTest::mouseClick(Ui(w).Option1()[kVolt], Qt::LeftButton);
        QCOMPARE(Ui(w).ChartView()->Series().fields, std::vector<int>{kVolt});
        QCOMPARE(Ui(w).SelectedField(), kVolt);
        // T is still checked from 125, so the title carries the left-out count. Turning T off at
        // 138 brings back the default chart and the plain title, because only one field is shown.
        QCOMPARE(Ui(w).Frame1()->title(), QString("Battery Volt (V), 1 record without time left out"));
        QTest::mouseClick(Ui(w).Check3(), Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(Ui(w).Chart()->isVisible());
        QCOMPARE(Ui(w).Frame1()->title(), QString("Battery Volt (V)"));

        // A new read keeps the chosen field and the chart's fields.
        QTest::mouseClick(Ui(w).Option1()[kNegPacket], Qt::LeftButton, Qt::ControlModifier);
        // Fields are now kVolt and kNegPacket. OpenTwoPasses rewrites and reopens the same file,
        // and the list must survive unchanged.
        QCOMPARE(Ui(w).ChartView()->Series().fields.size(), 2u);
        const std::vector<int> shown = Ui(w).ChartView()->Series().fields;
        OpenTwoPasses();
        QCOMPARE(Ui(w).ChartView()->Series().fields, shown);
    }

    // kMessage and kPhone have no unit and kNegPacket has cnt, so three fields use two units.
    // Adding kVolt would bring V as a third unit. It is refused: the fields stay as they were, the
    // status line Text4 explains why, and the radio selection does not move.
    void aThirdUnitIsRefusedOnTheStatusLine() {
        MainWindow& w = *window_;
        OpenTwoPasses();
        QTest::mouseClick(Ui(w).Option1()[kNegPacket], Qt::LeftButton, Qt::ControlModifier);
        QTest::mouseClick(Ui(w).Option1()[kPhone], Qt::LeftButton, Qt::ControlModifier);  // no unit, like field 0
        QCOMPARE(Ui(w).ChartView()->Series().fields, (std::vector<int>{kMessage, kNegPacket, kPhone}));
        QTest::mouseClick(Ui(w).Option1()[kVolt], Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(Ui(w).Text4()->text(), QString("Not added to the chart: V would be a third unit beside no unit and cnt"));
        QCOMPARE(Ui(w).ChartView()->Series().fields, (std::vector<int>{kMessage, kNegPacket, kPhone}));
        QCOMPARE(Ui(w).ChartView()->Series().fields, (std::vector<int>{kMessage, kNegPacket, kPhone}));
        QVERIFY(Ui(w).Option1()[kMessage]->isChecked());
        QVERIFY(!Ui(w).Option1()[kVolt]->isChecked());
    }

    // Save success and failure show on Text4 as "<path> has been written" or "Could not write
    // <path>: <reason>". After the first save, chart.png is a file, so a path inside it fails with
    // the system's "Not a directory". QImage loading the good file proves a readable picture was
    // written.
    void savingTheChartIsReportedLikeTheOtherWriters() {
        MainWindow& w = *window_;
        OpenTwoPasses();
        const QString good = dir_->filePath("chart.png");
        Ui(w).ChartView()->SetSaveChooser(std::make_unique<ScriptedSave>(good));
        Ui(w).ChartView()->SaveAction()->trigger();
        QCOMPARE(Ui(w).Text4()->text(), good + " has been written");
        QVERIFY(!QImage(good).isNull());
        const QString bad = dir_->filePath("chart.png/chart.pdf");
        Ui(w).ChartView()->SetSaveChooser(std::make_unique<ScriptedSave>(bad));
        Ui(w).ChartView()->SaveAction()->trigger();
        QCOMPARE(Ui(w).Text4()->text(), "Could not write " + bad + ": Not a directory");
    }

private:
    // One beacon before any time, then two passes of three six hours apart.
    void OpenTwoPasses() {
        // The log is written to the same path on every call, so a second call in a test reopens
        // identical data through Session::Open.
        const QString path = dir_->filePath("passes.kss");
        QVERIFY(palux::test::WriteLog(path, {Beacon(106, 1), Stamp("2016-10-05 10:00:00.000"), Beacon(106, 2, 5),
                                             Beacon(106, 3, 6), Stamp("2016-10-05 10:02:00.000"), Beacon(106, 4, 7),
                                             Stamp("2016-10-05 16:00:00.000"), Beacon(106, 5, 8), Beacon(106, 6, 9),
                                             Beacon(106, 7, 10)}));
        session_->Open({path});
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<palux::Session> session_;
    // The window is constructed from *session_, so cleanup resets it before the session.
    std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(ChartWindowTest)
#include "chart_window_test.moc"
