#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <QLocale>
#include <QString>

namespace palux {

// Shortest decimal text with at most 15 significant digits, no grouping,
// the locale's decimal separator (left out for whole numbers), "-" for
// negative values. Never in exponent form: 1e20 gives 21 digits. Negative
// zero gives "0"; NaN gives "NaN", infinities "Infinity" and "-Infinity".
QString PlainNumberText(double v, const QLocale& locale);

// The pattern "0.00": rounded to two decimals on the value's 15-digit
// decimal form, halves away from zero, at least one integer digit, no
// grouping, the locale's decimal separator. A value that rounds to zero is
// written without a minus sign. NaN and infinities as in PlainNumberText.
QString TwoDecimalText(double v, const QLocale& locale);

// Bytes that TwoDecimalChars may write: sign, the 309 integer digits of the
// largest double, separator and two decimals.
inline constexpr int kTwoDecimalCharsCapacity = 320;

// The same into a byte buffer (ASCII digits, `separator` as the decimal
// mark), for writers that must be fast. Returns the number of bytes written;
// `out` must hold at least kTwoDecimalCharsCapacity bytes (32 are enough for
// values below 1e25). Inline: writers call it for every number.
inline int TwoDecimalChars(double v, char separator, char* out);

// TwoDecimalChars for the values its inline part leaves: large ones, those
// near a half, non-finite ones, and all on a big-endian machine.
int TwoDecimalCharsSlowly(double v, char separator, char* out);

namespace number_text_detail {

// The hundredths of |v| when rounding x = |v| * 100 directly gives those of
// its 15-digit form: x below `limit` and well away from a half (rounding to
// 15 digits first moves x by at most x * 5e-15, so it cannot cross the
// half). False for the rest, NaN included.
inline bool DirectHundredths(double v, double limit, std::uint64_t& hundredths) {
    const double x = std::fabs(v) * 100.0;
    if (!(x < limit)) return false;
    const auto whole = static_cast<std::int64_t>(x);  // x >= 0: the floor
    const double fraction = x - static_cast<double>(whole);
    if (!(std::fabs(fraction - 0.5) > x * 1e-13)) return false;
    hundredths = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

// Below it, x rounds to hundredths below 10^12, which the quads write.
inline constexpr double kQuadsLimit = 999999999999.0;

// "0000" to "9999": each one's four characters as one word that holds them
// in memory order on a little-endian machine.
inline constexpr std::array<std::uint32_t, 10000> kDigitQuads = [] {
    std::array<std::uint32_t, 10000> t{};
    for (std::uint32_t n = 0; n < t.size(); ++n) {
        const std::uint32_t d[4] = {n / 1000, n / 100 % 10, n / 10 % 10, n % 10};
        for (int k = 0; k < 4; ++k) t[n] |= (0x30U + d[k]) << (8 * k);
    }
    return t;
}();
inline constexpr std::uint64_t kHundredMillion = 100000000;

// The eight digits of n < 10^8, leading zeros included, as they lie in memory.
inline std::uint64_t EightDigitText(std::uint64_t n) {
    return kDigitQuads[n / 10000] | static_cast<std::uint64_t>(kDigitQuads[n % 10000]) << 32;
}

// Writes [-]whole part, `separator`, the two cents digits and, when
// kTerminated, `terminator`, from the digit texts of the hundredths on a
// little-endian machine: `low` holds their last eight digits in memory order
// ("00012345"), `top` the four before them, used when `large` (then not
// "0000"). Leading zeros of the whole part are shifted out, keeping its last
// digit. Stores up to 15 bytes; returns the end of the text.
template <bool kTerminated>
inline char* PutHundredthsText(bool negative, bool large, std::uint32_t top, std::uint64_t low, char separator,
                               char terminator, char* out) {
    out[0] = '-';
    char* at = out + (negative ? 1 : 0);
    if (large) {
        const int zeros = std::countr_zero(top - 0x30303030U) >> 3;  // at most 3
        const std::uint32_t digits = top >> (8 * zeros);
        std::memcpy(at, &digits, sizeof digits);
        at += 4 - zeros;
        std::memcpy(at, &low, sizeof low);  // the six whole digits count, the cents follow
        at += 6;
    } else {
        const int zeros = std::countr_zero((low - 0x3030303030303030ULL) | (1ULL << 40)) >> 3;  // at most 5
        const std::uint64_t whole = (low & 0xFFFFFFFFFFFFULL) >> (8 * zeros);
        std::memcpy(at, &whole, sizeof whole);
        at += 6 - zeros;
    }
    const std::uint32_t after = kTerminated ? static_cast<std::uint8_t>(terminator) : 0;
    const std::uint32_t cents = static_cast<std::uint32_t>(low >> 48);
    const std::uint32_t end = static_cast<std::uint8_t>(separator) | cents << 8 | after << 24;
    std::memcpy(at, &end, sizeof end);
    return at + (kTerminated ? 4 : 3);
}

// The digit texts of hundredths below 10^12 that PutHundredthsText takes,
// looked up four digits at a time.
struct HundredthsDigitTexts {
    bool large;         // 10^8 or more: `top` counts
    std::uint32_t top;  // the four digits before the last eight (0 unless large)
    std::uint64_t low;  // the last eight digits
};
inline HundredthsDigitTexts QuadDigitTexts(std::uint64_t hundredths) {
    const bool large = hundredths >= kHundredMillion;
    return {large, large ? kDigitQuads[hundredths / kHundredMillion] : 0,
            EightDigitText(large ? hundredths % kHundredMillion : hundredths)};
}

// Writes [-]hundredths/100 <separator> hundredths%100 for hundredths below
// 10^12 on a little-endian machine.
inline int WriteHundredthsByQuads(bool negative, std::uint64_t hundredths, char separator, char* out) {
    const HundredthsDigitTexts t = QuadDigitTexts(hundredths);
    return static_cast<int>(PutHundredthsText<false>(negative, t.large, t.top, t.low, separator, 0, out) - out);
}

}  // namespace number_text_detail

inline int TwoDecimalChars(double v, char separator, char* out) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t hundredths = 0;
        if (number_text_detail::DirectHundredths(v, number_text_detail::kQuadsLimit, hundredths)) {
            return number_text_detail::WriteHundredthsByQuads(v < 0 && hundredths != 0, hundredths, separator, out);
        }
    }
    return TwoDecimalCharsSlowly(v, separator, out);
}

}  // namespace palux
