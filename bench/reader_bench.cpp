// Reading and decoding a log of 10,000 beacons into the store, with a host
// that does nothing: from memory and from a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "decoding/decoder_state.h"
#include "mklog/log_generator.h"
#include "readers/kiss_reader.h"

namespace {

// The generated log is built once, on the first call, and both benchmarks share it, so generating
// it is never timed; the fixed seed gives every run the same bytes.
const palux::GeneratedLog& FullLog() {
    static const palux::GeneratedLog log = [] {
        palux::LogOptions o;
        o.seed = 20161005;
        o.beacons = 10000;
        return palux::GenerateLog(o);
    }();
    return log;
}

void BM_LoadKissBytes(benchmark::State& st) {
    const auto& log = FullLog();
    auto state = std::make_unique<palux::DecoderState>();
    palux::NullReaderHost host;
    for (auto _ : st) {
        // Each pass decodes into an emptied store; without this reset, records from earlier
        // iterations would stay and the count check below would not see a clean 10,000.
        state->Store.RecordCount = 0;
        const auto summary = palux::LoadKissBytes(log.bytes, *state, host);
        if (summary.beaconsDecoded != 10000) st.SkipWithError("not every beacon was decoded");
        benchmark::DoNotOptimize(state->Store.RecordCount);
    }
    // Throughput counts the whole log once per iteration: for example, 50 iterations of a 2 MB log
    // report 100 MB.
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(log.bytes.size()));
    st.counters["log_bytes"] = static_cast<double>(log.bytes.size());
}
BENCHMARK(BM_LoadKissBytes)->Unit(benchmark::kMillisecond);

void BM_LoadKissFile(benchmark::State& st) {
    const auto& log = FullLog();
    // The log is written to a temporary file once, before the loop, so each timed pass includes
    // only reading that file, not writing it.
    const auto path = std::filesystem::temp_directory_path() / "palux-bench-10000.kss";
    {
        // The stream sits in its own scope so the file is flushed and closed before the first read
        // opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(log.bytes.data()), static_cast<std::streamsize>(log.bytes.size()));
    }
    auto state = std::make_unique<palux::DecoderState>();
    palux::NullReaderHost host;
    for (auto _ : st) {
        state->Store.RecordCount = 0;
        const auto summary = palux::LoadKissFile(path.string(), *state, host);
        if (summary.beaconsDecoded != 10000) st.SkipWithError("not every beacon was decoded");
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * static_cast<int64_t>(log.bytes.size()));
    // The file is removed only after every iteration has run.
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadKissFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
