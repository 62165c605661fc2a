// The main window's share of reading a log: the session's hex log of 10,000 frames,
// a whole Open of a 10,000-beacon log, and stepping through records; the
// map of 10,000 records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include "config/app_settings.h"
#include "app/main_window.h"
#include "session/session.h"
#include "window_controls.h"
#include "decoding/decoder_state.h"
#include "map/map_view.h"
#include "map/map_window.h"
#include "presentation/qcp_chart.h"
#include "mklog/log_generator.h"
#include "readers/kiss_reader.h"
#include "readers/reader_host.h"

using palux::test::Ui;

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

QString WriteFile(const QString& name, const std::vector<std::uint8_t>& bytes) {
    const QString path = Folder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
}

const QString& FullLogPath() {
    static const QString path = [] {
        palux::LogOptions o;
        o.seed = 20161005;
        o.beacons = 10000;
        return WriteFile("full.kss", palux::GenerateLog(o).bytes);
    }();
    return path;
}

// A window on a session of its own, as the program makes them.
struct Window {
    palux::Session session;
    std::unique_ptr<palux::MainWindow> window;
    palux::MainWindow* operator->() { return window.get(); }
    palux::MainWindow& operator*() { return *window; }
};

std::unique_ptr<Window> NewWindow() {
    auto w = std::make_unique<Window>();
    w->session.Configure(palux::LoadAppSettings(Folder().path()), Folder().path());
    palux::StartupOptions options;
    options.showCritical = [](const QString&) {};
    w->window = std::make_unique<palux::MainWindow>(w->session, options);
    return w;
}

// 10,000 hex log lines of a 218-byte beacon (654 characters each), as the
// session keeps them.
void BM_HexLog10000Lines(benchmark::State& st) {
    palux::HexLog log;
    const std::string line(654, 'A');
    for (auto _ : st) {
        st.PauseTiming();
        log.Clear();
        st.ResumeTiming();
        for (int i = 0; i < 10000; ++i) log.Append(line);
        benchmark::DoNotOptimize(log.Lines());
    }
}
BENCHMARK(BM_HexLog10000Lines)->Unit(benchmark::kMillisecond);

// File > Open of one log of 10,000 beacons: reading, hex log, post-load
// refresh, until record 1 is shown and field 0 is drawn in the chart.
void BM_OpenLog10000Beacons(benchmark::State& st) {
    auto w = NewWindow();
    w->window->show();
    const QString path = FullLogPath();
    for (auto _ : st) {
        w->session.Open({path});
        Ui(**w).Chart()->Redraw();
        if (w->session.Decoder().Store.RecordCount != 10000) st.SkipWithError("not every beacon was read");
    }
}
BENCHMARK(BM_OpenLog10000Beacons)->Unit(benchmark::kMillisecond);

// One step of the record scroll bar: counter and ShowRecord into the 95
// value boxes.
void BM_ScrollOneRecord(benchmark::State& st) {
    auto w = NewWindow();
    w->session.Open({FullLogPath()});
    QScrollBar* scroll = Ui(**w).HScroll1();
    int position = 1;
    for (auto _ : st) {
        position = position % 10000 + 1;
        scroll->setValue(position);
    }
}
BENCHMARK(BM_ScrollOneRecord)->Unit(benchmark::kMicrosecond);

// Selecting a field in the window with 10,000 records: highlight, PlotField
// and drawing, for bars and for the line.
void SelectAndDraw(benchmark::State& st, bool bars) {
    auto w = NewWindow();
    w->window->show();
    w->session.Open({FullLogPath()});
    Ui(**w).Check1()->setChecked(bars);
    const auto options = Ui(**w).Option1();
    palux::QcpChart* chart = Ui(**w).Chart();
    int field = 0;
    for (auto _ : st) {
        field = field % 94 + 1;
        options[static_cast<std::size_t>(field)]->click();
        chart->Redraw();
    }
}
void BM_SelectFieldBars(benchmark::State& st) { SelectAndDraw(st, true); }
void BM_SelectFieldLine(benchmark::State& st) { SelectAndDraw(st, false); }
BENCHMARK(BM_SelectFieldBars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectFieldLine)->Unit(benchmark::kMillisecond);

// The map with 10,000 records: building and drawing it whole, and one step
// of the record scroll bar with the map open (the window's ShowRecord, the
// highlight moved and the map painted).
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
    auto w = NewWindow();
    w->session.Open({FullLogPath()});
    w->window->show();
    Ui(**w).MnuMap()->trigger();
    palux::MapView* view = Ui(**w).Map()->View();
    view->resize(1024, 512);
    view->repaint();
    QScrollBar* scroll = Ui(**w).HScroll1();
    int position = 1;
    for (auto _ : st) {
        position = position % 10000 + 1;
        scroll->setValue(position);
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
