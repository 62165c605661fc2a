/*
 * Decodes a base-224 value code from the frame buffer using field parameters known only at run
 * time, with the same arithmetic order as the decoder's per-field routines.
 */
#include "value_code.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace palux {
namespace {

double Power224(double exponent) {
    // Whole exponents 0..6 come from the exact table, and any other exponent falls back to
    // std::pow.
    if (exponent >= 0.0 && exponent <= 6.0 && exponent == std::floor(exponent)) {
        return kPowersOf224[static_cast<std::size_t>(exponent)];
    }
    return std::pow(224.0, exponent);
}

}  // namespace

double DecodeValue(const FrameBufferBytes& buffer, double offset, double n, double min, double max) {
    double total = 0.0;
    const auto last = static_cast<long>(std::nearbyint(n - 1.0));
    const double scale = (max - min) / (Power224(n) - 1.0);
    for (long i = 0; i <= last; ++i) {
        const double weight = Power224((n - 1.0) - static_cast<double>(i));
        const auto b = static_cast<int>(std::nearbyint(offset + 25.0 + static_cast<double>(i)));
        total = total + (weight * RawDigit(buffer, b)) * scale;
    }
    return total + min;
}

}  // namespace palux
