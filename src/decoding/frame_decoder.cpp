#include "frame_decoder.h"

#include "value_code.h"

namespace palux {

double DecodeField(const FrameBufferBytes& buffer, int index) {
    const FieldSpec& f = kFieldTable[static_cast<std::size_t>(index)];
    switch (f.conversion) {
        case Conversion::RawDigit: return RawDigit(buffer, f.rawIndex);
        case Conversion::RawByte: return RawByte(buffer, f.rawIndex);
        default: break;
    }
    const double v = DecodeValue(buffer, f.offset, f.width, f.min, f.max);
    switch (f.conversion) {
        case Conversion::Mul: return f.constant * v;
        case Conversion::Div: return v / f.constant;
        case Conversion::RadToDeg: return RadToDeg(v);
        case Conversion::KelvinTemp: return KelvinTemp(v);
        case Conversion::SolarTemp: return SolarTemp(v);
        default: return v;
    }
}

std::optional<Error> DecodeFrame(DecoderState& state) {
    RecordStore& store = state.Store;
    if (store.RecordCount >= kStoreCapacity) {
        return Error{kErrorSubscriptOutOfRange, "Record store full (10000 records)"};
    }
    TelemetryRecord& slot = store.Records[static_cast<std::size_t>(store.RecordCount + 1)];
    slot.HexDump = state.FrameHex;
    slot.Time = state.FrameTime;
    for (int i = 0; i < kFieldCount; ++i) {
        slot.Value[static_cast<std::size_t>(i)] = DecodeField(state.FrameBuffer, i);
    }
    ++store.RecordCount;
    ++store.AppendCount;
    return std::nullopt;
}

void InitFieldCaptions(const std::function<void(int, std::string_view, std::string_view)>& set) {
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldSpec& f = kFieldTable[static_cast<std::size_t>(i)];
        set(i, f.caption, f.unit);
    }
}

}  // namespace palux
