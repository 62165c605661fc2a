// The readers of the network's files (export lines and the API's JSON) on
// arbitrary bytes, read as both forms. Checks that every item found lies
// inside the input, that each listed item is either read as a frame or
// counted as unreadable, that nothing but broken JSON ends a read, and that
// the records stay within the store.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "decoding/decoder_state.h"
#include "fuzz_support.h"
#include "readers/network_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto state = std::make_unique<palux::DecoderState>();  // reused: it is large
    const std::span<const std::uint8_t> bytes(data, size);
    palux::LogFormOf(bytes.first(std::min(size, palux::kLogFormHead)));

    for (const auto form : {palux::LogForm::ExportLines, palux::LogForm::ApiJson}) {
        const palux::NetworkList list = palux::ListNetworkItems(bytes, form);
        for (const auto& item : list.items) {
            FUZZ_CHECK(item.hexOffset + item.hexLength <= size);
            FUZZ_CHECK(item.timeOffset + item.timeLength <= size);
        }
        FUZZ_CHECK(form == palux::LogForm::ApiJson || !list.error);

        state->Store.RecordCount = 0;
        state->SpacecraftId = 'j';
        palux::NullReaderHost host;
        const auto summary = palux::ReadNetworkBytes(bytes, form, "fuzz", *state, host);
        FUZZ_CHECK(summary.beaconsDecoded == state->Store.RecordCount);
        FUZZ_CHECK(state->Store.RecordCount <= palux::kStoreCapacity);
        FUZZ_CHECK(summary.error.has_value() == list.error.has_value() ||
                   state->Store.RecordCount == palux::kStoreCapacity);
        if (!summary.error) {
            FUZZ_CHECK(summary.frames + summary.unreadable ==
                       static_cast<long>(list.items.size() + list.unreadable.size()));
        }
        FUZZ_CHECK(summary.unreadableItems.size() <= static_cast<std::size_t>(summary.unreadable));
    }
    return 0;
}
