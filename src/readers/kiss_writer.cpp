#include "readers/kiss_writer.h"

#include <cstring>

#include "readers/kiss_reader.h"

namespace palux {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// True when one of the eight bytes of `word` equals `b`.
constexpr bool HasByte(std::uint64_t word, std::uint8_t b) {
    const std::uint64_t x = word ^ (kOnes * b);
    return ((x - kOnes) & ~x & kHighBits) != 0;
}

std::uint8_t* PutEscaped(std::uint8_t* at, std::uint8_t b) {
    if (b == kFend) {
        *at++ = kFesc;
        *at++ = kTfend;
    } else if (b == kFesc) {
        *at++ = kFesc;
        *at++ = kTfesc;
    } else {
        *at++ = b;
    }
    return at;
}

}  // namespace

void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame) {
    // Room for the worst case (every byte escaped), written through a
    // pointer, then cut to what was written.
    const std::size_t start = out.size();
    out.resize(start + 2 * frame.size() + 2);
    std::uint8_t* at = out.data() + start;
    *at++ = kFend;
    // Eight bytes at a time: most words of a frame hold neither C0 nor DB
    // and are copied whole.
    std::size_t i = 0;
    for (; i + 8 <= frame.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, frame.data() + i, sizeof word);
        if (!HasByte(word, kFend) && !HasByte(word, kFesc)) {
            std::memcpy(at, &word, sizeof word);
            at += sizeof word;
            continue;
        }
        for (std::size_t k = i; k < i + 8; ++k) at = PutEscaped(at, frame[k]);
    }
    for (; i < frame.size(); ++i) at = PutEscaped(at, frame[i]);
    *at++ = kFend;
    out.resize(static_cast<std::size_t>(at - out.data()));
}

}  // namespace palux
