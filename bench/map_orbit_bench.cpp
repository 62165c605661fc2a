// The map's orbit drawing, redone each minute: the predicted track of the
// next 100 minutes, the spacecraft's place and footprint worked out, and the
// map painted with them (the Earth and the records' tracks come from the
// drawn picture, as between two changes of the records).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "map/earth_image.h"
#include "map/map_view.h"
#include "map/orbit_overlay.h"
#include "orbit/tle.h"

namespace {

void BM_MapPredictedTrackRedraw(benchmark::State& st) {
    const palux::Sgp4 sgp4(*palux::ParseTle("1 99901U 26001A   26340.50000000  .00001200  00000-0  62000-4 0  9992",
                                            "2 99901  97.4512 115.2033 0012345  85.4321 274.8123 15.19012345 51230")
                                 .tle);
    palux::MapView view(palux::DefaultEarthImagePaths());
    view.resize(1024, 512);
    view.SetStation(palux::GeoPoint{48.15, 11.57});
    view.grab();  // the picture drawn once for this size
    double now = sgp4.EpochUnixSeconds();
    for (auto _ : st) {
        now += 60.0;
        view.SetOrbitOverlay(palux::MakeOrbitOverlay(sgp4, now));
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_MapPredictedTrackRedraw)->Unit(benchmark::kMillisecond);

// The same without the overlay: the cost of painting the drawn picture alone.
void BM_MapRedrawWithoutOrbit(benchmark::State& st) {
    palux::MapView view(palux::DefaultEarthImagePaths());
    view.resize(1024, 512);
    view.SetStation(palux::GeoPoint{48.15, 11.57});
    view.grab();
    for (auto _ : st) benchmark::DoNotOptimize(view.grab());
}
BENCHMARK(BM_MapRedrawWithoutOrbit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
