#include "readers/kiss_parser.h"

#include <cstring>
#include <string>

#include "decoding/frame_decoder.h"

namespace palux {
namespace {

// Frames shorter than this cannot carry the beacon marks at 31 and 32.
constexpr int kBeaconMinLength = 32;
constexpr int kBeaconMarkIndex = 31;
constexpr std::uint8_t kBeaconMark = 40;  // '('
constexpr int kSpacecraftIdIndex = 32;

// "HH " for every byte value, so that a frame's hex is built by copying.
constexpr std::array<char, 256 * 3> MakeHexTriples() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 256 * 3> t{};
    for (std::size_t b = 0; b < 256; ++b) {
        t[3 * b] = digits[b >> 4];
        t[3 * b + 1] = digits[b & 15];
        t[3 * b + 2] = ' ';
    }
    return t;
}
constexpr std::array<char, 256 * 3> kHexTriples = MakeHexTriples();

// Writes the hex text of `bytes` into `hex`, reusing its capacity.
void WriteFrameHex(const std::uint8_t* bytes, int length, std::string& hex) {
    hex.resize(static_cast<std::size_t>(length) * 3);
    char* out = hex.data();
    for (int i = 0; i < length; ++i) {
        std::memcpy(out + 3 * i, &kHexTriples[3 * static_cast<std::size_t>(bytes[i])], 3);
    }
}

}  // namespace

std::array<char, 2> HexByte(std::uint8_t byte) {
    const std::size_t at = 3 * static_cast<std::size_t>(byte);
    return {kHexTriples[at], kHexTriples[at + 1]};
}

std::optional<Error> KissParser::Feed(std::span<const std::uint8_t> bytes) {
    if (summary_.error) return summary_.error;
    const std::uint8_t* const begin = bytes.data();
    const std::uint8_t* const end = begin + bytes.size();
    const std::uint8_t* p = begin;

    if (!inFrame_) {
        const void* fend = p == end ? nullptr : std::memchr(p, kFend, static_cast<std::size_t>(end - p));
        if (fend == nullptr) {
            summary_.skippedBytes += end - p;
            offset_ += bytes.size();
            return std::nullopt;
        }
        const auto* at = static_cast<const std::uint8_t*>(fend);
        summary_.skippedBytes += at - p;
        inFrame_ = true;
        frameStart_ = offset_ + static_cast<std::uint64_t>(at - begin);
        p = at + 1;
    }

    while (p < end) {
        const std::uint8_t b = *p++;
        if (escapePending_) {
            escapePending_ = false;
            if (b == kTfend || b == kTfesc) {
                if (!Put(b == kTfend ? kFend : kFesc)) return Fail(TooLong());
                continue;
            }
            if (!Put(kFesc)) return Fail(TooLong());
        }
        if (b == kFend) {
            if (auto error = OnFend(offset_ + static_cast<std::uint64_t>(p - 1 - begin))) return Fail(*error);
        } else if (b == kFesc) {
            escapePending_ = true;
        } else if (!Put(b)) {
            return Fail(TooLong());
        }
    }
    offset_ += bytes.size();
    return std::nullopt;
}

std::optional<Error> KissParser::Finish() {
    if (summary_.error) return summary_.error;
    if (finished_) return std::nullopt;
    finished_ = true;
    if (escapePending_) {
        escapePending_ = false;
        if (!Put(kFesc)) return Fail(TooLong());
    }
    if (length_ > 0) {
        if (auto error = HandleFrame(false)) return Fail(*error);
        length_ = 0;
    }
    return std::nullopt;
}

std::optional<Error> KissParser::OnFend(std::uint64_t offset) {
    std::optional<Error> error;
    if (length_ > 0) error = HandleFrame(true);
    length_ = 0;
    frameStart_ = offset;
    return error;
}

std::optional<Error> KissParser::HandleFrame(bool closed) {
    const std::uint8_t* frame = state_.FrameBuffer.data();  // element i is index i
    state_.FrameLength = static_cast<std::int16_t>(length_);
    WriteFrameHex(frame + 1, length_, state_.FrameHex);
    ++summary_.frames;
    if (!closed) ++summary_.cutOff;

    if (frame[1] == kTimestampCommand) {
        ++summary_.timestampFrames;
        state_.FrameTime.assign(reinterpret_cast<const char*>(frame + 2), static_cast<std::size_t>(length_ - 1));
        return std::nullopt;
    }

    host_.AppendHexLog(state_.FrameHex);
    if (!closed || length_ < kBeaconMinLength || frame[kBeaconMarkIndex] != kBeaconMark) return std::nullopt;
    if (frame[kSpacecraftIdIndex] != state_.SpacecraftId) {
        ++summary_.otherSpacecraft;
        return std::nullopt;
    }
    if (auto error = DecodeFrame(state_)) return error;
    ++summary_.beaconsDecoded;
    return std::nullopt;
}

std::optional<Error> KissParser::Fail(Error error) {
    summary_.error = std::move(error);
    return summary_.error;
}

Error KissParser::TooLong() const {
    return Error{kErrorSubscriptOutOfRange, "Frame longer than " + std::to_string(kFrameBufferSize) +
                                                " bytes at byte offset " + std::to_string(frameStart_)};
}

}  // namespace palux
