#include "mklog/value_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "decoding/field_table.h"
#include "decoding/frame_decoder.h"
#include "decoding/value_code.h"

namespace palux {
namespace {

constexpr int kDigitBase = 224;
constexpr int kFirstDigitByte = 32;

const FieldSpec& Spec(int index) { return kFieldTable[static_cast<std::size_t>(index)]; }

int FirstIndex(const FieldSpec& f) { return f.IsRaw() ? f.rawIndex : f.offset + kPayloadOrigin; }

std::uint64_t LargestCode(int width) {
    std::uint64_t v = 1;
    for (int k = 0; k < width; ++k) v *= kDigitBase;
    return v - 1;
}

// The code step (max - min) / (224^n - 1) of a value-coded field.
double CodeScale(const FieldSpec& f) {
    return (f.max - f.min) / static_cast<double>(LargestCode(f.width));
}

// The value-code result v that a monotonic conversion turns into `value`.
double InverseConversion(const FieldSpec& f, double value) {
    switch (f.conversion) {
        case Conversion::Mul: return value / f.constant;
        case Conversion::Div: return value * f.constant;
        case Conversion::RadToDeg: return value * 3.141592645 / 180.0;
        case Conversion::KelvinTemp: return (value + 273.15) / 0.4888;
        case Conversion::SolarTemp: return 4.0 * value;  // the lower branch
        default: return value;
    }
}

// Writes `code` into the field and returns what the field then decodes to.
double TryCode(FrameBufferBytes& buffer, int index, std::uint64_t code) {
    const FieldSpec& f = Spec(index);
    WriteDigits(buffer, FirstIndex(f), f.width, code);
    return DecodeField(buffer, index);
}

// Picks, among `candidates` codes, the one whose decoded value lies nearest
// `value` (the first of equals; `value` is first brought within the values
// the candidates give), leaves it written and returns its value.
template <typename Codes>
double WriteNearest(FrameBufferBytes& buffer, int index, double value, const Codes& candidates) {
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (const std::uint64_t code : candidates) {
        const double v = TryCode(buffer, index, code);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    value = std::clamp(value, lowest, highest);
    std::uint64_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const std::uint64_t code : candidates) {
        const double d = std::abs(TryCode(buffer, index, code) - value);
        if (d < bestDistance) {
            bestDistance = d;
            best = code;
        }
    }
    return TryCode(buffer, index, best);
}

double EncodeRaw(FrameBufferBytes& buffer, const FieldSpec& f, double value) {
    const bool isByte = f.conversion == Conversion::RawByte;
    const double lowest = isByte ? 0.0 : -kFirstDigitByte;
    const double highest = isByte ? 255.0 : kDigitBase - 1;
    const double v = std::isnan(value) ? lowest : std::clamp(std::nearbyint(value), lowest, highest);
    buffer(f.rawIndex) = static_cast<std::uint8_t>(isByte ? v : v + kFirstDigitByte);
    return isByte ? RawByte(buffer, f.rawIndex) : RawDigit(buffer, f.rawIndex);
}

// What each of the 224 codes of a one-digit field decodes to, by field
// index (empty rows for the other fields). Made once; never changes.
using DigitTable = std::array<double, kDigitBase>;
const std::array<DigitTable, kFieldCount>& OneDigitValues() {
    static const std::array<DigitTable, kFieldCount> tables = [] {
        std::array<DigitTable, kFieldCount> t{};
        FrameBufferBytes scratch;
        for (int i = 0; i < kFieldCount; ++i) {
            if (Spec(i).IsRaw() || Spec(i).width != 1) continue;
            for (std::size_t code = 0; code < kDigitBase; ++code) {
                t[static_cast<std::size_t>(i)][code] = TryCode(scratch, i, code);
            }
        }
        return t;
    }();
    return tables;
}

// One digit: the nearest of all 224 codes, which also handles the folded
// solar temperature.
double EncodeOneDigit(FrameBufferBytes& buffer, int index, double value) {
    const DigitTable& values = OneDigitValues()[static_cast<std::size_t>(index)];
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    value = std::clamp(value, *lowest, *highest);
    std::size_t best = 0;
    for (std::size_t code = 1; code < values.size(); ++code) {
        if (std::abs(values[code] - value) < std::abs(values[best] - value)) best = code;
    }
    return TryCode(buffer, index, best);
}

// Several digits: the code nearest the inverted value, then its neighbours,
// since the fixed order of the decoder's arithmetic may move the result of a
// code by a few units in the last place. The conversions of such fields rise
// with v, so the ends of the code give the ends of the field's values.
double EncodeDigits(FrameBufferBytes& buffer, int index, double value) {
    const FieldSpec& f = Spec(index);
    const std::uint64_t largest = LargestCode(f.width);
    const double lowest = TryCode(buffer, index, 0);
    const double highest = TryCode(buffer, index, largest);
    value = std::clamp(value, std::min(lowest, highest), std::max(lowest, highest));
    const double ideal = (InverseConversion(f, value) - f.min) / CodeScale(f);
    const auto c = static_cast<std::uint64_t>(std::clamp(std::nearbyint(ideal), 0.0, static_cast<double>(largest)));
    const std::array<std::uint64_t, 3> near{c > 0 ? c - 1 : c, c, c < largest ? c + 1 : c};
    return WriteNearest(buffer, index, value, near);
}

}  // namespace

void WriteDigits(FrameBufferBytes& buffer, int first, int n, std::uint64_t code) {
    for (int k = n - 1; k >= 0; --k) {
        buffer(first + k) = static_cast<std::uint8_t>(code % kDigitBase + kFirstDigitByte);
        code /= kDigitBase;
    }
}

FieldRange FieldValueRange(int index) {
    const FieldSpec& f = Spec(index);
    if (f.conversion == Conversion::RawByte) return {0.0, 255.0};
    if (f.conversion == Conversion::RawDigit) return {-kFirstDigitByte, kDigitBase - 1};
    FrameBufferBytes buffer;
    const double lowest = EncodeField(buffer, index, -std::numeric_limits<double>::infinity());
    const double highest = EncodeField(buffer, index, std::numeric_limits<double>::infinity());
    return {lowest, highest};
}

double FieldResolution(int index) {
    const FieldSpec& f = Spec(index);
    if (f.IsRaw()) return 1.0;
    const double scale = CodeScale(f);
    switch (f.conversion) {
        case Conversion::Mul: return std::abs(f.constant) * scale;
        case Conversion::Div: return scale / f.constant;
        case Conversion::RadToDeg: return 180.0 / 3.141592645 * scale;
        case Conversion::KelvinTemp: return 0.4888 * scale;
        case Conversion::SolarTemp: return 0.25 * scale;
        default: return scale;
    }
}

double EncodeField(FrameBufferBytes& buffer, int index, double value) {
    const FieldSpec& f = Spec(index);
    if (f.IsRaw()) return EncodeRaw(buffer, f, value);
    if (std::isnan(value)) value = -std::numeric_limits<double>::infinity();
    if (f.width == 1) return EncodeOneDigit(buffer, index, value);
    return EncodeDigits(buffer, index, value);
}

}  // namespace palux
