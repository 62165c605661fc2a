// The window's chart beyond the record-spaced default: the "T" box, several
// fields by Ctrl+click, and the chart's saving reported on the status line.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/main_window.h"
#include "chart/series_chart.h"
#include "presentation/qcp_chart.h"
#include "test_logs.h"

using palux::AxisKind;
using palux::MainWindow;
using palux::test::Beacon;
using palux::test::Stamp;

namespace {

constexpr int kMessage = 0;     // no unit
constexpr int kNegPacket = 17;  // cnt
constexpr int kVolt = 93;       // V
constexpr int kPhone = 3;       // no unit, like field 0

class ScriptedSave : public palux::ChartSaveChooser {
public:
    explicit ScriptedSave(QString path) : path_(std::move(path)) {}
    std::optional<palux::ChartSaveRequest> Choose(QWidget*, QSize) override { return palux::ChartSaveRequest{path_, {}}; }

private:
    QString path_;
};

}  // namespace

class ChartWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        window_ = std::make_unique<MainWindow>(palux::StartupOptions{dir_->path(), {}});
        window_->SetDisplayLocale(QLocale::c());
        window_->SetMessageSink([](const QString& text) { QFAIL(qPrintable(text)); });
        window_->show();
    }
    void cleanup() {
        window_.reset();
        dir_.reset();
    }

    void timeBoxSitsBesideB() {
        MainWindow& w = *window_;
        QCOMPARE(w.Check3()->text(), QString("T"));
        QVERIFY(!w.Check3()->toolTip().isEmpty());
        QVERIFY(!w.Check3()->isChecked());
        QCOMPARE(w.Check3()->parentWidget(), static_cast<QWidget*>(w.Frame1()));
        QCOMPARE(w.Check3()->geometry().top(), w.Check1()->geometry().top());
        const int gap = w.Check1()->geometry().left() - w.Check3()->geometry().right() - 1;
        QVERIFY2(gap > 0 && gap <= 8, qPrintable(QString::number(gap)));
        QVERIFY(w.Check3()->isVisible());
        QVERIFY(w.Check3()->fontMetrics().horizontalAdvance("T") < w.Check3()->width() - 16);
        // Before any read: an empty chart over time, no failure.
        QTest::mouseClick(w.Check3(), Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(w.ChartView()->isVisible());
        QVERIFY(w.ChartView()->Series().keys.empty());
        QCOMPARE(w.Frame1()->title(), QString("Message Number"));
        QCOMPARE(w.ChartView()->StatisticsText(), QString("All 0 records"));
    }

    void timeAxisShowsRecordsByTimeAndCountsThoseWithout() {
        MainWindow& w = *window_;
        OpenTwoPasses();
        QCOMPARE(w.Frame1()->title(), QString("Message Number"));
        QVERIFY(w.Chart()->isVisible());
        QTest::mouseClick(w.Check3(), Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(w.Check3()->isChecked());
        QVERIFY(w.ChartView()->isVisible());
        QVERIFY(!w.Chart()->isVisible());
        QCOMPARE(w.ChartView()->Series().axis, AxisKind::Time);
        QCOMPARE(w.ChartView()->Series().records, (std::vector<int>{2, 3, 4, 5, 6, 7}));
        QCOMPARE(w.ChartView()->Series().gapsBefore, std::vector<std::size_t>{3});
        QCOMPARE(w.Frame1()->title(), QString("Message Number, 1 record without time left out"));
        // "B" keeps its meaning: impulses on the time axis.
        QTest::mouseClick(w.Check1(), Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(w.ChartView()->Graph(0)->lineStyle(), QCPGraph::lsLine);
        QTest::mouseClick(w.Check1(), Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(w.ChartView()->Graph(0)->lineStyle(), QCPGraph::lsImpulse);
        // Back to record numbers: the default chart as before.
        QTest::mouseClick(w.Check3(), Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(w.Chart()->isVisible());
        QVERIFY(!w.ChartView()->isVisible());
        QCOMPARE(w.Chart()->RowCount(), 7);
        QCOMPARE(w.Frame1()->title(), QString("Message Number"));
    }

    void ctrlClickAddsAFieldAndAClickResets() {
        MainWindow& w = *window_;
        OpenTwoPasses();
        QTest::mouseClick(w.Option1()[kNegPacket], Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(w.State().ChartFields, (std::vector<int>{kMessage, kNegPacket}));
        QVERIFY(w.Option1()[kMessage]->isChecked());  // the selection stays
        QCOMPARE(w.State().SelectedField, kMessage);
        QVERIFY(w.ChartView()->isVisible());  // several fields over record numbers
        QCOMPARE(w.ChartView()->Series().axis, AxisKind::Record);
        QCOMPARE(w.ChartView()->Series().fields, (std::vector<int>{kMessage, kNegPacket}));
        QCOMPARE(w.ChartView()->OwnPlot()->legend->itemCount(), 2);

        // The time axis keeps both fields.
        QTest::mouseClick(w.Check3(), Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(w.ChartView()->Series().fields, (std::vector<int>{kMessage, kNegPacket}));
        QCOMPARE(w.ChartView()->Series().axis, AxisKind::Time);

        // Ctrl+click on a shown field takes it off again.
        QTest::mouseClick(w.Option1()[kNegPacket], Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(w.State().ChartFields, std::vector<int>{kMessage});

        QTest::mouseClick(w.Option1()[kNegPacket], Qt::LeftButton, Qt::ControlModifier);
        QTest::mouseClick(w.Option1()[kVolt], Qt::LeftButton);
        QCOMPARE(w.State().ChartFields, std::vector<int>{kVolt});
        QCOMPARE(w.State().SelectedField, kVolt);
        QCOMPARE(w.Frame1()->title(), QString("Battery Volt (V), 1 record without time left out"));
        QTest::mouseClick(w.Check3(), Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(w.Chart()->isVisible());
        QCOMPARE(w.Frame1()->title(), QString("Battery Volt (V)"));

        // A new read plots field 0 alone.
        QTest::mouseClick(w.Option1()[kNegPacket], Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(w.State().ChartFields.size(), 2u);
        OpenTwoPasses();
        QCOMPARE(w.State().ChartFields, std::vector<int>{kMessage});
    }

    void aThirdUnitIsRefusedOnTheStatusLine() {
        MainWindow& w = *window_;
        OpenTwoPasses();
        QTest::mouseClick(w.Option1()[kNegPacket], Qt::LeftButton, Qt::ControlModifier);
        QTest::mouseClick(w.Option1()[kPhone], Qt::LeftButton, Qt::ControlModifier);  // no unit, like field 0
        QCOMPARE(w.State().ChartFields, (std::vector<int>{kMessage, kNegPacket, kPhone}));
        QTest::mouseClick(w.Option1()[kVolt], Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(w.Text4()->text(), QString("Not added to the chart: V would be a third unit beside no unit and cnt"));
        QCOMPARE(w.State().ChartFields, (std::vector<int>{kMessage, kNegPacket, kPhone}));
        QCOMPARE(w.ChartView()->Series().fields, (std::vector<int>{kMessage, kNegPacket, kPhone}));
        QVERIFY(w.Option1()[kMessage]->isChecked());
        QVERIFY(!w.Option1()[kVolt]->isChecked());
    }

    void savingTheChartIsReportedLikeTheOtherWriters() {
        MainWindow& w = *window_;
        OpenTwoPasses();
        const QString good = dir_->filePath("chart.png");
        w.ChartView()->SetSaveChooser(std::make_unique<ScriptedSave>(good));
        w.ChartView()->SaveAction()->trigger();
        QCOMPARE(w.Text4()->text(), good + " has been written");
        QVERIFY(!QImage(good).isNull());
        const QString bad = dir_->filePath("chart.png/chart.pdf");
        w.ChartView()->SetSaveChooser(std::make_unique<ScriptedSave>(bad));
        w.ChartView()->SaveAction()->trigger();
        QCOMPARE(w.Text4()->text(), "Could not write " + bad + ": Not a directory");
    }

private:
    // One beacon before any time, then two passes of three six hours apart.
    void OpenTwoPasses() {
        const QString path = dir_->filePath("passes.kss");
        QVERIFY(palux::test::WriteLog(path, {Beacon(106, 1), Stamp("2016-10-05 10:00:00.000"), Beacon(106, 2, 5),
                                             Beacon(106, 3, 6), Stamp("2016-10-05 10:02:00.000"), Beacon(106, 4, 7),
                                             Stamp("2016-10-05 16:00:00.000"), Beacon(106, 5, 8), Beacon(106, 6, 9),
                                             Beacon(106, 7, 10)}));
        window_->OpenLogs({path});
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(ChartWindowTest)
#include "chart_window_test.moc"
