#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/decoder_state.h"
#include "decoding/field_table.h"
#include "frame_builders.h"
#include "readers/pasted_text.h"
#include "readers/reader_host.h"

namespace palux::test {

// The 95 values a decoder gives for this frame (element 0 at buffer index
// 1) when the buffer held zeros before.
std::array<double, kFieldCount> ValuesOf(const Bytes& frame);

std::unique_ptr<DecoderState> NewState();

// Records every call of the reader in order: "log <line>",
// "failed <number> <description>", "refresh".
class RecordingHost : public ReaderHost {
public:
    void AppendHexLog(std::string_view line) override { calls.push_back("log " + std::string(line)); }
    void ReadFailed(const Error& error) override {
        calls.push_back("failed " + std::to_string(error.number) + " " + error.description);
    }
    void PostLoadRefresh() override { calls.push_back("refresh"); }

    // The hex log lines, in order.
    std::vector<std::string> LogLines() const;
    // The calls other than hex log lines.
    std::vector<std::string> ControlCalls() const;

    std::vector<std::string> calls;
};

// Records the paste reader's calls: listed lengths, status texts, refreshes.
class RecordingPasteHost : public PasteHost {
public:
    void AddLineLength(int length) override { lengths.push_back(length); }
    void ShowStatus(std::string_view text) override { status.emplace_back(text); }
    void PostLoadRefresh() override { ++refreshes; }

    std::vector<int> lengths;
    std::vector<std::string> status;
    int refreshes = 0;
};

}  // namespace palux::test
