/*
 * Tests SeriesChart together with the QcpChart it falls back on: one field over record numbers is
 * shown on the default chart, and every other plot on the series chart's own QCustomPlot. Each
 * test builds a Charts fixture from the same twenty-record store of two passes and plots fields on
 * a record or time axis. It then checks graph data, axis ranges, items and counts of pixels of one
 * colour in a grabbed picture. Further tests cover limit lines, statistics text, tool tips,
 * exports under a file size limit and the context menu with a scripted save chooser.
 */
#include "chart/series_chart.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QImageReader>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qcustomplot.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "decoding/reception_time.h"
#include "file_size_limit.h"
#include "presentation/qcp_chart.h"

namespace palux {
namespace {

// Fields 93 and 20 both have the unit V and field 17 has cnt, so plots that mix them need a second
// value axis.
constexpr int kVolt = 93;       // V
constexpr int kNegPacket = 17;  // cnt
constexpr int kMessage = 0;     // no unit
// The colour the first graph is drawn in; ColourPixels counts only exact matches of it.
const QColor kFirstSeries(31, 95, 170);
// Both charts get this size, and an export with no size given must come out at this size.
const QSize kChartSize(745, 257);
const QLocale kC = QLocale::c();

// Two passes six hours apart: records 1-10 one minute apart from 10:00,
// records 11-20 one minute apart from 16:00; volts rise within each pass.
std::unique_ptr<RecordStore> TwoPasses() {
    // Records are indexed from 1 with RecordCount 20, and index 0 is left untouched.
    auto store = std::make_unique<RecordStore>();
    for (int r = 1; r <= 20; ++r) {
        TelemetryRecord& record = store->Records[static_cast<std::size_t>(r)];
        char time[32];
        // Record r gets the minute (r - 1) % 10. For example, record 1 is at 10:00, record 10 at
        // 10:09 and record 11 at 16:00.
        std::snprintf(time, sizeof time, "2016-10-05 %02d:%02d:00.000", r <= 10 ? 10 : 16, (r - 1) % 10);
        record.Time = time;
        record.ReceivedMs = ParseReceptionTime(time);
        // Volts run from 7.0 to 7.9 in each pass, so record 9 is 7.8, record 10 is 7.9 and record
        // 19 is 7.8.
        record.Value[kVolt] = 7.0 + 0.1 * ((r - 1) % 10);
        record.Value[kNegPacket] = r;
        record.Value[kMessage] = 1000 + r;
    }
    // The first pass sums to 74.5 and the second to 66.6 + 9.5 = 76.1, so the mean is 150.6 / 20 =
    // 7.53, as the statistics texts expect.
    store->Records[20].Value[kVolt] = 9.5;  // the maximum, in the second pass
    store->RecordCount = 20;
    return store;
}

// Pixels of the colour in columns [left, right) of the plot's picture.
int ColourPixels(QWidget& widget, const QColor& colour, int left, int right) {
    // Grabs the widget as it is drawn now; the column range is clamped to the picture, so X values
    // outside it do no harm.
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x) {
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

using test::FileSizeLimit;

class ScriptedSave : public ChartSaveChooser {
public:
    explicit ScriptedSave(std::optional<ChartSaveRequest> answer) : answer_(std::move(answer)) {}
    // Stores the size the chart offers and returns the scripted answer; std::nullopt acts as a
    // cancelled dialog.
    std::optional<ChartSaveRequest> Choose(QWidget*, QSize current) override {
        offered = current;
        return answer_;
    }
    QSize offered;

private:
    std::optional<ChartSaveRequest> answer_;
};

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The default chart and the series chart side by side in one parent, as in
// the window.
struct Charts {
    // Both charts share one geometry in one frame, and the tests check which of them is visible.
    // The series chart gets the default chart to fall back on.
    Charts() : store(TwoPasses()) {
        frame.resize(800, 300);
        def = new QcpChart(&frame);
        def->setGeometry(QRect(QPoint(8, 16), kChartSize));
        def->SetNumberLocale(kC);
        def->SetRecordStore(store.get());
        series = new SeriesChart(&frame);
        series->setGeometry(QRect(QPoint(8, 16), kChartSize));
        series->SetDefaultChart(def);
        frame.show();
    }
    void Plot(const std::vector<int>& fields, AxisKind axis, bool bars = false) {
        // Only a one-field plot over records is fed to the default chart through PlotField; the
        // series chart is then plotted and redrawn in every case.
        if (axis == AxisKind::Record && fields.size() == 1) {
            PlotField(fields[0], *store, {bars, QStringLiteral("Battery Volt"), QStringLiteral("V")}, *def, kC);
        }
        series->Plot(*store, fields, axis, bars, kC);
        series->Redraw();
    }
    QCustomPlot& Plot() { return *series->OwnPlot(); }
    // Pixel column of the series key at a zero-based index on the chart's own x axis, so X(9) is
    // record 10 and X(10) is record 11.
    int X(std::size_t point) { return qRound(Plot().xAxis->coordToPixel(series->Series().keys[point])); }

    std::unique_ptr<RecordStore> store;
    QWidget frame;
    QcpChart* def = nullptr;
    SeriesChart* series = nullptr;
};

}  // namespace

class SeriesChartTest : public QObject {
    Q_OBJECT

private slots:
    // Limit lines, red solid and yellow dashed, and the points beyond them
    // marked, on the record-spaced default chart and on the time axis; the
    // value axis keeps the lines in view; another field draws none.
    void limitLinesAndPointsBeyondThemOnBothAxes() {
        const QColor red(200, 30, 30), yellow(215, 150, 0);
        Charts c;
        FieldLimits volt;
        volt.field = kVolt;
        volt.redLow = 6.5;       // below every value
        volt.yellowHigh = 7.75;  // records 9, 10 and 19 beyond (7.8, 7.9, 7.8)
        volt.redHigh = 9.0;      // record 20 beyond (9.5)
        c.series->SetLimits(LimitSet{{volt}});
        // Both axes run the same checks: over records the marks must be on the default chart, and
        // over time on the chart's own plot.
        for (const AxisKind axis : {AxisKind::Record, AxisKind::Time}) {
            c.Plot({kVolt}, axis);
            QCustomPlot& shown = *c.series->ShownPlot();
            QCOMPARE(&shown == c.def, axis == AxisKind::Record);
            QCOMPARE(shown.itemCount(), 3);  // one line per limit given
            QCOMPARE(c.series->LimitMarks().lines.size(), std::size_t(3));
            QCPGraph* beyondRed = c.series->BeyondGraph(true);
            QCPGraph* beyondYellow = c.series->BeyondGraph(false);
            QVERIFY(beyondRed != nullptr && beyondYellow != nullptr);
            QCOMPARE(beyondRed->parentPlot(), &shown);
            QCOMPARE(beyondRed->data()->size(), 1);
            // keys[19] is record 20, the only value above 9.0.
            QCOMPARE(beyondRed->data()->begin()->key, c.series->Series().keys[19]);
            QCOMPARE(beyondRed->data()->begin()->value, 9.5);
            QCOMPARE(beyondYellow->data()->size(), 3);
            // Every value is above 6.5, so only keeping the limit lines in view can pull the lower
            // end of the axis down to 6.5.
            QVERIFY(shown.yAxis->range().lower <= 6.5);
            QVERIFY(ColourPixels(shown, red, 0, shown.width()) > 20);
            QVERIFY(ColourPixels(shown, yellow, 0, shown.width()) > 20);
        }
        // Bars on the default chart keep the marks; another field has no limits.
        c.Plot({kVolt}, AxisKind::Record, true);
        QCOMPARE(c.def->itemCount(), 3);
        c.Plot({kNegPacket}, AxisKind::Record);
        // Field 17 has no limits, so both plots drop every item and the beyond graphs are gone.
        QCOMPARE(c.def->itemCount(), 0);
        QCOMPARE(c.series->OwnPlot()->itemCount(), 0);
        QVERIFY(c.series->BeyondGraph(true) == nullptr);
        QVERIFY(c.series->LimitMarks().lines.empty());
        c.Plot({kNegPacket, kVolt}, AxisKind::Time);  // the first field's limits only
        QCOMPARE(c.series->OwnPlot()->itemCount(), 0);
    }

