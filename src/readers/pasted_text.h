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

// What the last scan of the paste box did.
struct PasteScanState {
    std::int32_t firstRecord = 0;     // record number of the first record it appended
    std::int32_t recordsAdded = 0;    // how many it appended
    std::int32_t recordsRemoved = 0;  // earlier pasted records it took out first
};

inline constexpr std::string_view kPayloadTag = "PALUXR";

// Scans the whole text of the paste box (Windows-1252 bytes, one per
// character) after a change: lists every line's length (lines end at CR LF)
// and decodes every payload line into a record. The records of earlier
// scans are taken out first, wherever they lie in the store (records read
// or received since keep their order), so that pasting replaces what was
// pasted before. A payload line starts with "PALUXR"; its character k
// goes to FrameBuffer index k + 24 (payload offset k - 1), the whole line.
// A line that ends before a field's last character leaves that field
// without a value, whatever the buffer held there. Lines longer than 488
// characters do not fit the buffer and are reported on the status line. A
// full store ends the scan with a status line message. The post-load
// refresh follows in every case.
void ScanPastedText(std::string_view text, DecoderState& state, PasteScanState& scan, PasteHost& host);

}  // namespace palux
