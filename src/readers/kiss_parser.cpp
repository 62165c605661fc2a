#include "readers/kiss_parser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "decoding/binary_time.h"
#include "decoding/frame_decoder.h"

namespace palux {
namespace {

// Frames shorter than this cannot carry the beacon marks at 31 and 32.
constexpr int kBeaconMinLength = 32;
constexpr int kBeaconMarkIndex = 31;
constexpr std::uint8_t kBeaconMark = 40;  // '('
constexpr int kSpacecraftIdIndex = 32;

// "HH " and one spare byte for every byte value, so that a frame's hex is
// built by copying four bytes per frame byte (the spare is overwritten by
// the next one).
constexpr std::array<std::array<char, 4>, 256> MakeHexTexts() {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> t{};
    for (std::size_t b = 0; b < 256; ++b) t[b] = {digits[b >> 4], digits[b & 15], ' ', ' '};
    return t;
}
constexpr std::array<std::array<char, 4>, 256> kHexTexts = MakeHexTexts();

// Writes the hex text of `bytes` into `hex`, reusing its capacity.
void WriteFrameHex(const std::uint8_t* bytes, int length, std::string& hex) {
    const std::size_t size = static_cast<std::size_t>(length) * 3;
    hex.resize(size + 1);
    char* out = hex.data();
    for (int i = 0; i < length; ++i) std::memcpy(out + 3 * i, kHexTexts[bytes[i]].data(), 4);
    hex.resize(size);
}

// Finds the next FEND and the next FESC of one piece of input, remembering
// each until the scan has passed it, so that every byte is searched once.
class SpecialByteFinder {
public:
    explicit SpecialByteFinder(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Position of the first FEND or FESC at or after `from`, or the size.
    std::size_t Next(std::size_t from) {
        if (nextFend_ == kUnknown || nextFend_ < from) nextFend_ = Find(kFend, from);
        if (nextFesc_ == kUnknown || nextFesc_ < from) nextFesc_ = Find(kFesc, from);
        return std::min(nextFend_, nextFesc_);
    }

private:
    std::size_t Find(std::uint8_t value, std::size_t from) const {
        if (from >= bytes_.size()) return bytes_.size();
        const void* at = std::memchr(bytes_.data() + from, value, bytes_.size() - from);
        if (at == nullptr) return bytes_.size();
        return static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - bytes_.data());
    }

    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::span<const std::uint8_t> bytes_;
    std::size_t nextFend_ = kUnknown;
    std::size_t nextFesc_ = kUnknown;
};

// Position of the first FEND at or after `at`, or the size; the bytes
// passed over are added to `skipped`.
std::size_t SkipToFend(std::span<const std::uint8_t> bytes, std::size_t at, long& skipped) {
    const void* fend = std::memchr(bytes.data() + at, kFend, bytes.size() - at);
    const std::size_t end =
        fend == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const std::uint8_t*>(fend) - bytes.data());
    skipped += static_cast<long>(end - at);
    return end;
}

}  // namespace

std::array<char, 2> HexByte(std::uint8_t byte) {
    return {kHexTexts[byte][0], kHexTexts[byte][1]};
}

std::optional<Error> KissParser::Feed(std::span<const std::uint8_t> bytes) {
    if (summary_.error) return summary_.error;
    std::size_t at = 0;
    SpecialByteFinder finder(bytes);
    while (at < bytes.size()) {
        if (dropping_) {
            at = SkipDropped(bytes, at);
            continue;
        }
        if (!inFrame_) {
            at = SkipToFirstFend(bytes, at);
            continue;
        }
        if (!escapePending_) {
            // Most bytes need no attention: copy the run up to the next FEND
            // or FESC at once.
            const std::size_t stop = finder.Next(at);
            if (stop != at) {
                const std::size_t stored = PutRun(bytes.subspan(at, stop - at));
                if (stored != stop - at) {
                    if (auto error = Overlong(0)) return Fail(*error);
                    at += stored;
                    continue;
                }
                at = stop;
                if (at == bytes.size()) break;
            }
        }
        if (auto error = TakeSpecial(bytes[at], offset_ + at)) return Fail(*error);
        ++at;
    }
    offset_ += bytes.size();
    return std::nullopt;
}

std::size_t KissParser::SkipToFirstFend(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::size_t end = SkipToFend(bytes, at, summary_.skippedBytes);
    if (end == bytes.size()) return end;
    ++summary_.delimiters;
    inFrame_ = true;
    frameStart_ = offset_ + end;
    return end + 1;
}

