#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "decoder_state.h"
#include "error.h"

namespace palux {

// The conversion of a value-coded field applied to its value code result.
double ApplyConversion(const FieldSpec& field, double v);

// Computes field `index` from the frame buffer as the field table says.
double DecodeField(const FrameBufferBytes& buffer, int index);

// Decodes the frame buffer into `record`, with FrameTime and FrameHex.
void DecodeRecord(const FrameState& state, TelemetryRecord& record);

// Appends one record decoded from the frame buffer, with FrameTime and
// FrameHex. A full store refuses the append: no slot changes, RecordCount
// stays 10000, and the error is returned.
std::optional<Error> DecodeFrame(DecoderState& state);

// Hands every field's caption and unit (UTF-8) to `set`, index 0..94.
void InitFieldCaptions(const std::function<void(int index, std::string_view caption, std::string_view unit)>& set);

}  // namespace palux