    void oneFieldOverRecordsIsTheDefaultChart() {
        Charts c;
        c.Plot({kVolt}, AxisKind::Record);
        QVERIFY(c.series->ShowsDefaultChart());
        QVERIFY(c.def->isVisible());
        QVERIFY(!c.series->isVisible());
        QCOMPARE(c.def->RowCount(), 20);
        // Records 1 and 11 both hold 7.00, and the text names #1. The maximum 9.50 is record 20,
        // and the mean is 150.6 / 20 = 7.53.
        QCOMPARE(c.series->StatisticsText(), QString("All 20 records: min 7.00 (#1), max 9.50 (#20), mean 7.53"));
    }

    void timeAxisPlacesRecordsByTime() {
        Charts c;
        c.Plot({kVolt}, AxisKind::Time);
        QVERIFY(!c.series->ShowsDefaultChart());
        QVERIFY(c.series->isVisible());
        QVERIFY(!c.def->isVisible());
        const int width = c.Plot().axisRect()->width();
        // Nine minute-steps of a pass are a sliver; the six hours between
        // the passes take nearly the whole width.
        QVERIFY(c.X(9) - c.X(0) < width / 20);
        QVERIFY(c.X(10) - c.X(9) > width * 8 / 10);
        const double secondsPerPixel = c.Plot().xAxis->range().size() / width;
        // 1475661600 is 2016-10-05 10:00:00 UTC in Unix seconds. Record 11 must map back to six
        // hours later within one pixel's worth of seconds.
        QVERIFY(std::abs(c.Plot().xAxis->pixelToCoord(c.X(10)) - (1475661600.0 + 6 * 3600)) <= secondsPerPixel);
        // UTC date-time labels.
        const auto ticker = qSharedPointerDynamicCast<QCPAxisTickerDateTime>(c.Plot().xAxis->ticker());
        QVERIFY(ticker);
        QCOMPARE(ticker->dateTimeSpec(), Qt::UTC);
        QVector<double> ticks;
        QVector<QString> labels;
        // Asks the ticker for labels over the current range; 12:00 falls between the two passes.
        c.Plot().xAxis->ticker()->generate(c.Plot().xAxis->range(), kC, QLatin1Char('g'), 6, ticks, nullptr, &labels);
        QVERIFY(!labels.isEmpty());
        QVERIFY2(labels.join(' ').contains("2016-10-05"), qPrintable(labels.join(' ')));
        QVERIFY2(labels.join(' ').contains("12:00"), qPrintable(labels.join(' ')));
    }

