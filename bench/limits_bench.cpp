// Limits on every field that can have them (81): what they add to a window
// refresh (target: at most 2 ms). The check runs once per record as it is
// decoded, not per repaint: BM_CheckRecord is its cost per record with many
// events (values sweeping through every state), BM_CheckRecordSteady
// without any. A refresh
// styles the shown record's value boxes: BM_StyleBoxes does that for all 81
// boxes, each changing state every time (the worst case), drawn once, and
// BM_StyleBoxesUnchanged with the states as they were. BM_LimitsWindow
// shows 81 fields and 10,000 events in the limits window; BM_NextViolation
// searches a full store for the next record with a violation from the start.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>

#include "limits/alarm_log.h"
#include "limits/limit_evaluator.h"
#include "limits_view/alarm_style.h"
#include "limits_view/limits_window.h"
#include "presentation/number_text.h"

namespace palux {
namespace {

// Limits on all 81 fields, around the values the records below take.
LimitSet AllLimits() {
    LimitSet set;
    for (int i = 0; i < kFieldCount; ++i) {
        if (!IsNumericField(i)) continue;
        FieldLimits l;
        l.field = i;
        l.redLow = 100, l.yellowLow = 200, l.yellowHigh = 800, l.redHigh = 900;
        l.persistence = 1 + i % 3;
        set.fields.push_back(l);
    }
    return set;
}

// Records whose values sweep through every state.
std::vector<TelemetryRecord> Records(int n) {
    std::vector<TelemetryRecord> records(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        records[static_cast<std::size_t>(r)].Time = "2016-10-05 17:49:30.125";
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            records[static_cast<std::size_t>(r)].Value[i] = 500 + 480 * std::sin(r / 7.0 + static_cast<double>(i));
        }
    }
    return records;
}

void BM_CheckRecord(benchmark::State& state) {
    LimitEvaluator evaluator(AllLimits());
    const std::vector<TelemetryRecord> records = Records(1024);
    std::int64_t n = 0;
    std::size_t events = 0;
    for (auto _ : state) {
        events += evaluator.Check(records[static_cast<std::size_t>(n % 1024)], n + 1).size();
        ++n;
    }
    state.counters["events/record"] = static_cast<double>(events) / static_cast<double>(n);
}

// Records inside every limit, whose values still change: no event.
void BM_CheckRecordSteady(benchmark::State& state) {
    LimitEvaluator evaluator(AllLimits());
    std::vector<TelemetryRecord> records = Records(1024);
    for (TelemetryRecord& r : records) {
        for (double& v : r.Value) v = 500 + (v - 500) / 2;  // 260..740: inside 200..800
    }
    std::int64_t n = 0;
    std::size_t events = 0;
    for (auto _ : state) {
        events += evaluator.Check(records[static_cast<std::size_t>(n % 1024)], n + 1).size();
        ++n;
    }
    if (events != 0) state.SkipWithError("events where none were expected");
}

// 95 value boxes in a grid, as the window's field rows.
struct Boxes {
    QWidget widget;
    std::vector<QLineEdit*> boxes;
    Boxes() {
        auto* grid = new QGridLayout(&widget);
        for (int i = 0; i < kFieldCount; ++i) {
            auto* box = new QLineEdit(QStringLiteral("123.45"));
            grid->addWidget(box, i % 48, i / 48);
            boxes.push_back(box);
        }
        widget.resize(400, 1200);
        widget.show();
    }
};

void StyleBoxes(benchmark::State& state, bool change) {
    const LimitSet limits = AllLimits();
    Boxes boxes;
    TelemetryRecord low, high;
    low.Value.fill(50);    // every field RED_LOW
    high.Value.fill(950);  // every field RED_HIGH
    const RegionalSettings settings(QLocale::c());
    bool flip = false;
    for (auto _ : state) {
        const TelemetryRecord& shown = change && flip ? high : low;
        flip = !flip;
        for (const FieldLimits& l : limits.fields) {
            const double v = shown.Value[static_cast<std::size_t>(l.field)];
            ApplyAlarmStyle(*boxes.boxes[static_cast<std::size_t>(l.field)],
                            AlarmStyleOf(RawState(l, v), l, v, settings));
        }
        boxes.widget.repaint();
    }
}

void BM_StyleBoxes(benchmark::State& state) { StyleBoxes(state, true); }
void BM_StyleBoxesUnchanged(benchmark::State& state) { StyleBoxes(state, false); }

// The same boxes drawn without any styling: the refresh the styles add to.
void BM_DrawBoxesPlain(benchmark::State& state) {
    Boxes boxes;
    for (auto _ : state) boxes.widget.repaint();
}

void BM_LimitsWindow(benchmark::State& state) {
    LimitEvaluator evaluator(AllLimits());
    AlarmLog log;
    std::int64_t n = 0;
    for (const TelemetryRecord& r : Records(2000)) {
        std::vector<AlarmEvent> events;
        evaluator.Check(r, ++n, events);
        log.Add(events);
        if (log.entries.size() >= 10000) break;
    }
    log.entries.resize(std::min<std::size_t>(log.entries.size(), 10000));
    LimitsWindow window;
    window.show();
    for (auto _ : state) {
        window.Show(evaluator.Limits(), evaluator.Status(), log, QLocale::c());
        window.repaint();
    }
    state.counters["events"] = static_cast<double>(log.entries.size());
}

void BM_NextViolation(benchmark::State& state) {
    auto store = std::make_unique<RecordStore>();
    for (int r = 1; r <= kStoreCapacity; ++r) store->Records[static_cast<std::size_t>(r)].Value.fill(500);
    store->Records[kStoreCapacity].Value[93] = 1;  // the only violation, at the end
    store->RecordCount = kStoreCapacity;
    const LimitSet limits = AllLimits();
    for (auto _ : state) benchmark::DoNotOptimize(NextViolationRecord(*store, limits, 0));
}

BENCHMARK(BM_CheckRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckRecordSteady)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StyleBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StyleBoxesUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawBoxesPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitsWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextViolation)->Unit(benchmark::kMillisecond);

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
