// The program as main() starts it, on a real X server (run under xvfb-run),
// with a log on the command line: the chart is switched to the time axis and
// Ctrl+clicks put three solar panel currents on it, as an operator would.
// Usage: app_chart_xvfb_test LOG [PNG] (PNG: a picture of the screen).
#include <cstdio>
#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QtTest>
#include <qcustomplot.h>

#include "app/main_window.h"
#include "xvfb_checks.h"
#include "xvfb_window.h"
#include "chart/series_chart.h"
#include "presentation/qcp_chart.h"
#include "session/session.h"
#include "window_controls.h"

using palux::test::Ui;

namespace {

using palux::test::Check;

constexpr int kSolarPlusX = 74;
constexpr int kSolarMinusX = 75;
constexpr int kSolarPlusY = 76;

void Drive(palux::MainWindow& w) {
    QTest::mouseClick(Ui(w).Check3(), Qt::LeftButton, {}, QPoint(5, 8));
    QTest::mouseClick(Ui(w).Check1(), Qt::LeftButton, {}, QPoint(5, 8));  // lines
    QTest::mouseClick(Ui(w).Option1()[kSolarPlusX], Qt::LeftButton);
    QTest::mouseClick(Ui(w).Option1()[kSolarMinusX], Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseClick(Ui(w).Option1()[kSolarPlusY], Qt::LeftButton, Qt::ControlModifier);
}

void Inspect(palux::MainWindow& w, palux::Session& session, const QString& png) {
    palux::SeriesChart& chart = *Ui(w).ChartView();
    Check(QGuiApplication::platformName() == "xcb", "runs on an X server: " + QGuiApplication::platformName());
    Check(Ui(w).Check3()->isChecked(), "time axis chosen");
    Check(!Ui(w).Check1()->isChecked() && chart.Graph(0)->lineStyle() == QCPGraph::lsLine, "lines");
    Check(chart.isVisible() && !Ui(w).Chart()->isVisible(), "the series chart stands in for the default chart");
    Check(chart.Series().fields == std::vector<int>{kSolarPlusX, kSolarMinusX, kSolarPlusY}, "three solar currents");
    Check(chart.OwnPlot()->legend->visible() && chart.OwnPlot()->legend->itemCount() == 3, "legend of three");
    Check(chart.Series().keys.size() == static_cast<std::size_t>(session.Decoder().Store.RecordCount),
          QString("every record has a time: %1").arg(chart.Series().keys.size()));
    Check(!chart.Series().gapsBefore.empty(), QString("%1 gaps between passes").arg(chart.Series().gapsBefore.size()));
    Check(Ui(w).Frame1()->title() == "Solar +X Curr (mA)", "chart frame " + Ui(w).Frame1()->title());
    Check(chart.StatisticsText().contains("All 303 records: min "), "statistics " + chart.StatisticsText());
    if (!png.isEmpty()) {
        // The X server's own picture of the screen, cut to the window.
        const QPixmap screen = w.screen()->grabWindow(0);
        Check(screen.copy(w.frameGeometry()).save(png), "picture saved to " + png);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LOG [PNG]\n", argv[0]);
        return 2;
    }
    const QString png = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const int result = palux::test::RunWithLogShown(argv[0], argv[1], 0, [&](palux::MainWindow& w, palux::Session& session) {
        Drive(w);
        // Let the chart draw before the picture is taken.
        QTest::qWait(500);
        Inspect(w, session, png);
        return palux::test::CheckFailures() == 0 ? 0 : 1;
    });
    std::fprintf(stderr, "%s\n", result == 0 ? "all passed" : "failed");
    return result;
}