    void lineBreaksAtTheGap() {
        Charts c;
        c.Plot({kVolt}, AxisKind::Time);
        const int offset = c.Plot().mapTo(&c.frame, QPoint(0, 0)).x();
        Q_UNUSED(offset);
        // Within a pass the line is drawn; across the gap nothing is.
        QVERIFY(ColourPixels(c.Plot(), kFirstSeries, c.X(0), c.X(9) + 1) > 0);
        // Six pixels are trimmed at each end so that pixels drawn at the points themselves are not
        // counted; only the gap between them must be empty.
        QCOMPARE(ColourPixels(c.Plot(), kFirstSeries, c.X(9) + 6, c.X(10) - 6), 0);
        // The same records over record numbers are one unbroken line.
        c.Plot({kVolt, kNegPacket}, AxisKind::Record);
        // Over record numbers the keys are evenly spaced, and no gap is recorded.
        QVERIFY(c.series->Series().gapsBefore.empty());
        QVERIFY(ColourPixels(c.Plot(), kFirstSeries, c.X(9) + 2, c.X(10) - 2) > 0);
    }

    // A record without the value (a beacon cut short) leaves a gap: the line
    // is not drawn across it, the default chart has no bar there, and the
    // statistics leave it out.
    void recordWithoutValueLeavesAGap() {
        Charts c;
        // Records 4 to 6, which are indexes 3 to 5, lose their volt value.
        for (int r = 4; r <= 6; ++r) c.store->Records[static_cast<std::size_t>(r)].Value[kVolt] = kNoValue;
        c.Plot({kVolt, kNegPacket}, AxisKind::Record);
        QVERIFY(ColourPixels(c.Plot(), kFirstSeries, c.X(0), c.X(2) + 1) > 0);
        // Trimming 3 pixels keeps the points at indexes 2 and 6 out of the counted range between
        // them.
        QCOMPARE(ColourPixels(c.Plot(), kFirstSeries, c.X(3) + 3, c.X(5) - 3), 0);
        QVERIFY(ColourPixels(c.Plot(), kFirstSeries, c.X(6), c.X(9) + 1) > 0);
        // Series 0 over an unbounded range counts 20 - 3 = 17 values.
        const FieldStatistics stats = StatisticsOf(c.series->Series(), 0, -1e300, 1e300);
        QCOMPARE(stats.count, 17);
        c.Plot({kVolt}, AxisKind::Record);
        QVERIFY(c.series->ShowsDefaultChart());
        QVERIFY(std::isnan(c.def->Value(5)));
        // The default chart is indexed by record number: record 5 has no value, and record 3 still
        // holds 7.0 + 0.1 * 2 = 7.2.
        QCOMPARE(c.def->Value(3), 7.2);
    }

