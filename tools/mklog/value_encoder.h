#pragma once

#include <cstdint>

#include "decoding/frame_buffer.h"

namespace palux {

// The inverse of the value code: writes into a frame buffer the digit bytes
// that make a field decode (value code plus the field's conversion, exactly
// as DecodeField computes it) to the value nearest a wanted engineering
// value. Values beyond what the field can carry give its nearest end.

// Lowest and highest engineering value that field `index` can carry.
struct FieldRange {
    double lowest = 0;
    double highest = 0;
};
FieldRange FieldValueRange(int index);

// Step between neighbouring values of field `index`, in engineering units
// (for the folded solar temperature: the step of either branch).
double FieldResolution(int index);

// Writes the n digits of the code D (0..224^n - 1, most significant first)
// as bytes digit + 32 at buffer indices first .. first + n - 1.
void WriteDigits(FrameBufferBytes& buffer, int first, int n, std::uint64_t code);

// Writes field `index` so that it decodes to the value nearest `value`
// (NaN counts as the lowest value). Returns the value the written bytes
// decode to.
double EncodeField(FrameBufferBytes& buffer, int index, double value);

}  // namespace palux
