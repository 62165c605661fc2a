// The program as main() starts it, on a real X server (run under xvfb-run),
// with a log on the command line and a station in the conf.ini beside it:
// the map is opened from the menu bar, follows the scroll bar and answers a
// click. Usage: app_map_xvfb_test LOG [PNG] (PNG: a picture of the map window).
#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>

#include "app/main_window.h"
#include "map/earth_image.h"
#include "map/map_view.h"
#include "map/map_window.h"
#include "xvfb_program.h"
#include "session/session.h"
#include "window_controls.h"

using palux::test::Ui;

namespace {

using palux::test::Check;

void Inspect(palux::MainWindow& w, palux::Session& session, const QString& png) {
    Check(QGuiApplication::platformName() == "xcb", "runs on an X server: " + QGuiApplication::platformName());
    palux::MapWindow* map = Ui(w).Map();
    Check(map != nullptr && map->isVisible() && map->windowHandle() && map->windowHandle()->isExposed(),
          "map window shown");
    if (map == nullptr) return;
    palux::MapView& view = *map->View();
    const bool packaged = QFile::exists(palux::DefaultEarthImagePaths().front());
    Check(view.HasEarthImage() == packaged, packaged ? "Earth picture of xplanet-images" : "graticule");
    const palux::GroundTrack& track = view.Track();
    Check(static_cast<int>(track.points.size()) + track.noFix == session.Decoder().Store.RecordCount,
          QString("%1 points and %2 without a fix").arg(track.points.size()).arg(track.noFix));
    Check(track.TrackCount() > 1, QString("%1 tracks").arg(track.TrackCount()));
    Check(!view.StationCircle().empty(), "station circle from conf.ini");
    Check(map->Summary()->text().startsWith("Records on the map: "), "summary " + map->Summary()->text());

    // Follows the scroll bar.
    const int stepTo = track.points[track.points.size() / 2].record;
    Ui(w).HScroll1()->setValue(stepTo);
    Check(view.Highlight() == stepTo, QString("highlight follows the scroll bar to %1").arg(stepTo));
    // A click on another point shows that record.
    const int clicked = track.points[track.points.size() / 3].record;
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.PositionOf(clicked)->toPoint());
    Check(Ui(w).HScroll1()->value() == clicked && view.Highlight() == clicked,
          QString("click shows record %1 (scroll bar %2)").arg(clicked).arg(Ui(w).HScroll1()->value()));
    QTest::qWait(300);
    if (!png.isEmpty()) {
        // The X server's own picture of the screen, cut to the map window.
        const QPixmap screen = map->screen()->grabWindow(0);
        Check(screen.copy(map->frameGeometry()).save(png), "picture saved to " + png);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto openMap = [](palux::MainWindow& w, palux::Session&) {
        Ui(w).MnuMap()->trigger();
        Ui(w).Map()->move(40, 40);
    };
    return palux::test::RunProgramOnLog(argc, argv, openMap, Inspect, 700);
}
