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

// Room at `copy` for TwoDecimalCharsTwice.
inline constexpr int kTwoDecimalCopyRoom = 32;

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

// Writes [-]hundredths/100 <separator> hundredths%100 for hundredths below
// 10^12 on a little-endian machine, and with kTwice the same bytes at `copy`:
// the digits are looked up four at a time and stored eight at a time,
// leading zeros shifted out. Stores up to 17 bytes at each place.
template <bool kTwice>
inline int WriteHundredthsByQuads(bool negative, std::uint64_t hundredths, char separator, char* out,
                                  char* copy = nullptr) {
    auto put = [&](std::ptrdiff_t at, auto word) {
        std::memcpy(out + at, &word, sizeof word);
        if constexpr (kTwice) std::memcpy(copy + at, &word, sizeof word);
    };
    put(0, '-');
    std::ptrdiff_t at = negative ? 1 : 0;
    std::uint64_t lowText = 0;  // the last eight digits; the last two are the cents
    if (hundredths >= kHundredMillion) {
        const std::uint32_t top = kDigitQuads[hundredths / kHundredMillion];  // "0001" to "9999"
        const int zeros = std::countr_zero(top - 0x30303030U) >> 3;           // at most 3
        put(at, static_cast<std::uint32_t>(top >> (8 * zeros)));
        at += 4 - zeros;
        lowText = EightDigitText(hundredths % kHundredMillion);
        put(at, lowText);
        at += 6;
    } else {
        lowText = EightDigitText(hundredths);
        // Leading zeros of the whole part, keeping its last digit: at most 5.
        const int zeros = std::countr_zero((lowText - 0x3030303030303030ULL) | (1ULL << 40)) >> 3;
        put(at, static_cast<std::uint64_t>((lowText & 0xFFFFFFFFFFFFULL) >> (8 * zeros)));
        at += 6 - zeros;
    }
    const auto cents = static_cast<std::uint32_t>(lowText >> 48);
    put(at, static_cast<std::uint32_t>(static_cast<std::uint8_t>(separator) | cents << 8));
    return static_cast<int>(at + 3);
}

}  // namespace number_text_detail

inline int TwoDecimalChars(double v, char separator, char* out) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t hundredths = 0;
        if (number_text_detail::DirectHundredths(v, number_text_detail::kQuadsLimit, hundredths)) {
            return number_text_detail::WriteHundredthsByQuads<false>(v < 0 && hundredths != 0, hundredths, separator,
                                                                     out);
        }
    }
    return TwoDecimalCharsSlowly(v, separator, out);
}

// The same, also writing the text at `copy` (kTwoDecimalCopyRoom bytes of
// room) when it is no longer than that, for writers that keep texts to use
// again: writing a text twice costs less than reading it back right after
// writing it.
inline int TwoDecimalCharsTwice(double v, char separator, char* out, char* copy) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t hundredths = 0;
        if (number_text_detail::DirectHundredths(v, number_text_detail::kQuadsLimit, hundredths)) {
            return number_text_detail::WriteHundredthsByQuads<true>(v < 0 && hundredths != 0, hundredths, separator,
                                                                    out, copy);
        }
    }
    const int length = TwoDecimalCharsSlowly(v, separator, out);
    if (length <= kTwoDecimalCopyRoom) std::memcpy(copy, out, static_cast<std::size_t>(length));
    return length;
}

}  // namespace palux
