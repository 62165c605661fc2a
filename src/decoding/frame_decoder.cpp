/*
 * Turns the bytes of a received or pasted beacon frame into a TelemetryRecord of 95 field values
 * and appends it to the decoder's record store. Each field has its own routine, instantiated at
 * compile time from its kFieldTable row. That routine is reached through a table of function
 * pointers, or, for a whole frame, as part of one unrolled sequence. Frames that end early give
 * kNoValue to every field that does not fit. Appends pass StoreFull first, so a full store returns
 * an error and nothing is written.
 */
#include "frame_decoder.h"

#include <array>
#include <cstdint>
#include <utility>

#include "reception_time.h"
#include "value_code.h"

namespace palux {
namespace {

// Field I of the frame in `raw` (buffer indices): DecodeValue for whole
// parameters and the conversion, unrolled with the field's constants. The
// same operations in the same order as DecodeValue, so the same result bit
// for bit.
template <std::size_t I>
inline double DecodeFieldAt(const std::uint8_t* raw) {
    constexpr FieldSpec f = kFieldTable[I];
    if constexpr (f.conversion == Conversion::RawDigit) {
        // Reads the digit straight from the raw array, without the buffer's index assertion.
        return static_cast<double>(static_cast<std::int16_t>(raw[f.rawIndex]) - 32);
    } else if constexpr (f.conversion == Conversion::RawByte) {
        return static_cast<double>(raw[f.rawIndex]);
    } else {
        // Constant for each field, so the division is done once at compile time.
        constexpr double scale = ValueScale(f.width, f.min, f.max);
        constexpr int first = f.offset + kPayloadOrigin;
        double total = 0.0;
        // The fold adds digits left to right as (weight * digit) * scale, the same grouping as
        // DecodeValue's loop. Any other grouping could change the last bit of the result.
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            ((total = total + (kPowersOf224[static_cast<std::size_t>(f.width) - 1 - K] *
                               static_cast<double>(static_cast<std::int16_t>(raw[first + static_cast<int>(K)]) - 32)) *
                                  scale),
             ...);
        }(std::make_index_sequence<static_cast<std::size_t>(f.width)>{});
        return ApplyConversion(f, total + f.min);  // f is a constant: no switch is left
    }
}

using FieldDecoder = double (*)(const std::uint8_t* raw);

// Entry i points at DecodeFieldAt<i>, so DecodeField can select a field by an index known only at
// run time.
constexpr std::array<FieldDecoder, kFieldCount> kFieldDecoders = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<FieldDecoder, kFieldCount>{&DecodeFieldAt<I>...};
}(std::make_index_sequence<kFieldCount>{});

// Every field of a whole frame, one after the other without a call or a
// branch between them.
void DecodeAllFields(const std::uint8_t* raw, std::array<double, kFieldCount>& values) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((values[I] = DecodeFieldAt<I>(raw)), ...);
    }(std::make_index_sequence<kFieldCount>{});
}

}  // namespace

double DecodeField(const FrameBufferBytes& buffer, int index) {
    // index is not checked and must be 0..94.
    return kFieldDecoders[static_cast<std::size_t>(index)](buffer.data());
}

void DecodeValues(const FrameBufferBytes& buffer, int lastIndex, std::array<double, kFieldCount>& values) {
    // A frame that reaches index 218 holds every field, so no field needs a length check.
    if (lastIndex >= kWholeBeaconLength) {
        DecodeAllFields(buffer.data(), values);
        return;
    }
    for (int i = 0; i < kFieldCount; ++i) {
        // Example: lastIndex 217 decodes fields 0..93 and leaves field 94 (index 218) as kNoValue.
        // All 95 entries are written, so nothing is left over from the slot's earlier record.
        values[static_cast<std::size_t>(i)] = FieldLastIndex(i) <= lastIndex ? DecodeField(buffer, i) : kNoValue;
    }
}

void DecodeRecord(const FrameState& state, TelemetryRecord& record) {
    record.HexDump = state.FrameHex;
    record.Time = state.FrameTime;
    // If FrameTime cannot be read, ReceivedMs stays empty while Time keeps the text.
    record.ReceivedMs = ParseReceptionTime(state.FrameTime);
    record.Pasted = false;
    DecodeValues(state.FrameBuffer, state.FrameLength, record.Value);
}

namespace {

std::optional<Error> StoreFull(const RecordStore& store) {
    // Refuses the append at 10000 records; unlike AppendNewest, it never rotates the store.
    if (store.RecordCount < kStoreCapacity) return std::nullopt;
    return Error{kErrorSubscriptOutOfRange, "Record store full (10000 records)"};
}

void Appended(RecordStore& store) {
    ++store.RecordCount;
    ++store.AppendCount;
}

}  // namespace

std::optional<Error> DecodeFrame(DecoderState& state) {
    RecordStore& store = state.Store;
    if (auto full = StoreFull(store)) return full;
    // Record() maps through SlotOf, so the new record lands in the slot that follows the newest
    // one even in a rotated store. The count is raised only after the slot is filled.
    DecodeRecord(state, store.Record(store.RecordCount + 1));
    Appended(store);
    return std::nullopt;
}

std::optional<Error> DecodePastedFrame(DecoderState& state, int lastIndex) {
    RecordStore& store = state.Store;
    if (auto full = StoreFull(store)) return full;
    TelemetryRecord& record = store.Record(store.RecordCount + 1);
    // The slot may hold an earlier record, so Time and ReceivedMs are cleared explicitly instead
    // of being left as they are.
    record.HexDump = state.FrameHex;
    record.Time.clear();  // not received by this station: no reception time
    record.ReceivedMs.reset();
    record.Pasted = true;
    // lastIndex bounds the fields instead of FrameLength, because the pasted line starts at
    // kPayloadOrigin rather than at index 1.
    DecodeValues(state.FrameBuffer, lastIndex, record.Value);
    Appended(store);
    return std::nullopt;
}

void InitFieldCaptions(const std::function<void(int, std::string_view, std::string_view)>& set) {
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldSpec& f = kFieldTable[static_cast<std::size_t>(i)];
        set(i, f.caption, f.unit);
    }
}

}  // namespace palux
