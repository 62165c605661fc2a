#include "value_code.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace palux {
namespace {

// 224^k for k = 0..6, computed once. Every entry is an exact double, so the
// table gives the same numbers as std::pow(224.0, k).
constexpr std::array<double, 7> MakePowers() {
    std::array<double, 7> p{};
    double v = 1.0;
    for (double& e : p) {
        e = v;
        v *= 224.0;
    }
    return p;
}
constexpr std::array<double, 7> kPowers = MakePowers();

double Power224(double exponent) {
    if (exponent >= 0.0 && exponent <= 6.0 && exponent == std::floor(exponent)) {
        return kPowers[static_cast<std::size_t>(exponent)];
    }
    return std::pow(224.0, exponent);
}

double DigitAt(const FrameBufferBytes& buffer, int b) {
    return static_cast<double>(static_cast<std::int16_t>(buffer(b)) - 32);
}

}  // namespace

double DecodeDigits(const FrameBufferBytes& buffer, int firstIndex, int n, double min, double scale) {
    double total = 0.0;
    for (int i = 0; i < n; ++i) {
        total = total + (kPowers[static_cast<std::size_t>(n - 1 - i)] * DigitAt(buffer, firstIndex + i)) * scale;
    }
    return total + min;
}

double DecodeValue(const FrameBufferBytes& buffer, double offset, double n, double min, double max) {
    double total = 0.0;
    const auto last = static_cast<long>(std::nearbyint(n - 1.0));
    const double scale = (max - min) / (Power224(n) - 1.0);
    for (long i = 0; i <= last; ++i) {
        const double weight = Power224((n - 1.0) - static_cast<double>(i));
        const auto b = static_cast<int>(std::nearbyint(offset + 25.0 + static_cast<double>(i)));
        total = total + (weight * DigitAt(buffer, b)) * scale;
    }
    return total + min;
}

double RawDigit(const FrameBufferBytes& buffer, int b) { return DigitAt(buffer, b); }

double RawByte(const FrameBufferBytes& buffer, int b) { return static_cast<double>(buffer(b)); }

double SolarTemp(double x) {
    if (x < 512.0) return 0.25 * x;
    return -0.25 * (x - 1024.0);
}

double RadToDeg(double v) { return (180.0 * v) / 3.141592645; }

double KelvinTemp(double v) { return (0.4888 * v) - 273.15; }

}  // namespace palux