    void barsBecomeImpulsesAtTheirTimes() {
        Charts c;
        c.Plot({kVolt}, AxisKind::Time, true);
        QCOMPARE(c.series->Graph(0)->lineStyle(), QCPGraph::lsImpulse);
        // Impulses rise from zero, so the value axis must start at 0.
        QCOMPARE(c.Plot().yAxis->range().lower, 0.0);
        QCOMPARE(ColourPixels(c.Plot(), kFirstSeries, c.X(9) + 3, c.X(10) - 3), 0);
        // Record 11's impulse, from 0 up to 7.0, must fill its own column with more than 50
        // pixels.
        QVERIFY(ColourPixels(c.Plot(), kFirstSeries, c.X(10), c.X(10) + 1) > 50);  // one tall impulse
    }

    void secondUnitGetsTheRightAxis() {
        Charts c;
        // Fields 93 and 20 share V on the left axis. Field 17, in cnt, goes to the right axis,
        // whose range must cover the counts up to 20.
        c.Plot({kVolt, 20, kNegPacket}, AxisKind::Time);
        QCOMPARE(c.series->Graph(0)->valueAxis(), c.Plot().yAxis);
        QCOMPARE(c.series->Graph(1)->valueAxis(), c.Plot().yAxis);  // V as well
        QCOMPARE(c.series->Graph(2)->valueAxis(), c.Plot().yAxis2);
        QVERIFY(c.Plot().yAxis2->visible());
        QCOMPARE(c.Plot().yAxis->label(), QString("V"));
        QCOMPARE(c.Plot().yAxis2->label(), QString("cnt"));
        QVERIFY(c.Plot().yAxis2->range().contains(20));
        QVERIFY(c.Plot().legend->visible());
        QCOMPARE(c.Plot().legend->itemCount(), 3);
        QCOMPARE(c.series->Graph(2)->name(), QString("Neg Packet (cnt)"));
        QVERIFY(c.series->Graph(0)->pen().color() != c.series->Graph(1)->pen().color());
        QVERIFY(c.series->Graph(1)->pen().color() != c.series->Graph(2)->pen().color());
        // Back to one unit: no right axis.
        c.Plot({kVolt, 20}, AxisKind::Time);
        QVERIFY(!c.Plot().yAxis2->visible());
    }

