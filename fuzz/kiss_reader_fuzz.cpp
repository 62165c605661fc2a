// The KISS parser on arbitrary bytes. Checks that no frame longer than the
// buffer gets in, that every input byte is accounted for, that the same
// frames come out however the input is split, and that the record count
// stays within the store and never falls during a read; under both error
// policies (a file read stops at a frame too long, a live link drops it).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decoding/decoder_state.h"
#include "fuzz_support.h"
#include "readers/kiss_parser.h"

namespace {

using palux::DecoderState;
using palux::KissParser;
using palux::KissReadSummary;

class LogHost : public palux::ReaderHost {
public:
    std::vector<std::string> lines;
    void AppendHexLog(std::string_view line) override {
        FUZZ_CHECK(line.size() <= 3 * palux::kFrameBufferSize);
        lines.emplace_back(line);
    }
    void ReadFailed(const palux::Error&) override {}
    void PostLoadRefresh() override {}
};

struct Outcome {
    std::vector<std::string> lines;
    std::string frameTime;
    std::int32_t records = 0;
    std::vector<double> firstValues;  // field 0 of every record
    KissReadSummary summary;
};

// Feeds `bytes` in pieces whose sizes come from `sizes` (cycled; 0 = rest).
Outcome Run(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& sizes, DecoderState& state,
            palux::OverlongFrames policy) {
    state.FrameBuffer = palux::FrameBufferBytes{};
    state.Store.RecordCount = 0;
    state.FrameTime.clear();
    state.FrameHex.clear();
    state.FrameLength = 0;
    LogHost host;
    KissParser parser(state, host, {policy, nullptr});
    std::size_t pos = 0;
    std::size_t k = 0;
    std::int32_t last = 0;
    while (pos < bytes.size()) {
        std::size_t n = sizes.empty() ? bytes.size() - pos : sizes[k++ % sizes.size()];
        if (n == 0 || n > bytes.size() - pos) n = bytes.size() - pos;
        parser.Feed(bytes.subspan(pos, n));
        pos += n;
        FUZZ_CHECK(state.Store.RecordCount >= last);
        FUZZ_CHECK(state.Store.RecordCount <= palux::kStoreCapacity);
        FUZZ_CHECK(state.FrameLength >= 0 && state.FrameLength <= palux::kFrameBufferSize);
        last = state.Store.RecordCount;
    }
    parser.Finish();
    Outcome out;
    out.lines = std::move(host.lines);
    out.frameTime = state.FrameTime;
    out.records = state.Store.RecordCount;
    for (int r = 1; r <= out.records; ++r) out.firstValues.push_back(state.Store.Records[r].Value[0]);
    out.summary = parser.Summary();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto state = std::make_unique<DecoderState>();  // reused: it is large
    const std::span<const std::uint8_t> bytes(data, size);

    for (const auto policy : {palux::OverlongFrames::Stop, palux::OverlongFrames::Drop}) {
        const Outcome whole = Run(bytes, {}, *state, policy);
        const KissReadSummary& s = whole.summary;
        if (!s.error) {
            FUZZ_CHECK(s.frameBytes + s.escapes + s.delimiters + s.skippedBytes + s.droppedBytes ==
                       static_cast<long>(size));
        }
        FUZZ_CHECK(s.beaconsDecoded == whole.records);
        FUZZ_CHECK(policy == palux::OverlongFrames::Drop || s.droppedFrames == 0);

        // Split points derived from the input itself, so a finding replays.
        std::vector<std::size_t> sizes{1};
        if (size > 0) sizes = {static_cast<std::size_t>(data[0] % 7) + 1, static_cast<std::size_t>(data[size / 2] % 13) + 1};
        const Outcome split = Run(bytes, sizes, *state, policy);
        FUZZ_CHECK(split.lines == whole.lines);
        FUZZ_CHECK(split.frameTime == whole.frameTime);
        FUZZ_CHECK(split.records == whole.records);
        FUZZ_CHECK(split.firstValues == whole.firstValues);
        FUZZ_CHECK(split.summary.frames == whole.summary.frames);
        FUZZ_CHECK(split.summary.droppedFrames == whole.summary.droppedFrames);
        FUZZ_CHECK(split.summary.error.has_value() == whole.summary.error.has_value());
    }
    return 0;
}
