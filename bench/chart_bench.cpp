// The field chart with a full store: PlotField of 10,000 records through the
// chart operations, handed to QCustomPlot and drawn at the window's chart
// size (target: well under 20 ms for bars and for the line). Also the record
// display of one record (target: well under 1 ms). The series chart: 10,000
// records on the time axis, and 8 fields of 10,000 records, each plotted and
// drawn within 20 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDateTime>

#include "chart/series_chart.h"
#include "decoding/reception_time.h"
#include "presentation/qcp_chart.h"
#include "presentation/record_display.h"

namespace palux {
namespace {

const QLocale kGerman(QLocale::German, QLocale::Germany);

// 10,000 records two minutes apart with values shaped like decoded ones.
std::unique_ptr<RecordStore> FullStore() {
    auto store = std::make_unique<RecordStore>();
    for (int r = 1; r <= kStoreCapacity; ++r) {
        TelemetryRecord& record = store->Records[static_cast<std::size_t>(r)];
        const int seconds = 120 * r;
        char time[32];
        std::snprintf(time, sizeof time, "2016-10-05 %02d:%02d:%02d.125", seconds / 3600 % 24, seconds / 60 % 60,
                      seconds % 60);
        record.Time = time;
        for (std::size_t i = 0; i < record.Value.size(); ++i) {
            record.Value[i] = std::round((500 + 400 * std::sin(r / 40.0 + static_cast<double>(i))) * 4.8876 * 100) / 100;
        }
        record.Value[1] = 1475689770 + 120.0 * r;
        record.Value[29] = 1160000000000 + 120000.0 * r;
        record.Value[37] = 2;
        record.Value[94] = 83;
    }
    store->RecordCount = kStoreCapacity;
    return store;
}

void PlotAndDraw(benchmark::State& state, bool bars) {
    const auto store = FullStore();
    QcpChart chart;
    chart.resize(745, 257);
    chart.SetNumberLocale(kGerman);
    chart.show();
    QApplication::processEvents();
    int replots = 0;
    QObject::connect(&chart, &QCustomPlot::afterReplot, [&replots] { ++replots; });
    const PlotInputs inputs{bars, QStringLiteral("Sat Curr"), QStringLiteral("mA")};
    for (auto _ : state) {
        PlotField(64, *store, inputs, chart, kGerman);
        QApplication::processEvents();  // the queued hand-over, the replot and the paint
    }
    if (replots < state.iterations()) state.SkipWithError("the chart did not redraw after every plot");
}

// 10,000 records in passes: ten beacons a minute apart, then 80 minutes of
// nothing, from 2016-10-05 on (about two months).
std::unique_ptr<RecordStore> PassStore() {
    auto store = FullStore();
    for (int r = 1; r <= kStoreCapacity; ++r) {
        TelemetryRecord& record = store->Records[static_cast<std::size_t>(r)];
        const long long seconds = 1475661600LL + (r - 1) / 10 * 90 * 60 + (r - 1) % 10 * 60;
        record.Time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.250"))
                          .toStdString();
        record.ReceivedMs = ParseReceptionTime(record.Time);
    }
    return store;
}

// Plot and draw, as the window does on a click: the data is built and handed
// over, and the queued replot and the paint run from the event loop.
void PlotSeries(benchmark::State& state, const std::vector<int>& fields, AxisKind axis, bool bars) {
    const auto store = PassStore();
    if (!store->Record(kStoreCapacity).ReceivedMs) state.SkipWithError("no reception time");
    QWidget frame;
    frame.resize(761, 281);
    QcpChart fallback(&frame);
    SeriesChart chart(&frame);
    chart.setGeometry(8, 16, 745, 257);
    chart.SetDefaultChart(&fallback);
    frame.show();
    QApplication::processEvents();
    int replots = 0;
    QObject::connect(chart.OwnPlot(), &QCustomPlot::afterReplot, [&replots] { ++replots; });
    for (auto _ : state) {
        chart.Plot(*store, fields, axis, bars, kGerman);
        QApplication::processEvents();
    }
    if (replots < state.iterations()) state.SkipWithError("the chart did not redraw after every plot");
    state.counters["points"] = static_cast<double>(chart.Series().keys.size() * fields.size());
}

void BM_TimeAxisLine(benchmark::State& state) { PlotSeries(state, {93}, AxisKind::Time, false); }
void BM_TimeAxisImpulses(benchmark::State& state) { PlotSeries(state, {93}, AxisKind::Time, true); }
// Six currents (mA) and two temperatures (C): two value axes.
const std::vector<int> kEightFields{74, 75, 76, 77, 78, 79, 80, 81};
void BM_EightFieldsTimeAxis(benchmark::State& state) { PlotSeries(state, kEightFields, AxisKind::Time, false); }
void BM_EightFieldsRecordAxis(benchmark::State& state) { PlotSeries(state, kEightFields, AxisKind::Record, false); }

// The pure part alone: building the series of 8 fields on the time axis.
void BM_BuildSeriesEightFields(benchmark::State& state) {
    const auto store = PassStore();
    for (auto _ : state) benchmark::DoNotOptimize(BuildSeries(*store, kEightFields, AxisKind::Time).keys.data());
}

void BM_PlotFieldBars(benchmark::State& state) { PlotAndDraw(state, true); }
void BM_PlotFieldLine(benchmark::State& state) { PlotAndDraw(state, false); }

// The chart operations alone, without drawing.
void BM_PlotFieldOperationsOnly(benchmark::State& state) {
    const auto store = FullStore();
    QcpChart chart;
    chart.SetNumberLocale(kGerman);
    const PlotInputs inputs{true, QStringLiteral("Sat Curr"), QStringLiteral("mA")};
    for (auto _ : state) {
        PlotField(64, *store, inputs, chart, kGerman);
        benchmark::DoNotOptimize(chart.Value(kStoreCapacity));
    }
}

class NullView : public RecordView {
public:
    void SetValueText(int, const QString& text) override { benchmark::DoNotOptimize(text.size()); }
    void SetTimeLabel(const QString& text) override { benchmark::DoNotOptimize(text.size()); }
};

void BM_ShowRecord(benchmark::State& state) {
    const auto store = FullStore();
    NullView view;
    int n = 1;
    for (auto _ : state) {
        ShowRecord(n, *store, view, kGerman);
        n = n % kStoreCapacity + 1;
    }
}

BENCHMARK(BM_PlotFieldBars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotFieldLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotFieldOperationsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimeAxisLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeAxisImpulses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightFieldsTimeAxis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightFieldsRecordAxis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildSeriesEightFields)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace palux

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
