// The orbit layer: SGP4 propagations of a near-Earth set per second on one
// core, a week of passes for one station, and the 100-minute predicted track
// that the map redraws each minute.
#include <benchmark/benchmark.h>

#include "orbit/passes.h"
#include "orbit/sgp4.h"
#include "orbit/tle.h"

namespace {

// A near-Earth set like the spacecraft's (sun-synchronous, about 510 km).
const palux::Tle& NearEarth() {
    static const palux::Tle tle =
        *palux::ParseTle("1 99901U 26001A   26340.50000000  .00001200  00000-0  62000-4 0  9992",
                         "2 99901  97.4512 115.2033 0012345  85.4321 274.8123 15.19012345 51230", "PALUX-1")
             .tle;
    return tle;
}

void BM_Sgp4NearEarth(benchmark::State& st) {
    const palux::Sgp4 sgp4(NearEarth());
    double t = 0.0;
    double sum = 0.0;
    for (auto _ : st) {
        const palux::Sgp4Result r = sgp4.Propagate(t);
        sum += r.state.r[0];
        t += 0.37;
        if (t > 20000.0) t = 0.0;
    }
    benchmark::DoNotOptimize(sum);
    st.SetItemsProcessed(static_cast<int64_t>(st.iterations()));
}
BENCHMARK(BM_Sgp4NearEarth);

void BM_WeekOfPasses(benchmark::State& st) {
    const palux::Sgp4 sgp4(NearEarth());
    const palux::StationFrame station = palux::MakeStation({48.15, 11.57, 520.0});
    const double from = sgp4.EpochUnixSeconds();
    std::size_t passes = 0;
    for (auto _ : st) {
        passes = palux::FindPasses(sgp4, station, {from, from + 7 * 86400.0, 0.0}).size();
        benchmark::DoNotOptimize(passes);
    }
    st.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_WeekOfPasses)->Unit(benchmark::kMillisecond);

// The map's line: 100 minutes every 30 s.
void BM_Track100Minutes(benchmark::State& st) {
    const palux::Sgp4 sgp4(NearEarth());
    const double from = sgp4.EpochUnixSeconds() + 86400.0;
    std::size_t points = 0;
    for (auto _ : st) {
        points = palux::PredictTrack(sgp4, from, from + 6000.0, 30.0).size();
        benchmark::DoNotOptimize(points);
    }
    st.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_Track100Minutes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
