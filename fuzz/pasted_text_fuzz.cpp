// The pasted-text reader on arbitrary text. Checks that every line is listed,
// that the record count stays within the store, and that scanning the same
// text again replaces the records of the previous scan instead of adding them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "decoding/decoder_state.h"
#include "fuzz_support.h"
#include "readers/pasted_text.h"

namespace {

class CountingHost : public palux::PasteHost {
public:
    long lengths = 0;
    void AddLineLength(int length) override {
        FUZZ_CHECK(length >= 0);
        ++lengths;
    }
    void ShowStatus(std::string_view) override {}
    void PostLoadRefresh() override {}
};

long CountLines(std::string_view text) {
    if (text.empty()) return 0;
    long lines = 1;
    for (std::size_t p = text.find("\r\n"); p != std::string_view::npos; p = text.find("\r\n", p + 2)) ++lines;
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto state = std::make_unique<palux::DecoderState>();
    state->FrameBuffer = palux::FrameBufferBytes{};
    state->Store.RecordCount = 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    palux::PasteScanState scan;
    CountingHost host;
    palux::ScanPastedText(text, *state, scan, host);
    FUZZ_CHECK(host.lengths == CountLines(text));
    const std::int32_t first = state->Store.RecordCount;
    FUZZ_CHECK(first >= 0 && first <= palux::kStoreCapacity);

    palux::ScanPastedText(text, *state, scan, host);
    FUZZ_CHECK(state->Store.RecordCount == first);
    return 0;
}
