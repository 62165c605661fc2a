/*
 * Exercises QcpChart against stores of synthetic telemetry. Each test builds a RecordStore with
 * MakeStore and hands it to a sized chart through PlotField. It then inspects the result through
 * the chart's accessors, its x-axis ticker, its tooltips and the colours of a grabbed image.
 * ShownChart fixes the order the tests rely on: size, locale and record store first, then show,
 * plot and redraw. The later tests drive the chart with synthetic wheel, drag and double-click
 * events and check how the axis ranges move and where they stop.
 */
#include "presentation/qcp_chart.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <memory>

namespace palux {
namespace {

// SeriesPixels counts only pixels of exactly this colour, so every pixel check assumes the series
// is drawn in it.
const QColor kSeries(31, 95, 170);
const QSize kChartSize(745, 257);
const QLocale kC = QLocale::c();

// Field plotted by ShownChart unless a test passes another one.
constexpr int kVoltField = 93;

// n records two minutes apart from 2016-10-05 17:49:30 (with milliseconds,
// as the logs write them), battery voltages along a slow wave.
std::unique_ptr<RecordStore> MakeStore(int n) {
    // Slots are filled from index 1 up to n and slot 0 is left untouched; RecordCount is set to n
    // at the end.
    auto store = std::make_unique<RecordStore>();
    for (int i = 1; i <= n; ++i) {
        TelemetryRecord& record = store->Records[static_cast<std::size_t>(i)];
        // Seconds since midnight of the 5th: record 1 gives 64170 (17:49:30) and record 5 gives
        // 64650 (17:57:30), the time the tooltip test expects. With 10000 records the count runs
        // over several days, which seconds / 86400 carries into the day of month.
        const int seconds = 17 * 3600 + 49 * 60 + 30 + 120 * (i - 1);
        char time[32];
        std::snprintf(time, sizeof time, "2016-10-%02d %02d:%02d:%02d.125", 5 + seconds / 86400, seconds / 3600 % 24,
                      seconds / 60 % 60, seconds % 60);
        record.Time = time;
        // Rounding to a multiple of 1/1024 keeps each stored voltage exactly representable in a
        // double.
        record.Value[kVoltField] = std::round((7.4 + 0.6 * std::sin(i / 25.0) + 0.1 * std::sin(i * 1.7)) * 1024) / 1024;
        // Field 0 carries the record number, so a plot of field 0 has heights 1, 2, 3, ..., which
        // the tooltip test aims at.
        record.Value[0] = i;
    }
    store->RecordCount = n;
    return store;
}

// Title and unit are the same for every test; only the bar or line choice varies.
PlotInputs Inputs(bool bars) { return {bars, QStringLiteral("Battery Volt"), QStringLiteral("V")}; }

int SeriesPixels(QWidget& widget) {
    // grab() paints the widget on the spot, so this also works on a chart that was never shown.
    // Antialiased edges blended with the background don't match the colour and are not counted.
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == kSeries ? 1 : 0;
    }
    return count;
}

QMap<double, QString> Ticks(const QcpChart& chart) {
    // An empty map results both when no ticks are set and when the axis uses some other ticker
    // type.
    const auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(chart.xAxis->ticker());
    return ticker ? ticker->ticks() : QMap<double, QString>();
}

// The chart at its size in the window, shown (offscreen) and plotted.
struct ShownChart {
    // store is declared before chart, so the chart, which keeps a pointer to the store, is
    // destroyed first.
    explicit ShownChart(int records, bool bars, int field = kVoltField) : store(MakeStore(records)) {
        chart.resize(kChartSize);
        chart.SetNumberLocale(kC);
        chart.SetRecordStore(store.get());
        chart.show();
        PlotField(field, *store, Inputs(bars), chart, kC);
        // Called straight after PlotField so tests can inspect the plot without running the event
        // loop.
        chart.Redraw();
    }
    std::unique_ptr<RecordStore> store;
    QcpChart chart;
};

}  // namespace

