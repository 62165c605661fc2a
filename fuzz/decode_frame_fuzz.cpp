// The value code and the frame decoder on arbitrary payloads. Checks every
// full-scale field against integer arithmetic, that the results are finite
// for the fields inside the frame and absent for the others, and that an
// append writes exactly one slot.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "decoding/field_table.h"
#include "decoding/frame_decoder.h"
#include "decoding/value_code.h"
#include "fuzz_support.h"

namespace {

// D of a full-scale field, by integer arithmetic on the digits.
long double IntegerValue(const palux::FrameBufferBytes& b, int offset, int width) {
    long long d = 0;
    for (int k = 0; k < width; ++k) d = d * 224 + (static_cast<int>(b(offset + palux::kPayloadOrigin + k)) - 32);
    return static_cast<long double>(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto state = std::make_unique<palux::DecoderState>();
    state->Store.RecordCount = static_cast<std::int32_t>(size % 3);
    // The input is the frame; the bytes past it stay 0xEE, as if an earlier frame left them.
    for (int i = 1; i <= palux::kFrameBufferSize; ++i) state->FrameBuffer(i) = 0xEE;
    for (std::size_t i = 0; i < size && i < static_cast<std::size_t>(palux::kFrameBufferSize); ++i) {
        state->FrameBuffer(static_cast<int>(i) + 1) = data[i];
    }
    state->FrameLength = static_cast<std::int16_t>(std::min<std::size_t>(size, palux::kFrameBufferSize));
    const std::int32_t before = state->Store.RecordCount;
    const auto err = palux::DecodeFrame(*state);
    FUZZ_CHECK(!err);
    FUZZ_CHECK(state->Store.RecordCount == before + 1);

    const auto& values = state->Store.Records[static_cast<std::size_t>(before + 1)].Value;
    for (int i = 0; i < palux::kFieldCount; ++i) {
        const palux::FieldSpec& f = palux::kFieldTable[static_cast<std::size_t>(i)];
        if (palux::FieldLastIndex(i) > state->FrameLength) {
            FUZZ_CHECK(!palux::HasValue(values[static_cast<std::size_t>(i)]));
            continue;
        }
        FUZZ_CHECK(std::isfinite(values[static_cast<std::size_t>(i)]));
        const bool fullScale = f.conversion == palux::Conversion::Plain && f.min == 0.0 &&
                               f.max == std::pow(224.0, f.width) - 1.0;
        if (fullScale) {
            // Digits may be negative (bytes below 32); the sum stays exact.
            FUZZ_CHECK(static_cast<long double>(values[static_cast<std::size_t>(i)]) ==
                       IntegerValue(state->FrameBuffer, f.offset, f.width));
        }
        if (f.conversion == palux::Conversion::RawByte) {
            FUZZ_CHECK(values[static_cast<std::size_t>(i)] >= 0 && values[static_cast<std::size_t>(i)] <= 255);
        }
    }
    return 0;
}
