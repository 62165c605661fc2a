// CSV writing of a full store: the target is 100 ms for 10,000 records,
// file written and synced included.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include <QTemporaryDir>

#include "decoding/decoder_state.h"
#include "export/csv_writer.h"
#include "mklog/log_generator.h"
#include "readers/kiss_reader.h"

namespace palux {
namespace {

// 10,000 records with values shaped like decoded ones: counts, voltages,
// currents, temperatures and Unix times.
std::unique_ptr<RecordStore> FullStore() {
    // Records are filled from index 1 through kStoreCapacity, the same range that RecordCount
    // below makes visible to the writers.
    auto store = std::make_unique<RecordStore>();
    // A fixed seed makes every run format the same digits, so timings stay comparable between
    // runs.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> raw(0, 1023);
    for (int r = 1; r <= kStoreCapacity; ++r) {
        TelemetryRecord& record = store->Records[static_cast<std::size_t>(r)];
        record.Time = "2016-10-05 17:49:30";
        for (std::size_t i = 0; i < record.Value.size(); ++i) {
            const int digit = raw(random);
            // Field index modulo 5 picks one of five value shapes: for digit 512, case 1 gives 5.0
            // and case 3 gives 512 * 0.2444 - 273.15 = -148.0172.
            switch (i % 5) {
                case 0: record.Value[i] = digit; break;
                case 1: record.Value[i] = digit / 102.4; break;
                case 2: record.Value[i] = digit * 4.8876; break;
                case 3: record.Value[i] = digit * 0.2444 - 273.15; break;
                default: record.Value[i] = 1475689770.0 + digit; break;
            }
        }
    }
    store->RecordCount = kStoreCapacity;
    return store;
}

// Each caption is converted with its explicit length, so the table's text need not end in a null
// byte.
std::array<QString, kFieldCount> Captions() {
    std::array<QString, kFieldCount> captions;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        captions[i] = QString::fromUtf8(kFieldTable[i].caption.data(), static_cast<qsizetype>(kFieldTable[i].caption.size()));
    }
    return captions;
}

void BM_CsvBytes10000(benchmark::State& state) {
    const auto store = FullStore();
    const auto captions = Captions();
    // The whole CSV text is built in memory with the C locale; DoNotOptimize keeps the result from
    // being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(CsvBytes(*store, captions, QLocale::c()));
}
BENCHMARK(BM_CsvBytes10000)->Unit(benchmark::kMillisecond);

void BM_WriteCsvFile10000(benchmark::State& state) {
    const auto store = FullStore();
    const auto captions = Captions();
    QTemporaryDir dir;
    // Every iteration writes to this one path inside the temporary folder, which is removed when
    // dir goes out of scope.
    const std::string path = dir.filePath("beacon.csv").toStdString();
    for (auto _ : state) {
        const WriteResult result = WriteCsvFile(path, *store, captions, QLocale::c());
        if (!result.ok) state.SkipWithError(result.reason.c_str());
    }
}
BENCHMARK(BM_WriteCsvFile10000)->Unit(benchmark::kMillisecond);

// The CSV lines of 10,000 generated beacons, decoded from their log: the
// formatting that palux-decode --csv does for each record, without the
// reading and the file.
void BM_CsvLinesOfGeneratedBeacons(benchmark::State& state) {
    LogOptions options;
    options.seed = 20161005;
    options.beacons = 10000;
    auto decoded = std::make_unique<DecoderState>();
    NullReaderHost host;
    // The decode runs once before timing, and a short count stops the benchmark before its loop.
    if (LoadKissBytes(GenerateLog(options).bytes, *decoded, host).beaconsDecoded != 10000) {
        state.SkipWithError("not every beacon was decoded");
        return;
    }
    const RecordStore& store = decoded->Store;
    const CsvLineWriter writer(QLocale::c());
    // The buffer is reserved once at 2048 bytes a record (20,480,000 for 10,000), so the loop
    // times formatting rather than allocation; PutRecord returns the end of what it wrote.
    std::string text(static_cast<std::size_t>(store.RecordCount) * 2048, '\0');
    std::size_t bytes = 0;
    for (auto _ : state) {
        char* at = text.data();
        for (int r = 1; r <= store.RecordCount; ++r) at = writer.PutRecord(at, store.Record(r));
        bytes = static_cast<std::size_t>(at - text.data());
        benchmark::DoNotOptimize(text.data());
    }
    // The reported throughput is iterations times the byte count of one pass.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_CsvLinesOfGeneratedBeacons)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace palux

BENCHMARK_MAIN();
