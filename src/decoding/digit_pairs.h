#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace palux {

// "00" to "99", two characters each: number writers put two digits at a time.
inline constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> t{};
    for (int i = 0; i < 100; ++i) {
        t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// Writes the two digits of n (0..99) at `out`.
inline void CopyDigitPair(std::uint64_t n, char* out) { std::memcpy(out, kDigitPairs.data() + 2 * n, 2); }

// Writes the decimal digits of n so that they end just before `end`, two at
// a time from the last; returns where they begin.
inline char* PutDigitsBefore(char* end, std::uint64_t n) {
    while (n >= 100) {
        end -= 2;
        CopyDigitPair(n % 100, end);
        n /= 100;
    }
    if (n >= 10) {
        end -= 2;
        CopyDigitPair(n, end);
    } else {
        *--end = static_cast<char>('0' + n);
    }
    return end;
}

}  // namespace palux