class QcpChartTest : public QObject {
    Q_OBJECT

private slots:
    // With no rows there are no tick labels and no series pixels, and only the generic tooltip
    // appears.
    void zeroRowsGiveAnEmptyPlot() {
        ShownChart shown(0, true);
        QCOMPARE(shown.chart.RowCount(), 0);
        QVERIFY(Ticks(shown.chart).isEmpty());
        QCOMPARE(SeriesPixels(shown.chart), 0);
        QCOMPARE(shown.chart.ToolTipAt(shown.chart.axisRect()->rect().center()), QStringLiteral("graphical value"));

        // and back to 0 after a plot with data
        ShownChart again(30, false);
        auto empty = MakeStore(0);
        // Plotting an empty store must clear the 30 rows drawn before rather than keep them.
        PlotField(0, *empty, Inputs(false), again.chart, kC);
        again.chart.Redraw();
        QCOMPARE(SeriesPixels(again.chart), 0);
        QVERIFY(Ticks(again.chart).isEmpty());
    }

    // Impulses are expected only for the 300 and 10000 bar rows, so bars switch to impulses
    // somewhere above 150 and at most at 300 records; lines never do.
    void bothKindsDraw_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("bars");
        QTest::addColumn<bool>("impulses");
        QTest::newRow("30 bars") << 30 << true << false;
        QTest::newRow("150 bars") << 150 << true << false;
        QTest::newRow("300 bars") << 300 << true << true;
        QTest::newRow("10000 bars") << 10000 << true << true;
        QTest::newRow("30 points") << 30 << false << false;
        QTest::newRow("10000 points") << 10000 << false << false;
    }

    void bothKindsDraw() {
        QFETCH(int, records);
        QFETCH(bool, bars);
        QFETCH(bool, impulses);
        ShownChart shown(records, bars);
        QCOMPARE(shown.chart.Kind(), bars ? ChartKind::Bar2d : ChartKind::Line2d);
        QCOMPARE(shown.chart.DrawsImpulses(), impulses);
        // Value is indexed by record number, the same 1-based index as the store's slots.
        QCOMPARE(shown.chart.Value(records), shown.store->Records[static_cast<std::size_t>(records)].Value[kVoltField]);
        QVERIFY(SeriesPixels(shown.chart) > 200);
    }

    // 40 records use automatic spacing (see automaticSpacingKeepsLabelsApart). From 41 records on,
    // the spacing is fixed and grows with the count.
    void labelsAtTheSetSpacing_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("spacing");
        QTest::newRow("41") << 41 << 1;
        QTest::newRow("100") << 100 << 2;
        QTest::newRow("140") << 140 << 4;
        QTest::newRow("10000") << 10000 << 250;
    }

    // A tick at rows 1, 1 + k, 1 + 2k, ..., labelled with the row's time of
    // day; labels left out where they would overlap, but most are shown.
    void labelsAtTheSetSpacing() {
        QFETCH(int, records);
        QFETCH(int, spacing);
        ShownChart shown(records, true);
        QVERIFY(!shown.chart.AutoSpacing());
        QCOMPARE(shown.chart.TickAndLabelSpacing(), spacing);
        const auto ticks = Ticks(shown.chart);
        QList<double> expected;
        // For 100 records and spacing 2 this is 1, 3, ..., 99: fifty ticks.
        for (int row = 1; row <= records; row += spacing) expected.append(row);
        QCOMPARE(ticks.keys(), expected);
        int labelled = 0;
        for (auto it = ticks.begin(); it != ticks.end(); ++it) {
            // An empty label marks a tick whose text was dropped to avoid overlap.
            if (it.value().isEmpty()) continue;
            ++labelled;
            QCOMPARE(it.value(), shown.chart.RowLabel(static_cast<int>(it.key())));
            // Eight characters in the hh:mm:ss form, for example 17:49:30 for row 1.
            QCOMPARE(it.value().size(), 8);
        }
        // At least half the ticks must keep a label; the count is printed on failure.
        QVERIFY2(labelled * 2 >= ticks.size(), qPrintable(QString::number(labelled)));
    }

    void automaticSpacingKeepsLabelsApart() {
        ShownChart shown(40, true);
        QVERIFY(shown.chart.AutoSpacing());
        const auto ticks = Ticks(shown.chart);
        QVERIFY(ticks.size() >= 5);
        QCOMPARE(ticks.firstKey(), 1.0);
        // Tick keys are rows, so step is the automatic spacing in rows.
        const double step = ticks.keys().at(1) - ticks.keys().at(0);
        const double pixels = shown.chart.xAxis->coordToPixel(1 + step) - shown.chart.xAxis->coordToPixel(1);
        QVERIFY(pixels > QFontMetrics(shown.chart.xAxis->tickLabelFont()).horizontalAdvance(QStringLiteral("17:49:30")));
        QCOMPARE(shown.chart.xAxis->tickLabelRotation(), 0.0);
    }

    void readsDataTextsInTheLocale() {
        QcpChart chart;
        // The German locale uses a decimal comma, so "12,5" reads 12.5, and unreadable text such
        // as "kein" gives NaN.
        chart.SetNumberLocale(QLocale(QLocale::German, QLocale::Germany));
        chart.SetRowCount(5);
        const QStringList texts{"12,5", "-3", "1000000000", "0,000123", "kein"};
        for (int row = 1; row <= 5; ++row) {
            // Rows are 1-based; SetCurrentRow picks the row that the next SetDataText fills.
            chart.SetCurrentRow(row);
            chart.SetDataText(texts[row - 1]);
        }
        QCOMPARE(chart.Value(1), 12.5);
        QCOMPARE(chart.Value(2), -3.0);
        // A long digit run without group separators is still read in the German locale.
        QCOMPARE(chart.Value(3), 1e9);
        QCOMPARE(chart.Value(4), 0.000123);
        QVERIFY(std::isnan(chart.Value(5)));

        // Without grouping, a point or a comma is the decimal separator in any locale.
        QcpChart c;
        c.SetNumberLocale(QLocale::c());
        c.SetRowCount(2);
        c.SetCurrentRow(1);
        c.SetDataText(QStringLiteral("2,5"));
        c.SetCurrentRow(2);
        c.SetDataText(QStringLiteral("-2.5"));
        QCOMPARE(c.Value(1), 2.5);
        QCOMPARE(c.Value(2), -2.5);
    }

    // PlotField alone is enough: the chart draws from the event loop, or
    // right away when it is painted first.
    void drawsWithoutTheCallersHelp() {
        auto store = MakeStore(50);
        QcpChart chart;
        chart.resize(kChartSize);
        chart.show();
        // Waits until the window is on screen, so the replot can come from the event loop.
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QSignalSpy replots(&chart, &QCustomPlot::afterReplot);
        PlotField(kVoltField, *store, Inputs(true), chart, kC);
        // QTRY_VERIFY spins the event loop until a replot has happened or its default timeout runs
        // out.
        QTRY_VERIFY(replots.count() > 0);
        QVERIFY(SeriesPixels(chart) > 200);

        // Never shown, so the only paint comes from grab() below.
        QcpChart painted;
        painted.resize(kChartSize);
        PlotField(kVoltField, *store, Inputs(false), painted, kC);
        QVERIFY(SeriesPixels(painted) > 200);  // grab() paints before any event runs
    }

    void toolTipNamesRecordTimeAndValue() {
        ShownChart bars(10, true, 0);  // field 0 holds the record number
        QcpChart& chart = bars.chart;
        // Maps plot coordinates (row, value) to widget pixels.
        const auto at = [&](double key, double value) {
            return QPoint(qRound(chart.xAxis->coordToPixel(key)), qRound(chart.yAxis->coordToPixel(value)));
        };
        // Row 5 is 17:57:30, four steps of 120 s after record 1. Height 2.5 lies inside bar 5,
        // whose height is 5.
        QCOMPARE(chart.ToolTipAt(at(5, 2.5)), QStringLiteral("Record 5\n2016-10-05 17:57:30.125\n5"));
        QCOMPARE(chart.ToolTipAt(at(5, 9)), QStringLiteral("graphical value"));   // above the bar
        // Half a row off a bar centre falls in the gap, so bars are narrower than one row.
        QCOMPARE(chart.ToolTipAt(at(5.5, 2)), QStringLiteral("graphical value"));  // between bars

        ShownChart line(10, false, 0);
        // Without a record store, the tooltip loses its time line and keeps the record number and
        // the value.
        line.chart.SetRecordStore(nullptr);
        const QPoint point(qRound(line.chart.xAxis->coordToPixel(7)), qRound(line.chart.yAxis->coordToPixel(7)));
        // A point a few pixels off still picks record 7; 40 pixels below does not.
        QCOMPARE(line.chart.ToolTipAt(point + QPoint(2, -3)), QStringLiteral("Record 7\n7"));
        QCOMPARE(line.chart.ToolTipAt(point + QPoint(0, 40)), QStringLiteral("graphical value"));
    }

    void wheelZoomsDragPansDoubleClickRestores() {
        ShownChart shown(1000, true);
        QcpChart& chart = shown.chart;
        const QCPRange values = chart.yAxis->range();
        const QPoint middle = chart.axisRect()->rect().center();
        const QPointF global = chart.mapToGlobal(QPointF(middle));

        // Five notches of 120 units each, in the forward direction.
        QWheelEvent wheel(middle, global, QPoint(), QPoint(0, 120 * 5), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &wheel);
        const QCPRange zoomed = chart.xAxis->range();
        // The full view spans 1000 rows (0.5 to 1000.5). Zooming must narrow it while the value
        // axis stays fixed.
        QVERIFY(zoomed.size() < 999);
        QCOMPARE(chart.yAxis->range(), values);

        const auto send = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
            QMouseEvent event(type, pos, chart.mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(&chart, &event);
        };
        // Dragging 60 pixels right moves the view towards earlier rows, keeps its width and leaves
        // the value axis alone.
        send(QEvent::MouseButtonPress, middle, Qt::LeftButton);
        send(QEvent::MouseMove, middle + QPoint(60, 30), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, middle + QPoint(60, 30), Qt::NoButton);
        QVERIFY(chart.xAxis->range().lower < zoomed.lower);
        QVERIFY(std::abs(chart.xAxis->range().size() - zoomed.size()) < 1e-6);
        QCOMPARE(chart.yAxis->range(), values);

        chart.xAxis->setRange(-500, 20);  // cannot leave the rows
        // The lower bound is clamped to 0.5, half a row before record 1.
        QCOMPARE(chart.xAxis->range().lower, 0.5);

        // A double click restores the full range, half a row beyond the first and last records.
        QTest::mouseDClick(&chart, Qt::LeftButton, Qt::NoModifier, middle);
        QCOMPARE(chart.xAxis->range(), QCPRange(0.5, 1000.5));
    }

    // With PALUX_CHART_PNG_DIR set, writes pictures of the chart to look at.
    void savesPictures() {
        const QString folder = qEnvironmentVariable("PALUX_CHART_PNG_DIR");
        // Skipped unless the variable names an output folder.
        if (folder.isEmpty()) QSKIP("PALUX_CHART_PNG_DIR not set");
        for (int records : {0, 12, 40, 41, 100, 300, 10000}) {
            for (bool bars : {true, false}) {
                ShownChart shown(records, bars);
                // For example chart_40_bars.png. 40 and 41 sit either side of the switch to fixed
                // spacing.
                const QString name = QStringLiteral("%1/chart_%2_%3.png").arg(folder).arg(records).arg(bars ? "bars" : "line");
                QVERIFY(shown.chart.grab().save(name));
            }
        }
    }
};

}  // namespace palux

QTEST_MAIN(palux::QcpChartTest)
#include "qcp_chart_test.moc"
