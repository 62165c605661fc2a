#include "beacon_fixture.h"

#include <algorithm>

#include "decoding/frame_decoder.h"
#include "readers/kiss_reader.h"

namespace palux::test {

Bytes BeaconFrame(std::uint8_t spacecraftId, int seed, int length) {
    Bytes frame(static_cast<std::size_t>(length));
    auto at = [&](int index) -> std::uint8_t& { return frame[static_cast<std::size_t>(index - 1)]; };
    at(1) = 0;
    for (int i = 2; i <= 30 && i <= length; ++i) at(i) = static_cast<std::uint8_t>('A' + i % 26);
    if (length >= 31) at(31) = 40;
    if (length >= 32) at(32) = spacecraftId;
    if (length >= 33) at(33) = '!';
    for (int i = 34; i <= length; ++i) at(i) = static_cast<std::uint8_t>(32 + (seed * 7 + i * 13) % 224);
    // Bytes that must be escaped, in the middle of the fields.
    if (length >= 60) {
        at(50) = kFend;
        at(51) = kFesc;
        at(52) = kFesc;
        at(53) = kTfend;
    }
    return frame;
}

Bytes TimestampFrame(std::string_view text) {
    Bytes frame(text.size() + 1);
    frame[0] = kTimestampCommand;
    std::copy(text.begin(), text.end(), frame.begin() + 1);
    return frame;
}

Bytes DataFrame(std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); }

Bytes Escape(const Bytes& frame) {
    Bytes out;
    out.reserve(frame.size() + 8);
    for (std::uint8_t b : frame) {
        if (b == kFend) {
            out.push_back(kFesc);
            out.push_back(kTfend);
        } else if (b == kFesc) {
            out.push_back(kFesc);
            out.push_back(kTfesc);
        } else {
            out.push_back(b);
        }
    }
    return out;
}

Bytes Kiss(std::initializer_list<Bytes> frames) {
    Bytes out;
    for (const Bytes& f : frames) {
        out.push_back(kFend);
        const Bytes e = Escape(f);
        out.insert(out.end(), e.begin(), e.end());
        out.push_back(kFend);
    }
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string HexOf(const Bytes& frame) {
    std::string hex;
    for (std::uint8_t b : frame) {
        const auto h = HexByte(b);
        hex.append(h.data(), 2);
        hex.push_back(' ');
    }
    return hex;
}

std::array<double, kFieldCount> ValuesOf(const Bytes& frame) {
    FrameBufferBytes buffer;
    for (std::size_t i = 0; i < frame.size(); ++i) buffer(static_cast<int>(i + 1)) = frame[i];
    std::array<double, kFieldCount> values{};
    for (int i = 0; i < kFieldCount; ++i) values[static_cast<std::size_t>(i)] = DecodeField(buffer, i);
    return values;
}

std::unique_ptr<DecoderState> NewState() { return std::make_unique<DecoderState>(); }

std::vector<std::string> RecordingHost::LogLines() const {
    std::vector<std::string> lines;
    for (const auto& c : calls) {
        if (c.starts_with("log ")) lines.push_back(c.substr(4));
    }
    return lines;
}

std::vector<std::string> RecordingHost::ControlCalls() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        if (!c.starts_with("log ")) out.push_back(c);
    }
    return out;
}

}  // namespace palux::test
