/*
 * Turns pasted text into records: the text is cut at CR LF, each line's length goes to the host,
 * and each line that starts with the payload tag is copied into the frame buffer and decoded.
 * Earlier pasted records are taken out of the store before any line is scanned. The scan stops at
 * the first decode that reports a full store. The first record number, the count added and the
 * count removed are written to the scan state just before the host's refresh.
 */
#include "readers/pasted_text.h"

#include <cstring>
#include <string>

#include "decoding/frame_decoder.h"

namespace palux {
namespace {

// The longest payload line that fits the buffer from the payload origin on.
constexpr std::size_t kLongestLine = kFrameBufferSize - kPayloadOrigin + 1;

// The tag is not empty, so an empty line is never a payload line.
bool IsPayloadLine(std::string_view line) { return line.starts_with(kPayloadTag); }

// Copies the whole payload line into the buffer from the payload origin on;
// returns the buffer index of its last character.
int StorePayloadLine(std::string_view line, FrameBufferBytes& buffer) {
    // Only lines that passed the length check in ScanLine are copied here.
    std::memcpy(buffer.data() + kPayloadOrigin, line.data(), line.size());
    // A 10-character line gives kPayloadOrigin + 9, the index DecodePastedFrame is told the line
    // ends at.
    return kPayloadOrigin + static_cast<int>(line.size()) - 1;
}

enum class LineResult { Done, StoreFull };

// The length is reported before any other test, so the host lists one length per line, payload or
// not. A line that is too long is reported and skipped, and the scan goes on.
LineResult ScanLine(std::string_view line, int lineNumber, DecoderState& state, PasteHost& host) {
    host.AddLineLength(static_cast<int>(line.size()));
    if (!IsPayloadLine(line)) return LineResult::Done;
    if (line.size() > kLongestLine) {
        host.ShowStatus("Pasted line " + std::to_string(lineNumber) + " is longer than " +
                        std::to_string(kLongestLine) + " characters; not decoded");
        return LineResult::Done;
    }
    const int lastIndex = StorePayloadLine(line, state.FrameBuffer);
    // A true result is taken as a full store.
    if (DecodePastedFrame(state, lastIndex)) {
        host.ShowStatus("Record store full (" + std::to_string(kStoreCapacity) +
                        " records); pasted lines not all decoded");
        return LineResult::StoreFull;
    }
    return LineResult::Done;
}

}  // namespace

void ScanPastedText(std::string_view text, DecoderState& state, PasteScanState& scan, PasteHost& host) {
    RecordStore& store = state.Store;
    const std::int32_t removed = store.RemovePasted();
    // Taken after the removal: if 5 records remain, the first pasted one is number 6.
    const std::int32_t first = store.RecordCount + 1;

    constexpr std::string_view kLineEnd = "\r\n";
    int lineNumber = 0;
    std::size_t start = 0;
    // Empty text lists no line at all; otherwise the loop ends only through one of the breaks.
    while (!text.empty()) {
        const std::size_t end = text.find(kLineEnd, start);
        // With no CR LF left, npos takes the rest of the text. Text ending in CR LF therefore
        // lists a last, empty line, and a lone LF stays inside its line.
        const std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (ScanLine(line, ++lineNumber, state, host) == LineResult::StoreFull) break;
        if (end == std::string_view::npos) break;
        start = end + kLineEnd.size();
    }

    // With first = 6 and 3 lines decoded, RecordCount is 8 and 3 records are added; with none
    // decoded the count is 0.
    scan = PasteScanState{first, store.RecordCount - first + 1, removed};
    host.PostLoadRefresh();
}

}  // namespace palux
