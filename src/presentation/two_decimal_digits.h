#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "presentation/number_text.h"

namespace palux {

// Two-decimal texts of many values at once, for writers of long tables:
// FindTwoDecimalDigits works out the digits of N values together, four at a
// time with the processor's vector instructions where it has them, and
// PutTwoDecimalDigits writes one value's text from them. The bytes are
// those of TwoDecimalChars. A value the digits do not hold (a large value,
// one near a half, NaN, an infinity) is left to TwoDecimalChars.

// A value's flags.
inline constexpr std::uint8_t kHeldFlag = 1;      // the digits hold the value
inline constexpr std::uint8_t kLargeFlag = 2;     // hundredths of 10^8 or more: `top` counts
inline constexpr std::uint8_t kNegativeFlag = 4;  // written with a minus sign

template <std::size_t N>
struct TwoDecimalDigits {
    static_assert(N % 4 == 0, "the values go four at a time");
    std::array<std::uint64_t, N> low;  // the last eight digits of the hundredths, in memory order
    std::array<std::uint32_t, N> top;  // the four digits before them, for the large values
    std::array<std::uint8_t, N> flags;

    bool Held(std::size_t k) const { return (flags[k] & kHeldFlag) != 0; }
};

namespace number_text_detail {

// The digits and flags of one value, as TwoDecimalChars finds them.
inline void FindOneTwoDecimalDigits(double v, std::uint64_t& low, std::uint32_t& top, std::uint8_t& flags) {
    std::uint64_t hundredths = 0;
    if (std::endian::native != std::endian::little || !DirectHundredths(v, kQuadsLimit, hundredths)) {
        flags = 0;
        return;
    }
    const HundredthsDigitTexts t = QuadDigitTexts(hundredths);
    top = t.top;
    low = t.low;
    flags = kHeldFlag | (t.large ? kLargeFlag : 0) | (v < 0 && hundredths != 0 ? kNegativeFlag : 0);
}

// The digits of v[0..3], one at a time.
inline void FindFourTwoDecimalDigitsOneByOne(const double* v, std::uint64_t* low, std::uint32_t* top,
                                             std::uint8_t* flags) {
    for (int k = 0; k < 4; ++k) FindOneTwoDecimalDigits(v[k], low[k], top[k], flags[k]);
}

#if defined(__SSE2__)
// The same, two lanes at a time. Rounding |v| * 100 to the nearest whole
// number by adding and taking away 2^52 gives the hundredths that
// DirectHundredths gives wherever it holds them: there the fraction is well
// away from a half, so the way halves round does not matter.
inline void FindFourTwoDecimalDigits(const double* v, std::uint64_t* low, std::uint32_t* top, std::uint8_t* flags) {
    const __m128d magnitudeBits = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
    const __m128d twoTo52 = _mm_set1_pd(0x1p52);
    const __m128d half = _mm_set1_pd(0.5);
    __m128i whole[2];     // the hundredths below 10^8, as 32-bit numbers
    __m128i upper[2];     // their first four digits (hundredths / 10^4)
    __m128i hundreds[2];  // the hundredths / 10^8
    __m128i flagLanes[2];
    int anyLarge = 0;
    for (int h = 0; h < 2; ++h) {
        const __m128d value = _mm_loadu_pd(v + 2 * h);
        const __m128d x = _mm_mul_pd(_mm_and_pd(value, magnitudeBits), _mm_set1_pd(100.0));
        const __m128d rounded = _mm_sub_pd(_mm_add_pd(x, twoTo52), twoTo52);
        // Held: x below the limit (NaN is not) and its fraction well away from a half.
        const __m128d distance = _mm_sub_pd(half, _mm_and_pd(_mm_sub_pd(x, rounded), magnitudeBits));
        const __m128d held = _mm_and_pd(_mm_cmpgt_pd(distance, _mm_mul_pd(x, _mm_set1_pd(1e-13))),
                                        _mm_cmplt_pd(x, _mm_set1_pd(kQuadsLimit)));
        const __m128d hundredths = _mm_and_pd(rounded, held);  // 0 where not held
        const __m128d large = _mm_cmpge_pd(hundredths, _mm_set1_pd(1e8));
        // Negative: below zero, with hundredths of at least one.
        const __m128d negative = _mm_and_pd(_mm_cmplt_pd(value, _mm_setzero_pd()),
                                            _mm_cmpge_pd(hundredths, _mm_set1_pd(1.0)));
        flagLanes[h] = _mm_castpd_si128(_mm_or_pd(
            _mm_or_pd(_mm_and_pd(held, _mm_castsi128_pd(_mm_set1_epi64x(kHeldFlag))),
                      _mm_and_pd(large, _mm_castsi128_pd(_mm_set1_epi64x(kLargeFlag)))),
            _mm_and_pd(negative, _mm_castsi128_pd(_mm_set1_epi64x(kNegativeFlag)))));
        // The hundredths below 10^8, and those above when there are any.
        __m128d below = hundredths;
        hundreds[h] = _mm_setzero_si128();
        const int largeBits = _mm_movemask_pd(large);
        if (largeBits != 0) {
            const __m128i byHundredMillion =
                _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(hundredths, half), _mm_set1_pd(1e-8)));
            below = _mm_sub_pd(hundredths, _mm_mul_pd(_mm_cvtepi32_pd(byHundredMillion), _mm_set1_pd(1e8)));
            hundreds[h] = byHundredMillion;
        }
        anyLarge |= largeBits;
        whole[h] = _mm_cvttpd_epi32(below);
        upper[h] = _mm_cvttpd_epi32(_mm_mul_pd(_mm_add_pd(below, half), _mm_set1_pd(1e-4)));
    }
    // The four flags, from the low bytes of the 64-bit lanes.
    const __m128i flags32 = _mm_castps_si128(
        _mm_shuffle_ps(_mm_castsi128_ps(flagLanes[0]), _mm_castsi128_ps(flagLanes[1]), _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i flags8 = _mm_packus_epi16(_mm_packs_epi32(flags32, flags32), flags32);
    const int four = _mm_cvtsi128_si32(flags8);
    std::memcpy(flags, &four, sizeof four);
    // Eight numbers below 10^4 in 16-bit lanes: upper and lower halves of
    // the four values' hundredths below 10^8.
    const __m128i upper4 = _mm_unpacklo_epi64(upper[0], upper[1]);
    const __m128i lower4 = _mm_sub_epi32(_mm_unpacklo_epi64(whole[0], whole[1]),
                                         _mm_madd_epi16(upper4, _mm_set1_epi32(10000)));
    const __m128i quads = _mm_or_si128(upper4, _mm_slli_epi32(lower4, 16));
    // Digits of numbers below 10^4: pairs by 100, then digits by 10 (the
    // products are exact in that range), each pair as two ASCII bytes.
    // The multipliers are hidden from the compiler, which would otherwise
    // turn each multiplication into three to five shifts and additions.
    __m128i ten = _mm_set1_epi16(10);
    __m128i hundred = _mm_set1_epi16(100);
    asm("" : "+x"(ten), "+x"(hundred));
    auto digitPairs = [ten](__m128i below100) {
        const __m128i tens = _mm_mulhi_epu16(below100, _mm_set1_epi16(6554));
        const __m128i units = _mm_sub_epi16(below100, _mm_mullo_epi16(tens, ten));
        return _mm_add_epi8(_mm_or_si128(tens, _mm_slli_epi16(units, 8)), _mm_set1_epi8('0'));
    };
    auto byHundred = [hundred](__m128i below10000, __m128i& rest) {
        const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(below10000, _mm_set1_epi16(5243)), 3);
        rest = _mm_sub_epi16(below10000, _mm_mullo_epi16(q, hundred));
        return q;
    };
    __m128i rest;
    const __m128i pairs = byHundred(quads, rest);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), digitPairs(_mm_unpacklo_epi16(pairs, rest)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low + 2), digitPairs(_mm_unpackhi_epi16(pairs, rest)));
    if (anyLarge != 0) {
        // Numbers below 10^4 in the low halves of 32-bit lanes, the high halves 0.
        const __m128i tops = _mm_unpacklo_epi64(hundreds[0], hundreds[1]);
        __m128i topRest;
        const __m128i topPairs = byHundred(tops, topRest);
        const __m128i topDigits = digitPairs(_mm_or_si128(topPairs, _mm_slli_epi32(topRest, 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(top), topDigits);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(top), _mm_setzero_si128());  // never used
    }
}
#else
inline void FindFourTwoDecimalDigits(const double* v, std::uint64_t* low, std::uint32_t* top, std::uint8_t* flags) {
    FindFourTwoDecimalDigitsOneByOne(v, low, top, flags);
}
#endif

}  // namespace number_text_detail

template <std::size_t N>
inline void FindTwoDecimalDigits(const double* values, TwoDecimalDigits<N>& digits) {
    for (std::size_t i = 0; i < N; i += 4) {
        number_text_detail::FindFourTwoDecimalDigits(values + i, &digits.low[i], &digits.top[i], &digits.flags[i]);
    }
}

// Writes value k's text and then `terminator` at `out` (room for 16 bytes);
// the digits hold value k. Returns the end.
template <std::size_t N>
inline char* PutTwoDecimalDigits(const TwoDecimalDigits<N>& digits, std::size_t k, char separator, char terminator,
                                 char* out) {
    const unsigned flags = digits.flags[k];
    return number_text_detail::PutHundredthsText<true>((flags & kNegativeFlag) != 0, (flags & kLargeFlag) != 0,
                                                       digits.top[k], digits.low[k], separator, terminator, out);
}

}  // namespace palux
