#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame_buffer.h"

namespace palux {

// Base-224 value code: n digits (byte - 32, most significant first) at
// payload offset `offset`, mapped linearly so that all digits 0 give `min`
// and all digits 223 give `max`. The arithmetic order is fixed so that the
// results match the published ones bit for bit.
double DecodeValue(const FrameBufferBytes& buffer, double offset, double n, double min, double max);

// 224^n - 1 for whole n from 0 to 6: the integer that the all-223 digit
// string stands for.
constexpr double FullScale(int n) {
    double p = 1.0;
    for (int k = 0; k < n; ++k) p *= 224.0;
    return p - 1.0;
}

// The factor that maps one unit of the digit string onto the range.
constexpr double ValueScale(int n, double min, double max) { return (max - min) / FullScale(n); }

// 224^k for k = 0..6. Every entry is an exact double, so the table gives
// the same numbers as std::pow(224.0, k).
inline constexpr std::array<double, 7> kPowersOf224 = [] {
    std::array<double, 7> p{};
    double v = 1.0;
    for (double& e : p) {
        e = v;
        v *= 224.0;
    }
    return p;
}();

// Digit of the byte at absolute buffer index b (byte - 32, may be negative).
inline double RawDigit(const FrameBufferBytes& buffer, int b) {
    return static_cast<double>(static_cast<std::int16_t>(buffer(b)) - 32);
}

// The byte at absolute buffer index b, 0..255.
inline double RawByte(const FrameBufferBytes& buffer, int b) { return static_cast<double>(buffer(b)); }

// Solar panel temperature from its 10-bit reading.
inline double SolarTemp(double x) {
    if (x < 512.0) return 0.25 * x;
    return -0.25 * (x - 1024.0);
}

// 180 * v / 3.141592645 (the beacon format's constant, not pi).
inline double RadToDeg(double v) { return (180.0 * v) / 3.141592645; }

// 0.4888 * v - 273.15.
inline double KelvinTemp(double v) { return (0.4888 * v) - 273.15; }

}  // namespace palux
