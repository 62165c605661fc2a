/*
 * Shared helpers for the reader tests: the field values a frame decodes to on a fresh buffer, a
 * new decoder state, and the recording host's call list split into hex log lines and the other
 * calls.
 */
#include "beacon_fixture.h"

#include "decoding/frame_decoder.h"

namespace palux::test {

std::array<double, kFieldCount> ValuesOf(const Bytes& frame) {
    FrameBufferBytes buffer;
    // The frame buffer is 1-based, so frame byte i goes to index i + 1.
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