std::size_t KissParser::SkipDropped(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::size_t end = SkipToFend(bytes, at, summary_.droppedBytes);
    if (end == bytes.size()) return end;
    dropping_ = false;
    OnFend(offset_ + end);  // the dropped frame's bytes are gone: nothing to handle
    return end + 1;
}

std::optional<Error> KissParser::Overlong(long lost) {
    if (policy_.overlong == OverlongFrames::Stop) return TooLong();
    const Error error = TooLong();
    ++summary_.droppedFrames;
    summary_.droppedBytes += lost;
    dropping_ = true;
    escapePending_ = false;
    length_ = 0;
    if (policy_.observer != nullptr) policy_.observer->FrameDropped(error);
    return std::nullopt;
}

std::size_t KissParser::PutRun(std::span<const std::uint8_t> run) {
    const std::size_t room = static_cast<std::size_t>(kFrameBufferSize - length_);
    const std::size_t fits = std::min(run.size(), room);
    std::memcpy(state_.FrameBuffer.data() + 1 + length_, run.data(), fits);
    length_ += static_cast<int>(fits);
    summary_.frameBytes += static_cast<long>(fits);
    return fits;
}

std::optional<Error> KissParser::TakeSpecial(std::uint8_t b, std::uint64_t offset) {
    if (escapePending_) {
        escapePending_ = false;
        if (b == kTfend || b == kTfesc) {
            ++summary_.escapes;
            if (!Put(b == kTfend ? kFend : kFesc)) return Overlong(1);
            return std::nullopt;
        }
        // A FESC before any other byte stands for itself.
        if (!Put(kFesc)) {
            if (auto error = Overlong(1)) return error;
            if (b == kFend) {  // it still ends the dropped frame
                dropping_ = false;
                return OnFend(offset);
            }
            ++summary_.droppedBytes;
            return std::nullopt;
        }
    }
    if (b == kFend) return OnFend(offset);
    if (b == kFesc) {
        escapePending_ = true;
    } else if (!Put(b)) {
        return Overlong(1);
    }
    return std::nullopt;
}

std::optional<Error> KissParser::Finish() {
    if (summary_.error) return summary_.error;
    if (finished_) return std::nullopt;
    finished_ = true;
    if (escapePending_) {
        escapePending_ = false;
        if (!Put(kFesc)) {
            if (auto error = Overlong(1)) return Fail(*error);
        }
    }
    if (length_ > 0) {
        if (auto error = HandleFrame(false)) return Fail(*error);
        length_ = 0;
    }
    return std::nullopt;
}

std::optional<Error> KissParser::OnFend(std::uint64_t offset) {
    ++summary_.delimiters;
    std::optional<Error> error;
    if (length_ > 0) error = HandleFrame(true);
    length_ = 0;
    frameStart_ = offset;
    return error;
}

std::optional<Error> KissParser::HandleFrame(bool closed) {
    const std::uint8_t* frame = state_.FrameBuffer.data();  // element i is index i
    state_.FrameLength = static_cast<std::int16_t>(length_);
    if (hex_) WriteFrameHex(frame + 1, length_, state_.FrameHex);
    ++summary_.frames;
    if (!closed) ++summary_.cutOff;
    if (policy_.observer != nullptr) policy_.observer->BeforeFrame(std::span(frame + 1, static_cast<std::size_t>(length_)), closed);

    if (frame[1] == kTimestampCommand) {
        ++summary_.timestampFrames;
        const std::span<const std::uint8_t> time(frame + 2, static_cast<std::size_t>(std::max(length_ - 1, 0)));
        if (auto text = BinaryTimeText(time)) {
            state_.FrameTime = std::move(*text);
        } else {
            state_.FrameTime.assign(reinterpret_cast<const char*>(time.data()), time.size());
        }
        return std::nullopt;
    }

    if (hex_) host_.AppendHexLog(state_.FrameHex);
    if (!closed || length_ < kBeaconMinLength || frame[kBeaconMarkIndex] != kBeaconMark) return std::nullopt;
    if (frame[kSpacecraftIdIndex] != state_.SpacecraftId) {
        ++summary_.otherSpacecraft;
        return std::nullopt;
    }
    if (auto error = sink_->TakeBeacon(state_, frameStart_)) return error;
    ++summary_.beaconsDecoded;
    if (length_ < kWholeBeaconLength) ++summary_.cutShort;
    return std::nullopt;
}

std::optional<Error> KissParser::StoreSink::TakeBeacon(const FrameState&, std::uint64_t) {
    return DecodeFrame(*state_);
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
