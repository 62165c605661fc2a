// The program as main() starts it, on a real X server (run under xvfb-run),
// with a log on the command line and a limits file loaded into its session:
// "Next alarm" reaches a record with a value outside a limit, its box shows
// the alarm, and "Limits" opens the "Limits and alarms" window.
// Usage: app_limits_xvfb_test LOG LIMITS [WINDOW_PNG LIMITS_PNG] (pictures
// of the screen, for a person to look at under the default and a dark scheme).
#include <cstdio>

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

#include "app/main_window.h"
#include "chart/series_chart.h"
#include "limits/limits_file.h"
#include "limits_view/limits_window.h"
#include "session/session.h"
#include "window_controls.h"
#include "xvfb_checks.h"
#include "xvfb_window.h"

using palux::test::Ui;

namespace {

using palux::test::Check;

void Save(const QWidget& w, const QString& png) {
    if (png.isEmpty()) return;
    // The X server's own picture of the screen, cut to the window.
    const QPixmap screen = w.screen()->grabWindow(0);
    Check(screen.copy(w.frameGeometry()).save(png), "picture saved to " + png);
}

int Drive(palux::MainWindow& w, palux::Session& session, const QString& limits, const QString& windowPng,
          const QString& limitsPng) {
    Check(QGuiApplication::platformName() == "xcb", "runs on an X server: " + QGuiApplication::platformName());
    Check(!session.LoadLimits(limits), "limits loaded from " + limits);
    const std::optional<int> field = palux::FieldOfCaption("Sat Curr");
    Check(field.has_value() && session.LimitsOf(*field) != nullptr, "Sat Curr has limits");
    if (!field) return 1;
    QTest::mouseClick(Ui(w).Option1()[static_cast<std::size_t>(*field)], Qt::LeftButton);
    auto* next = w.findChild<QAction*>("MnuNextAlarm");
    auto* menu = w.findChild<QAction*>("MnuLimits");
    Check(next != nullptr && menu != nullptr, "Next alarm and Limits on the menu bar");
    if (next == nullptr || menu == nullptr) return 1;
    next->trigger();
    const int record = Ui(w).HScroll1()->value();
    Check(record > 1, QString("Next alarm went to record %1").arg(record));
    int styled = 0;
    for (const QLineEdit* box : Ui(w).Text1()) styled += box->toolTip().isEmpty() ? 0 : 1;
    Check(styled > 0, QString("%1 boxes in an alarm state").arg(styled));
    Check(!Ui(w).ChartView()->LimitMarks().lines.empty(), "the chart draws Sat Curr's limit lines");
    QTest::qWait(500);
    Save(w, windowPng);

    menu->trigger();
    auto* view = w.findChild<palux::LimitsWindow*>();
    Check(view != nullptr && view->isVisible(), "the Limits and alarms window is open");
    if (view == nullptr) return 1;
    Check(QTest::qWaitForWindowExposed(view), "and on the screen");
    Check(view->EventTable()->rowCount() == static_cast<int>(session.Alarms().entries.size()),
          QString("%1 events listed").arg(view->EventTable()->rowCount()));
    QTest::qWait(500);
    Save(*view, limitsPng);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LOG LIMITS [WINDOW_PNG LIMITS_PNG]\n", argv[0]);
        return 2;
    }
    const QString limits = QString::fromLocal8Bit(argv[2]);
    const QString windowPng = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString limitsPng = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    const int result = palux::test::RunWithLogShown(argv[0], argv[1], 0, [&](palux::MainWindow& w, palux::Session& s) {
        const int driven = Drive(w, s, limits, windowPng, limitsPng);
        return palux::test::CheckFailures() == 0 && driven == 0 ? 0 : 1;
    });
    std::fprintf(stderr, "%s\n", result == 0 ? "all passed" : "failed");
    return result;
}
