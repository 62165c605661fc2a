#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/decoder_state.h"

namespace palux {

// What the pasted-text reader needs of the window.
class PasteHost {
public:
    virtual ~PasteHost() = default;
    // Appends an item to the list of line lengths.
    virtual void AddLineLength(int length) = 0;
    // Reports a problem on the status line (UTF-8).
    virtual void ShowStatus(std::string_view text) = 0;
    virtual void PostLoadRefresh() = 0;
};

// Remembers which records the last scan of the paste box appended, so that
// the next scan replaces them instead of adding them again.
struct PasteScanState {
    std::int32_t firstRecord = 0;   // slot of the first record of the last scan
    std::int32_t recordsAdded = 0;  // how many it appended
};

inline constexpr std::string_view kPayloadTag = "PALUXR";

// Scans the whole text of the paste box (Windows-1252 bytes, one per
// character) after a change: lists every line's length and decodes every
// payload line into a record.
void ScanPastedText(std::string_view text, DecoderState& state, PasteScanState& scan, PasteHost& host);

}  // namespace palux