    void statisticsOverAllAndOverTheZoomedRange() {
        Charts c;
        c.Plot({kVolt, kNegPacket}, AxisKind::Time);
        const QString all = "All 20 records: min 7.00 (#1), max 9.50 (#20), mean 7.53";
        QCOMPARE(c.series->StatisticsText(), "Battery Volt (V) - " + all);
        // Zoomed onto the first pass.
        const auto& keys = c.series->Series().keys;
        // The range reaches one second beyond records 1 and 10. The zoomed statistics cover only
        // those records: 7.0 to 7.9, with a mean of 7.45.
        c.Plot().xAxis->setRange(keys[0] - 1, keys[9] + 1);
        QCOMPARE(c.series->StatisticsText(),
                 "Battery Volt (V) - " + all + "\nZoomed 10 records: min 7.00 (#1), max 7.90 (#10), mean 7.45");
        // A double click shows everything again.
        QTest::mouseDClick(&c.Plot(), Qt::LeftButton, {}, c.Plot().axisRect()->rect().center());
        QCOMPARE(c.series->StatisticsText(), "Battery Volt (V) - " + all);

        // The default chart zooms over records.
        c.Plot({kVolt}, AxisKind::Record);
        // On record numbers, 10.5 to 14.5 holds records 11 to 14, with values 7.0 to 7.3 and a
        // mean of 7.15.
        c.def->xAxis->setRange(10.5, 14.5);
        QCOMPARE(c.series->StatisticsText(),
                 all + "\nZoomed 4 records: min 7.00 (#11), max 7.30 (#14), mean 7.15");
    }

    void toolTipNamesRecordTimeAndValue() {
        Charts c;
        c.Plot({kVolt, kNegPacket}, AxisKind::Time);
        const int x = c.X(12);
        // Field 17 is on yAxis2 and record 13 holds 13, so this point falls on that record's point
        // of the third graph.
        const int y = qRound(c.Plot().yAxis2->coordToPixel(13));
        QCOMPARE(c.series->ToolTipAt(QPoint(x, y)), QString("Record 13\n2016-10-05 16:02:00.000\nNeg Packet (cnt): 13"));
        // Halfway across the six-hour gap there is no point nearby, and the tip must read
        // "graphical value".
        QCOMPARE(c.series->ToolTipAt(QPoint((c.X(9) + c.X(10)) / 2, y)), QString("graphical value"));
    }

    void exportsWriteFilesThatReadersOpen() {
        Charts c;
        c.Plot({kVolt, kNegPacket}, AxisKind::Time);
        QTemporaryDir dir;
        const QSize chosen(400, 300);
        // Chart.PNG needs the extension to match whatever its case; an empty size must give the
        // chart's own size.
        for (const char* name : {"chart.png", "chart.svg", "Chart.PNG"}) {
            for (const QSize size : {QSize(), chosen}) {
                const QString path = dir.filePath(name);
                const WriteResult result = c.series->Save(path, size);
                QVERIFY2(result.ok, result.reason.c_str());
                QImageReader reader(path);
                const QImage image = reader.read();
                QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
                QCOMPARE(image.size(), size.isEmpty() ? kChartSize : chosen);
            }
        }
        const QString pdf = dir.filePath("chart.pdf");
        const WriteResult result = c.series->Save(pdf, chosen);
        QVERIFY2(result.ok, result.reason.c_str());
        QProcess pdfinfo;
        // Runs the pdfinfo tool, which must be on PATH; the chosen 400 x 300 size must become the
        // page size in points.
        pdfinfo.start("pdfinfo", {pdf});
        QVERIFY(pdfinfo.waitForFinished(20000));
        const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
        QCOMPARE(pdfinfo.exitCode(), 0);
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+400 x 300 pts")), qPrintable(info));
        // The default chart exports the same way.
        c.Plot({kVolt}, AxisKind::Record);
        QVERIFY(c.series->Save(dir.filePath("default.png")).ok);
        QCOMPARE(QImage(dir.filePath("default.png")).size(), kChartSize);
    }

