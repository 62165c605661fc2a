#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "decoder_state.h"
#include "error.h"
#include "value_code.h"

namespace palux {

// The conversion of a value-coded field applied to its value code result.
// Inline, so that for a field known when compiling only its own operation
// remains.
inline double ApplyConversion(const FieldSpec& field, double v) {
    switch (field.conversion) {
        case Conversion::Mul: return field.constant * v;
        case Conversion::Div: return v / field.constant;
        case Conversion::RadToDeg: return RadToDeg(v);
        case Conversion::KelvinTemp: return KelvinTemp(v);
        case Conversion::SolarTemp: return SolarTemp(v);
        default: return v;
    }
}

// Computes field `index` from the frame buffer as the field table says.
double DecodeField(const FrameBufferBytes& buffer, int index);

// Decodes every field of the frame that ends at buffer index `lastIndex`:
// a field that does not lie wholly inside it gets kNoValue, whatever the
// buffer holds there from an earlier frame.
void DecodeValues(const FrameBufferBytes& buffer, int lastIndex, std::array<double, kFieldCount>& values);

// Decodes the frame at buffer indices 1..FrameLength into `record`, with
// FrameTime (its reception time) and FrameHex.
void DecodeRecord(const FrameState& state, TelemetryRecord& record);

// Appends one record decoded from the frame at buffer indices
// 1..FrameLength, with FrameTime and FrameHex. A full store refuses the
// append: no slot changes, RecordCount stays 10000, and the error is returned.
std::optional<Error> DecodeFrame(DecoderState& state);

// The same for a pasted payload line that lies at buffer indices
// kPayloadOrigin..lastIndex, with FrameHex. The line was not received by
// this station when the last timestamp frame was read: its record has no
// reception time (an empty Time, no ReceivedMs), like any record whose
// time cannot be read, and stays off the time axis, the tracks and the feeds.
std::optional<Error> DecodePastedFrame(DecoderState& state, int lastIndex);

// Hands every field's caption and unit (UTF-8) to `set`, index 0..94.
void InitFieldCaptions(const std::function<void(int index, std::string_view caption, std::string_view unit)>& set);

}  // namespace palux
