// The map with 10,000 records: building and drawing it whole, and one step
// of the record scroll bar with the map open (the window's ShowRecord, the
// highlight moved and the map painted).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/main_window.h"
#include "decoding/decoder_state.h"
#include "map/map_view.h"
#include "map/map_window.h"
#include "mklog/log_generator.h"
#include "readers/kiss_reader.h"
#include "readers/reader_host.h"

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

const QString& FullLogPath() {
    static const QString path = [] {
        palux::LogOptions o;
        o.seed = 20161005;
        o.beacons = 10000;
        const auto log = palux::GenerateLog(o);
        QFile file(Folder().filePath("full.kss"));
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        file.write(reinterpret_cast<const char*>(log.bytes.data()), static_cast<qint64>(log.bytes.size()));
        return file.fileName();
    }();
    return path;
}

std::unique_ptr<palux::DecoderState> FullStore() {
    auto state = std::make_unique<palux::DecoderState>();
    palux::NullReaderHost host;
    palux::LoadKissFile(QFile::encodeName(FullLogPath()).toStdString(), *state, host);
    if (state->Store.RecordCount != 10000) std::abort();
    return state;
}

constexpr palux::GeoPoint kStation{48.15, 11.57};

// Everything drawn again: the Earth picture (already scaled to the widget),
// the tracks of 10,000 records, the station and the highlight.
void BM_MapDraw10000(benchmark::State& st) {
    const auto state = FullStore();
    palux::MapView view(palux::DefaultEarthImagePaths());
    view.resize(1024, 512);
    view.SetStation(kStation);
    view.SetRecords(state->Store);
    view.SetHighlight(5000);
    view.grab();  // scales the picture once for this size
    for (auto _ : st) {
        view.SetStation(kStation);  // invalidates the drawn map
        benchmark::DoNotOptimize(view.grab());
    }
    st.counters["points"] = static_cast<double>(view.Track().points.size());
}
BENCHMARK(BM_MapDraw10000)->Unit(benchmark::kMillisecond);

// The same with the records read anew: GeographicLib for each record, the
// tracks cut, and the drawing.
void BM_MapBuildAndDraw10000(benchmark::State& st) {
    const auto state = FullStore();
    palux::MapView view(palux::DefaultEarthImagePaths());
    view.resize(1024, 512);
    view.SetStation(kStation);
    view.grab();
    for (auto _ : st) {
        view.SetRecords(state->Store);
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_MapBuildAndDraw10000)->Unit(benchmark::kMillisecond);

// One scroll bar step in the window with the map open: counter, ShowRecord,
// the highlight moved, and the map painted at once.
void BM_ScrollStepWithMap(benchmark::State& st) {
    auto w = std::make_unique<palux::MainWindow>(palux::StartupOptions{Folder().path(), {}});
    w->SetMessageSink([](const QString&) {});
    w->OpenLogs({FullLogPath()});
    w->show();
    w->MnuMap()->trigger();
    palux::MapView* view = w->Map()->View();
    view->resize(1024, 512);
    view->repaint();
    int position = 1;
    for (auto _ : st) {
        position = position % 10000 + 1;
        w->HScroll1()->setValue(position);
        view->repaint();
    }
}
BENCHMARK(BM_ScrollStepWithMap)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
