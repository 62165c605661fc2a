// The main window's share of reading a log: the session's hex log of 10,000 frames,
// a whole Open of a 10,000-beacon log, and stepping through records; the
// map of 10,000 records. With limits on every field that can have them (81
// of the 95), the same Open and scroll steps (the target: limits add at
// most 2 ms to a refresh).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>

#include "config/app_settings.h"
#include "app/main_window.h"
#include "session/session.h"
#include "window_controls.h"
#include "decoding/decoder_state.h"
#include "limits/limits_file.h"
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

std::unique_ptr<palux::DecoderState> FullStore();

// Limits on every field that can have them, at the 10th, 30th, 70th and
// 90th percentile of the field's values in the full log: as the scroll bar
// steps, many boxes change state.
const QString& AllLimitsPath() {
    static const QString path = [] {
        const auto state = FullStore();
        std::string text = "field,red_low,yellow_low,yellow_high,red_high,persistence\n";
        for (int f = 0; f < palux::kFieldCount; ++f) {
            if (!palux::IsNumericField(f)) continue;
            std::vector<double> values;
            for (int n = 1; n <= state->Store.RecordCount; ++n) {
                const double v = state->Store.Record(n).Value[static_cast<std::size_t>(f)];
                if (!std::isnan(v)) values.push_back(v);
            }
            std::sort(values.begin(), values.end());
            const auto at = [&](double q) {
                return values.empty() ? 0.0 : values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
            };
            char line[256];
            std::snprintf(line, sizeof line, ",%.17g,%.17g,%.17g,%.17g,\n", at(0.1), at(0.3), at(0.7), at(0.9));
            text += std::string(palux::kFieldTable[static_cast<std::size_t>(f)].caption) + line;
        }
        return WriteFile("all-limits.csv", std::vector<std::uint8_t>(text.begin(), text.end()));
    }();
    return path;
}

std::unique_ptr<Window> NewWindow(bool withLimits = false) {
    auto w = std::make_unique<Window>();
    palux::AppSettings settings = palux::LoadAppSettings(Folder().path());
    if (withLimits) settings.spacecraft[0].limitsPath = QFile::encodeName(AllLimitsPath()).toStdString();
    w->session.Configure(settings, Folder().path());
    if (withLimits && w->session.Limits().fields.size() < 80) std::abort();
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
void OpenLog(benchmark::State& st, bool withLimits) {
    auto w = NewWindow(withLimits);
    w->window->show();
    const QString path = FullLogPath();
    for (auto _ : st) {
        w->session.Open({path});
        Ui(**w).Chart()->Redraw();
        if (w->session.Decoder().Store.RecordCount != 10000) st.SkipWithError("not every beacon was read");
    }
    if (withLimits) st.counters["events"] = static_cast<double>(w->session.Alarms().entries.size());
}
void BM_OpenLog10000Beacons(benchmark::State& st) { OpenLog(st, false); }
void BM_OpenLog10000BeaconsLimits(benchmark::State& st) { OpenLog(st, true); }
BENCHMARK(BM_OpenLog10000Beacons)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLog10000BeaconsLimits)->Unit(benchmark::kMillisecond);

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

// A whole refresh of the shown window by one scroll step: the value boxes
// written (and with limits styled) and the client area painted, without and
// with limits on all 81 fields that can have them. `boxes` counts the boxes
// in an alarm state on the last record shown.
void ScrollAndPaint(benchmark::State& st, bool withLimits) {
    auto w = NewWindow(withLimits);
    w->window->show();
    w->session.Open({FullLogPath()});
    QScrollBar* scroll = Ui(**w).HScroll1();
    QWidget* client = Ui(**w).ClientArea();
    int position = 1;
    for (auto _ : st) {
        position = position % 10000 + 1;
        scroll->setValue(position);
        client->repaint();
    }
    int styled = 0;
    for (const QLineEdit* box : Ui(**w).Text1()) styled += box->toolTip().isEmpty() ? 0 : 1;
    st.counters["boxes"] = styled;
}
void BM_RefreshScrollStep(benchmark::State& st) { ScrollAndPaint(st, false); }
void BM_RefreshScrollStepLimits(benchmark::State& st) { ScrollAndPaint(st, true); }
BENCHMARK(BM_RefreshScrollStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshScrollStepLimits)->Unit(benchmark::kMicrosecond);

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
