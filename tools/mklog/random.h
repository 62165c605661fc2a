#pragma once

#include <cstdint>
#include <random>

namespace palux {

// Reproducible random numbers: the engine's output is fixed by the C++
// standard, and every distribution here is our own arithmetic on it, so a
// seed gives the same numbers with every standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t Bits() { return engine_(); }

    // Uniform in [0, 1), 53 random bits.
    double Uniform() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

    // Uniform whole number in [lo, hi] (rejection, so without bias).
    std::int64_t Integer(std::int64_t lo, std::int64_t hi) {
        const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
        if (span == 0) return static_cast<std::int64_t>(engine_());
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
        std::uint64_t x = engine_();
        while (x >= limit) x = engine_();
        return lo + static_cast<std::int64_t>(x % span);
    }

    bool Chance(double p) { return Uniform() < p; }

    // Bell-shaped noise of standard deviation `sigma`: the sum of four
    // uniforms, which needs no library function and stays within 3.5 sigma.
    double Noise(double sigma) {
        const double s = Uniform() + Uniform() + Uniform() + Uniform() - 2.0;
        return s * sigma * 1.7320508075688772;  // the sum's deviation is 1/sqrt(3)
    }

    // How many of a Poisson-like stream of events with `rate` per second
    // happen in `seconds`: the expected count with its fraction drawn.
    std::int64_t Events(double rate, double seconds) {
        const double expected = rate * seconds;
        const auto whole = static_cast<std::int64_t>(expected);
        return whole + (Chance(expected - static_cast<double>(whole)) ? 1 : 0);
    }

private:
    std::mt19937_64 engine_;
};

}  // namespace palux
