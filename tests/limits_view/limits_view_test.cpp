/*
 * Exercises the limits view through Qt Test. It checks the alarm styles that colour value boxes
 * (contrast, a marker per state, tool tips naming the crossed limit) and how those boxes are
 * actually drawn under a default and a dark palette. It drives the limits window's tables and
 * acknowledge buttons over an evaluator and alarm log that the test owns, as the application
 * would. It also checks the limit lines and beyond-limit points computed for charts on the record
 * and time axes. Shared helpers supply the battery limits (red 5.5/8.5, yellow 6.0/8.0) and a grid
 * of one box per alarm state, and screenshots are written to PALUX_SCREENSHOT_DIR.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

#include "chart/limit_lines.h"
#include "decoding/reception_time.h"
#include "limits/alarm_log.h"
#include "limits/limit_evaluator.h"
#include "limits_view/alarm_style.h"
#include "limits_view/limits_window.h"
#include "presentation/number_text.h"

namespace palux {
namespace {

// Field index that carries the battery limits throughout; tool tips and table cells expect its
// values with two decimals, e.g. 5.12 and 9.00.
constexpr int kBattery = 93;   // two decimals
// The tool tip for this field shows whole numbers, e.g. "12 > 10" rather than "12.00 > 10.00".
constexpr int kWdReboots = 5;  // whole number
// Minimum contrast ratio required between background and text; the checks below pin the scale at 1
// for equal colours and 21 for black on white.
constexpr double kReadable = 4.5;
// Order matters: BoxGrid puts state k in row k and the drawing test indexes this array by box
// index, so Green must stay first (box 0 is checked as unstyled) and RedHigh last (box 4 is
// reset).
const AlarmState kAllStates[] = {AlarmState::Green, AlarmState::YellowLow, AlarmState::YellowHigh,
                                 AlarmState::RedLow, AlarmState::RedHigh};

FieldLimits BatteryLimits() {
    FieldLimits l;
    l.field = kBattery;
    // Ordered redLow < yellowLow < yellowHigh < redHigh, so 5.12 falls below red, 5.75 in the low
    // yellow band, 8.25 in the high yellow band and 9.0 above red.
    l.redLow = 5.5, l.yellowLow = 6.0, l.yellowHigh = 8.0, l.redHigh = 8.5;
    return l;
}

// Breeze Dark's colours, the kind of palette a dark desktop hands to Qt.
QPalette DarkPalette() {
    const QColor window(49, 54, 59), base(35, 38, 41), text(239, 240, 241);
    // Arguments follow QPalette's nine-brush constructor: window text, button, light, dark, mid,
    // text, bright text, base, window; Base is what the value boxes fill with.
    return QPalette(text, window, window.lighter(130), window.darker(130), window.darker(110), text, Qt::white, base,
                    window);
}

// A grid of value boxes in every state, as the window's field rows would show them.
struct BoxGrid {
    // Owns the layout, labels and boxes through Qt parenting; `boxes` only points into it.
    QWidget widget;
    std::vector<QLineEdit*> boxes;
    BoxGrid() {
        auto* grid = new QGridLayout(&widget);
        // One value per entry of kAllStates, in the same order, each lying inside that state's
        // band of BatteryLimits.
        const double values[] = {7.0, 5.75, 8.25, 5.12, 9.0};
        int row = 0;
        for (const AlarmState s : kAllStates) {
            grid->addWidget(new QLabel(QString::fromLatin1(AlarmStateName(s).data())), row, 0);
            auto* box = new QLineEdit(TwoDecimalText(values[row], QLocale::c()));
            box->setReadOnly(true);
            box->setMinimumWidth(120);
            // The style is built from the same value as the box text, so the tool tip can later be
            // matched against the box's own text.
            ApplyAlarmStyle(*box, AlarmStyleOf(s, BatteryLimits(), values[row], QLocale::c()));
            grid->addWidget(box, row, 1);
            boxes.push_back(box);
            ++row;
        }
    }
};

}  // namespace

class LimitsViewTest : public QObject {
    Q_OBJECT

private slots:
    // Green must leave the background invalid, with no marker and no tool tip, so the palette
    // decides; every other state must reach kReadable contrast and carry a marker.
    void stylesAreReadableAndMarked() {
        for (const AlarmState s : kAllStates) {
            // The same value serves every state because only colours and markers are checked here.
            const AlarmStyle style = AlarmStyleOf(s, BatteryLimits(), 5.12, QLocale::c());
            if (s == AlarmState::Green) {
                QVERIFY(!style.background.isValid());
                QVERIFY(style.marker.isEmpty());
                QVERIFY(style.toolTip.isEmpty());
                continue;
            }
            QVERIFY2(ContrastRatio(style.background, style.text) >= kReadable,
                     qPrintable(QString::number(ContrastRatio(style.background, style.text))));
            QVERIFY(!style.marker.isEmpty());
        }
        // Each state has a marker of its own: the state is not told by colour alone.
        QSet<QString> markers;
        for (const AlarmState s : kAllStates) markers.insert(AlarmMarker(s));
        // Five distinct markers for five states, so a set of them has size 5.
        QCOMPARE(markers.size(), 5);
        QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(ContrastRatio(Qt::white, Qt::white), 1.0);
    }

    // Tool tips read "STATE: value op limit", with both numbers formatted by the given locale;
    // German turns 5.12 into 5,12.
    void toolTipNamesTheStateAndTheLimitCrossed() {
        QCOMPARE(AlarmStyleOf(AlarmState::RedLow, BatteryLimits(), 5.12, QLocale::c()).toolTip,
                 QString("RED_LOW: 5.12 < 5.50"));
        QCOMPARE(AlarmStyleOf(AlarmState::YellowHigh, BatteryLimits(), 8.25, QLocale::c()).toolTip,
                 QString("YELLOW_HIGH: 8.25 > 8.00"));
        QCOMPARE(AlarmStyleOf(AlarmState::RedLow, BatteryLimits(), 5.12, QLocale(QLocale::German)).toolTip,
                 QString("RED_LOW: 5,12 < 5,50"));
        // Only redHigh is set, enough for the RedHigh tool tip to name the limit 10.
        FieldLimits reboots;
        reboots.field = kWdReboots;
        reboots.redHigh = 10;
        QCOMPARE(AlarmStyleOf(AlarmState::RedHigh, reboots, 12, QLocale::c()).toolTip, QString("RED_HIGH: 12 > 10"));
    }

    // The boxes as drawn, under the default and a dark palette: the
    // background and text colours of the style whatever the palette, the
    // marker beside the text, and GREEN boxes left to the palette.
    void boxesDrawnUnderBothPalettes_data() {
        // Each row runs the test once, the flag choosing whether the dark palette is installed
        // first.
        QTest::addColumn<bool>("dark");
        QTest::newRow("default palette") << false;
        QTest::newRow("dark palette") << true;
    }
    void boxesDrawnUnderBothPalettes() {
        QFETCH(bool, dark);
        // Saved so it can be restored at the end; the inner block destroys the grid before that
        // happens.
        const QPalette before = QApplication::palette();
        if (dark) QApplication::setPalette(DarkPalette());
        {
            BoxGrid grid;
            grid.widget.show();
            // The widget must be exposed and painted before grab() gives pixels worth counting.
            QVERIFY(QTest::qWaitForWindowExposed(&grid.widget));
            const QImage picture = grid.widget.grab().toImage();
            QDir().mkpath(PALUX_SCREENSHOT_DIR);
            picture.save(QStringLiteral(PALUX_SCREENSHOT_DIR "/limit-boxes-%1.png").arg(dark ? "dark" : "default"));
            // Starts at 1 to skip the Green box, which carries no style colours.
            for (std::size_t k = 1; k < grid.boxes.size(); ++k) {
                QLineEdit* box = grid.boxes[k];
                // The value 0 is passed because only colours are compared here; the tool tip,
                // which shows the value, is checked further down using the box's own text.
                const AlarmStyle style = AlarmStyleOf(kAllStates[k], BatteryLimits(), 0, QLocale::c());
                QCOMPARE(box->palette().color(QPalette::Base), style.background);
                QCOMPARE(box->palette().color(QPalette::Text), style.text);
                // The colour drawn most inside the box is the background.
                QHash<QRgb, int> counts;
                // The box rectangle in the grid widget's coordinates, which are the grabbed
                // image's coordinates.
                const QRect area(box->mapTo(&grid.widget, QPoint(0, 0)), box->size());
                // Inset by 3 pixels to stay off the frame, so only fill and text are counted, and
                // the fill covers more pixels than the glyphs.
                for (int y = area.top() + 3; y < area.bottom() - 3; ++y) {
                    for (int x = area.left() + 3; x < area.right() - 3; ++x) ++counts[picture.pixel(x, y)];
                }
                // Starts from a key that is likely absent, whose count is 0, then keeps any colour
                // seen more often; ties keep the earlier colour.
                QRgb most = 0;
                for (auto it = counts.begin(); it != counts.end(); ++it) {
                    if (it.value() > counts.value(most)) most = it.key();
                }
                const QColor drawn = QColor::fromRgb(most);
                QVERIFY2(ContrastRatio(drawn, style.text) >= kReadable, qPrintable(drawn.name()));
                // An exact match shows the style's Base is what gets drawn, even when the dark
                // palette is installed.
                QCOMPARE(drawn, style.background);
                QCOMPARE(box->toolTip(), AlarmStyleOf(kAllStates[k], BatteryLimits(),
                                                      box->text().toDouble(), QLocale::c()).toolTip);
                // The marker is shown as a single action icon beside the text rather than inside
                // it.
                QCOMPARE(box->actions().size(), 1);  // the marker
                QVERIFY(!box->actions().first()->icon().isNull());
                QCOMPARE(box->text(), grid.boxes[k]->text());  // the text keeps no marker
            }
            // The Green box is left untouched, so its Base follows the application palette, which
            // is the dark one in the dark row.
            QLineEdit* green = grid.boxes[0];
            QVERIFY(green->actions().isEmpty());
            QCOMPARE(green->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));

            // Back to GREEN takes colours, marker and tool tip away.
            ApplyAlarmStyle(*grid.boxes[4], AlarmStyle{});
            QVERIFY(grid.boxes[4]->actions().isEmpty());
            QVERIFY(grid.boxes[4]->toolTip().isEmpty());
            QCOMPARE(grid.boxes[4]->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
        }
        // Restores the palette so the next data row and the later tests start from the default.
        QApplication::setPalette(before);
    }

    // The count is appended in parentheses only when it is nonzero.
    void menuText() {
        QCOMPARE(LimitsWindow::MenuText(0), QString("Limits"));
        QCOMPARE(LimitsWindow::MenuText(3), QString("Limits (3)"));
    }

    // The window over an evaluator and a log that the test owns, as the
    // application would: acknowledging goes through the signals.
    void windowShowsStatusAndAcknowledges() {
        FieldLimits solar;
        // Solar gets only high limits, so only the yellow and red high states can occur for it.
        solar.field = 74;  // Solar +X Curr
        solar.yellowHigh = 250, solar.redHigh = 300;
        LimitEvaluator evaluator(LimitSet{{BatteryLimits(), solar}});
        AlarmLog log;
        const struct {
            const char* time;
            double battery, solar;
        } records[] = {{"2016-10-05 17:49:30", 7, 100},
                       {"2016-10-05 17:49:31", 5, 260},
                       {"2016-10-05 17:49:32", 5, 310},
                       {"2016-10-05 17:49:33", 9, 310}};
        std::int64_t n = 0;
        for (const auto& r : records) {
            TelemetryRecord record;
            record.Time = r.time;
            record.Value[kBattery] = r.battery;
            record.Value[74] = r.solar;
            std::vector<AlarmEvent> events;
            // Record numbers run 1 to 4, and events come only from state changes, which is why the
            // unchanged values at records 3 and 4 add nothing for their field.
            evaluator.Check(record, ++n, events);
            log.Add(events);
        }
        // Battery: RED_LOW at 2, RED_HIGH at 4; solar: YELLOW_HIGH at 2, RED_HIGH at 3.
        QCOMPARE(log.entries.size(), std::size_t{4});
        // Three of the four entries are red; the yellow solar entry does not count.
        QCOMPARE(log.UnacknowledgedRed(), 3);

        LimitsWindow window;
        QCOMPARE(window.windowTitle(), QString("Limits and alarms"));
        QVERIFY(window.isWindow());
        QCOMPARE(window.windowModality(), Qt::NonModal);
        // Re-renders the window from the current limits, status and log; the acknowledge handlers
        // below reuse it because the window never changes the log itself.
        const auto show = [&] { window.Show(evaluator.Limits(), evaluator.Status(), log, QLocale::c()); };
        show();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Looked up by object name, so these names are part of what the window must provide.
        QTableWidget* fields = window.findChild<QTableWidget*>("limitsTable");
        QVERIFY(fields);
        QCOMPARE(fields->rowCount(), 2);
        QCOMPARE(fields->item(0, 0)->text(), QString("Battery Volt"));
        QCOMPARE(fields->item(0, 1)->text(), AlarmMarker(AlarmState::RedHigh) + " RED_HIGH");
        QCOMPARE(fields->item(0, 2)->text(), QString("9.00"));
        QCOMPARE(fields->item(0, 3)->text(), QString("#4  2016-10-05 17:49:33"));
        QCOMPARE(fields->item(0, 4)->text(), QString("3"));
        QCOMPARE(fields->item(0, 1)->toolTip(), QString("RED_HIGH: 9.00 > 8.50"));
        QCOMPARE(fields->item(1, 0)->text(), QString("Solar +X Curr"));
        QCOMPARE(fields->item(1, 3)->text(), QString("#3  2016-10-05 17:49:32"));
        QCOMPARE(fields->item(1, 4)->text(), QString("3"));

        QTableWidget* events = window.findChild<QTableWidget*>("eventsTable");
        QVERIFY(events);
        // One row per log entry in log order: battery RED_LOW, solar YELLOW_HIGH, solar RED_HIGH,
        // battery RED_HIGH.
        QCOMPARE(events->rowCount(), 4);
        QCOMPARE(events->item(0, 2)->text(), QString("Battery Volt"));
        QCOMPARE(events->item(0, 3)->text(), AlarmMarker(AlarmState::RedLow) + " RED_LOW");
        QCOMPARE(events->item(0, 4)->text(), QString("5.00"));
        QCOMPARE(events->item(1, 3)->text(), AlarmMarker(AlarmState::YellowHigh) + " YELLOW_HIGH");
        // Bold marks red entries still waiting for acknowledgement.
        QVERIFY(events->item(0, 0)->font().bold());   // red, waiting
        QVERIFY(!events->item(1, 0)->font().bold());  // yellow

        // The application applies what the window asks for and shows it again.
        connect(&window, &LimitsWindow::acknowledgeRequested, this, [&](const std::vector<std::size_t>& rows) {
            for (const std::size_t r : rows) log.Acknowledge(r);
            show();
        });
        connect(&window, &LimitsWindow::acknowledgeAllRequested, this, [&] {
            log.AcknowledgeAll();
            show();
        });
        QSignalSpy asked(&window, &LimitsWindow::acknowledgeRequested);
        auto* acknowledge = window.findChild<QPushButton*>("acknowledgeButton");
        auto* acknowledgeAll = window.findChild<QPushButton*>("acknowledgeAllButton");
        QVERIFY(acknowledge && acknowledgeAll);
        QVERIFY(!acknowledge->isEnabled());  // nothing selected
        // Rows 0 and 2 are both red; acknowledging them leaves only row 3, the battery RED_HIGH,
        // so the count drops to 1.
        events->selectRow(0);
        events->selectionModel()->select(events->model()->index(2, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(acknowledge->isEnabled());
        QTest::mouseClick(acknowledge, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].value<std::vector<std::size_t>>(), (std::vector<std::size_t>{0, 2}));
        // Already updated after the click because the handler is connected directly and runs
        // inside the emission.
        QCOMPARE(log.UnacknowledgedRed(), 1);
        QCOMPARE(LimitsWindow::MenuText(log.UnacknowledgedRed()), QString("Limits (1)"));
        QCOMPARE(events->item(0, 5)->text(), QString("yes"));
        QVERIFY(!events->item(0, 0)->font().bold());
        QVERIFY(events->item(3, 0)->font().bold());
        QVERIFY(window.findChild<QLabel*>("alarmSummary")->text().startsWith("1 red event"));

        // Acknowledging everything leaves nothing to acknowledge, so the button is disabled
        // afterwards.
        QTest::mouseClick(acknowledgeAll, Qt::LeftButton);
        QCOMPARE(log.UnacknowledgedRed(), 0);
        QCOMPARE(LimitsWindow::MenuText(log.UnacknowledgedRed()), QString("Limits"));
        QVERIFY(!acknowledgeAll->isEnabled());
        window.grab().save(QStringLiteral(PALUX_SCREENSHOT_DIR "/limits-window.png"));
    }

    // The limit lines and the points beyond them, on both axes: on the time
    // axis the points come in time order, so the marks follow them there.
    void chartLimitsOnBothAxes() {
        auto store = std::make_unique<RecordStore>();
        const struct {
            const char* time;
            double volts;
        } rows[] = {{"2016-10-05 10:02:00", 5.0},   // 1: RED_LOW
                    {"2016-10-05 10:00:00", 7.0},   // 2
                    {"2016-10-05 10:01:00", 8.25},  // 3: YELLOW_HIGH
                    {"", 9.0},                      // 4: no time, RED_HIGH
                    {"2016-10-05 10:03:00", 8.0}};  // 5: on the yellow limit
        int n = 0;
        for (const auto& r : rows) {
            // Records are indexed from 1, matching RecordCount of 5 and the record numbers in the
            // series.
            TelemetryRecord& record = store->Records[static_cast<std::size_t>(++n)];
            record.Time = r.time;
            record.ReceivedMs = ParseReceptionTime(r.time);
            record.Value[kBattery] = r.volts;
        }
        store->RecordCount = n;

        const SeriesData byRecord = BuildSeries(*store, {kBattery}, AxisKind::Record);
        // Series index 0 is the only field requested.
        const ChartLimits a = ChartLimitsOf(byRecord, 0, BatteryLimits());
        // One line per set limit; lines[0] is the red low at 5.5 and lines[1] the yellow low.
        QCOMPARE(a.lines.size(), std::size_t{4});
        QCOMPARE(a.lines[0].value, 5.5);
        QVERIFY(a.lines[0].red);
        QCOMPARE(a.lines[1].side, AlarmState::YellowLow);
        QVERIFY(!a.lines[1].red);
        // Records 1, 3 and 4; record 5 sits exactly on 8.0 and is not counted as beyond.
        QCOMPARE(a.beyond.size(), std::size_t{3});
        QCOMPARE(byRecord.records[a.beyond[0].point], 1);
        QCOMPARE(a.beyond[0].state, AlarmState::RedLow);
        QCOMPARE(byRecord.records[a.beyond[1].point], 3);
        QCOMPARE(byRecord.records[a.beyond[2].point], 4);
        QCOMPARE(a.beyond[2].state, AlarmState::RedHigh);

        const SeriesData byTime = BuildSeries(*store, {kBattery}, AxisKind::Time);
        // On the time axis the points run 10:00 (record 2), 10:01 (3), 10:02 (1), 10:03 (5), and
        // record 4 is left out, so record 3 comes before record 1.
        const ChartLimits t = ChartLimitsOf(byTime, 0, BatteryLimits());
        QCOMPARE(t.lines.size(), std::size_t{4});
        QCOMPARE(t.beyond.size(), std::size_t{2});  // record 4 has no time
        QCOMPARE(byTime.records[t.beyond[0].point], 3);  // 10:01 before 10:02
        QCOMPARE(byTime.records[t.beyond[1].point], 1);

        // Another field's series gets nothing.
        const SeriesData other = BuildSeries(*store, {74}, AxisKind::Record);
        // Field 74's series does not match the limits' field 93, so no lines are drawn for it.
        QVERIFY(ChartLimitsOf(other, 0, BatteryLimits()).lines.empty());
    }
};

}  // namespace palux

// Creates the QApplication that the widgets need; the .moc include is required because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(palux::LimitsViewTest)
#include "limits_view_test.moc"