    void failedExportKeepsTheExistingFile() {
        Charts c;
        c.Plot({kVolt}, AxisKind::Time);
        QTemporaryDir dir;
        for (const char* name : {"chart.png", "chart.svg", "chart.pdf"}) {
            const QString path = dir.filePath(name);
            {
                QFile old(path);
                QVERIFY(old.open(QIODevice::WriteOnly));
                old.write("old contents");
            }
            WriteResult result;
            {
                // The limit lasts only to the end of this block, so only the save runs under it.
                const FileSizeLimit limit(1024);  // every chart picture is larger
                result = c.series->Save(path);
            }
            QVERIFY2(!result.ok, name);
            QVERIFY(!result.reason.empty());
            // A failed write must leave the old file's bytes as they were.
            QCOMPARE(FileBytes(path), QByteArray("old contents"));
        }
        // Exactly the three files remain, hidden ones counted too, so no leftover file is allowed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
        // A folder that is a file, and a name of no picture format.
        const WriteResult parent = c.series->Save(dir.filePath("chart.png/inside.png"));
        // chart.png is a file, so writing beneath it must fail with the reason "Not a directory".
        QCOMPARE(QString::fromStdString(parent.reason), QString("Not a directory"));
        const WriteResult unknown = c.series->Save(dir.filePath("chart.gif"));
        QVERIFY(!unknown.ok);
        QVERIFY(!QFileInfo::exists(dir.filePath("chart.gif")));
    }

    void contextMenuSavesAndCopies() {
        Charts c;
        c.Plot({kVolt, kNegPacket}, AxisKind::Time);
        QCOMPARE(c.Plot().contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(c.def->contextMenuPolicy(), Qt::CustomContextMenu);
        QStringList texts;
        for (QAction* a : c.series->ContextMenu()->actions()) texts << a->text();
        QCOMPARE(texts, (QStringList{"Save chart as...", "Copy chart", "Copy data"}));
        // A right click on either plot opens it.
        for (QWidget* plot : {static_cast<QWidget*>(&c.Plot()), static_cast<QWidget*>(c.def)}) {
            // The context-menu event at (100, 100) is sent straight to the plot, with no real
            // mouse click.
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(100, 100));
            QApplication::sendEvent(plot, &click);
            // QTRY_VERIFY waits for the menu to appear rather than checking only once.
            QTRY_VERIFY(c.series->ContextMenu()->isVisible());
            c.series->ContextMenu()->hide();
        }

        QTemporaryDir dir;
        auto chooser = std::make_unique<ScriptedSave>(ChartSaveRequest{dir.filePath("menu.svg"), QSize(500, 200)});
        ScriptedSave& asked = *chooser;
        c.series->SetSaveChooser(std::move(chooser));
        QSignalSpy saved(c.series, &SeriesChart::chartSaved);
        c.series->SaveAction()->trigger();
        // The chooser must be offered the chart's current size.
        QCOMPARE(asked.offered, kChartSize);
        QCOMPARE(saved.size(), 1);
        QVERIFY(saved[0][0].value<WriteResult>().ok);
        QCOMPARE(QImageReader(dir.filePath("menu.svg")).size(), QSize(500, 200));
        c.series->SetSaveChooser(std::make_unique<ScriptedSave>(std::nullopt));  // cancelled
        c.series->SaveAction()->trigger();
        // A cancelled choice must not emit chartSaved a second time.
        QCOMPARE(saved.size(), 1);

        c.series->CopyChartAction()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->image().size(), kChartSize);
        c.series->CopyDataAction()->trigger();
        const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
        // A header line, 20 record lines and the empty part after the last newline give 22 parts.
        QCOMPARE(lines.size(), 22);  // header, 20 records, empty end
        QCOMPARE(lines[0], QString("Time\tRecord\tBattery Volt (V)\tNeg Packet (cnt)"));
        // Record 11 is at 16:00, with its volt value 7.0 written as 7 and its count 11.
        QCOMPARE(lines[11], QString("2016-10-05 16:00:00.000\t11\t7\t11"));
    }
};

}  // namespace palux

QTEST_MAIN(palux::SeriesChartTest)
#include "series_chart_test.moc"
