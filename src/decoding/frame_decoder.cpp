#include "frame_decoder.h"

#include <array>

#include "reception_time.h"
#include "value_code.h"

namespace palux {
namespace {

// The scale of every value-coded field, computed once from the table.
constexpr std::array<double, kFieldCount> MakeScales() {
    std::array<double, kFieldCount> scales{};
    for (std::size_t i = 0; i < scales.size(); ++i) {
        const FieldSpec& f = kFieldTable[i];
        scales[i] = f.IsRaw() ? 0.0 : ValueScale(f.width, f.min, f.max);
    }
    return scales;
}
constexpr std::array<double, kFieldCount> kScales = MakeScales();

}  // namespace

double ApplyConversion(const FieldSpec& f, double v) {
    switch (f.conversion) {
        case Conversion::Mul: return f.constant * v;
        case Conversion::Div: return v / f.constant;
        case Conversion::RadToDeg: return RadToDeg(v);
        case Conversion::KelvinTemp: return KelvinTemp(v);
        case Conversion::SolarTemp: return SolarTemp(v);
        default: return v;
    }
}

double DecodeField(const FrameBufferBytes& buffer, int index) {
    const FieldSpec& f = kFieldTable[static_cast<std::size_t>(index)];
    switch (f.conversion) {
        case Conversion::RawDigit: return RawDigit(buffer, f.rawIndex);
        case Conversion::RawByte: return RawByte(buffer, f.rawIndex);
        default: break;
    }
    return ApplyConversion(f, DecodeDigits(buffer, f.offset + kPayloadOrigin, f.width, f.min,
                                           kScales[static_cast<std::size_t>(index)]));
}

void DecodeValues(const FrameBufferBytes& buffer, int lastIndex, std::array<double, kFieldCount>& values) {
    if (lastIndex >= kWholeBeaconLength) {
        for (int i = 0; i < kFieldCount; ++i) values[static_cast<std::size_t>(i)] = DecodeField(buffer, i);
        return;
    }
    for (int i = 0; i < kFieldCount; ++i) {
        values[static_cast<std::size_t>(i)] = FieldLastIndex(i) <= lastIndex ? DecodeField(buffer, i) : kNoValue;
    }
}

void DecodeRecord(const FrameState& state, TelemetryRecord& record) {
    record.HexDump = state.FrameHex;
    record.Time = state.FrameTime;
    record.ReceivedMs = ParseReceptionTime(state.FrameTime);
    record.Pasted = false;
    DecodeValues(state.FrameBuffer, state.FrameLength, record.Value);
}

namespace {

std::optional<Error> StoreFull(const RecordStore& store) {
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
    DecodeRecord(state, store.Record(store.RecordCount + 1));
    Appended(store);
    return std::nullopt;
}

std::optional<Error> DecodePastedFrame(DecoderState& state, int lastIndex) {
    RecordStore& store = state.Store;
    if (auto full = StoreFull(store)) return full;
    TelemetryRecord& record = store.Record(store.RecordCount + 1);
    record.HexDump = state.FrameHex;
    record.Time.clear();  // not received by this station: no reception time
    record.ReceivedMs.reset();
    record.Pasted = true;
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
