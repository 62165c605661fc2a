/*
 * Tests the number texts. PlainNumberText writes up to 15 significant digits, drops trailing zeros
 * and never uses an exponent. TwoDecimalText rounds the 15-digit form to two decimals, taking
 * halves away from zero. Both use the locale's decimal separator and no digit grouping.
 * TwoDecimalChars writes the same text into a buffer, and the batch functions FindTwoDecimalDigits
 * and PutTwoDecimalDigits do the same for 96 values at a time. The two bulk tests run ManyValues
 * through these routines and require them to agree with TwoDecimalText character for character.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "presentation/number_text.h"
#include "presentation/two_decimal_digits.h"

namespace palux {
namespace {

// Each locale pins one form: C and US write a point, German and French a comma. None of them may
// group digits, so 1234567 stays unbroken.
const QLocale kC = QLocale::c();
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kFrench(QLocale::French, QLocale::France);
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

struct TextCase {
    double value;
    const QLocale* locale;
    const char* expected;
};

// gtest uses this to name a failing parameter by its value and locale.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << std::to_string(c.value) << " in " << c.locale->name().toStdString();
}

class PlainNumberTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlainNumberTextTest, Writes) {
    const TextCase& c = GetParam();
    EXPECT_EQ(PlainNumberText(c.value, *c.locale).toStdString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlainNumberTextTest,
    ::testing::Values(
        TextCase{0.0, &kC, "0"}, TextCase{-0.0, &kC, "0"}, TextCase{7.0, &kC, "7"},
        TextCase{-1.0, &kC, "-1"}, TextCase{-2.5, &kC, "-2.5"}, TextCase{3.14159, &kC, "3.14159"},
        TextCase{0.1 + 0.2, &kC, "0.3"}, TextCase{1.0 / 3.0, &kC, "0.333333333333333"},
        TextCase{2.0 / 3.0, &kC, "0.666666666666667"},
        TextCase{126324651851775.0, &kC, "126324651851775"},
        TextCase{2517630975.0, &kC, "2517630975"},
        TextCase{1e20, &kC, "100000000000000000000"},
        TextCase{123456789012345678.0, &kC, "123456789012346000"},
        TextCase{0.000001, &kC, "0.000001"}, TextCase{-1.5e-7, &kC, "-0.00000015"},
        TextCase{1234567.25, &kUs, "1234567.25"},
        TextCase{3.14159, &kGerman, "3,14159"}, TextCase{-0.5, &kGerman, "-0,5"},
        TextCase{1234567.0, &kGerman, "1234567"}, TextCase{1234567.5, &kFrench, "1234567,5"},
        TextCase{std::numeric_limits<double>::quiet_NaN(), &kC, "NaN"},
        TextCase{std::numeric_limits<double>::infinity(), &kC, "Infinity"},
        TextCase{-std::numeric_limits<double>::infinity(), &kGerman, "-Infinity"}));

// DBL_MAX has 309 integer digits. Only the first 15 are significant, "179769313486232" with its
// last digit rounded up, and every digit after them must be 0.
TEST(PlainNumberText, LargestDoubleHasAllItsDigits) {
    const std::string text = PlainNumberText(std::numeric_limits<double>::max(), kC).toStdString();
    EXPECT_EQ(text.size(), 309u);
    EXPECT_EQ(text.substr(0, 16), "1797693134862320");
    EXPECT_EQ(text.find_first_not_of('0', 15), std::string::npos);
}

class TwoDecimalTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TwoDecimalTextTest, Writes) {
    const TextCase& c = GetParam();
    EXPECT_EQ(TwoDecimalText(c.value, *c.locale).toStdString(), c.expected);
}

// For example, 1.005 has the 15-digit form 1.00500000000000, which rounds up to 1.01, while
// 1.0049999 gives 1.00. Small negatives that round to zero lose their minus sign, and
// 999999999999.995 carries into a new digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwoDecimalTextTest,
    ::testing::Values(
        TextCase{0.625, &kC, "0.63"}, TextCase{-0.625, &kC, "-0.63"}, TextCase{2.0, &kC, "2.00"},
        TextCase{1234.5, &kC, "1234.50"}, TextCase{3.14159, &kC, "3.14"}, TextCase{-0.5, &kC, "-0.50"},
        TextCase{0.0, &kC, "0.00"}, TextCase{-0.0, &kC, "0.00"},
        // Rounding on the 15-digit form: these doubles lie just below the half.
        TextCase{1.005, &kC, "1.01"}, TextCase{2.675, &kC, "2.68"}, TextCase{0.015, &kC, "0.02"},
        TextCase{9.995, &kC, "10.00"}, TextCase{-1.005, &kC, "-1.01"},
        // Halves go away from zero, not to the even neighbour.
        TextCase{1.125, &kC, "1.13"}, TextCase{-1.125, &kC, "-1.13"}, TextCase{0.375, &kC, "0.38"},
        TextCase{1.0049999, &kC, "1.00"}, TextCase{0.995, &kC, "1.00"},
        TextCase{0.004, &kC, "0.00"}, TextCase{-0.004, &kC, "0.00"}, TextCase{-0.005, &kC, "-0.01"},
        TextCase{1e-300, &kC, "0.00"}, TextCase{-1e-300, &kC, "0.00"},
        TextCase{5.0 / 102.4, &kC, "0.05"}, TextCase{1023.0 / 102.4, &kC, "9.99"},
        TextCase{126324651851775.0, &kC, "126324651851775.00"},
        TextCase{999999999999.995, &kC, "1000000000000.00"},
        TextCase{1e20, &kC, "100000000000000000000.00"},
        TextCase{-123456789012345678.0, &kC, "-123456789012346000.00"},
        TextCase{3.14159, &kGerman, "3,14"}, TextCase{-0.5, &kGerman, "-0,50"},
        TextCase{1234.5, &kGerman, "1234,50"}, TextCase{1234567.891, &kFrench, "1234567,89"},
        TextCase{1234567.891, &kUs, "1234567.89"},
        TextCase{std::numeric_limits<double>::quiet_NaN(), &kGerman, "NaN"},
        TextCase{-std::numeric_limits<double>::infinity(), &kC, "-Infinity"}));

TEST(TwoDecimalText, LargestDoubleFitsTheBuffer) {
    // The capacity must hold the longest text: one sign, 309 digits and ".00" make 313 characters.
    char buf[kTwoDecimalCharsCapacity];
    const int length = TwoDecimalChars(-std::numeric_limits<double>::max(), '.', buf);
    EXPECT_EQ(length, 1 + 309 + 3);
    EXPECT_EQ(std::string(buf, 4), "-179");
    EXPECT_EQ(std::string(buf + length - 3, 3), ".00");
}

// Values that stress the fast path of TwoDecimalChars: random magnitudes,
// exact halves, neighbours of x.xx5 and the edges of the fast range.
std::vector<double> ManyValues() {
    std::vector<double> values;
    // A fixed seed makes every run test the same values.
    std::mt19937_64 random(20161005);
    std::uniform_real_distribution<double> small(-1000.0, 1000.0);
    std::uniform_real_distribution<double> large(-1e12, 1e12);
    for (int k = 0; k < 50000; ++k) {
        values.push_back(small(random));
        values.push_back(large(random));
        double bits = 0;
        const std::uint64_t pattern = random();
        // Random bit patterns become doubles of every exponent, including subnormals; NaN and the
        // infinities are dropped.
        std::memcpy(&bits, &pattern, sizeof bits);
        if (std::isfinite(bits)) values.push_back(bits);
    }
    for (int k = -20000; k <= 20000; ++k) {
        // k/200 steps by 0.005 from -100 to 100, and the inner loop adds 12 neighbours on each
        // side of every step.
        const double half = k / 200.0;  // x.xx5 and x.xx0
        double up = half;
        double down = half;
        for (int ulps = 0; ulps < 12; ++ulps) {
            values.insert(values.end(), {up, down});
            up = std::nextafter(up, 1e300);
            down = std::nextafter(down, -1e300);
        }
        // Eighths are exact binary halves such as 1.125; k/102.4 gives values like those of the
        // 5/102.4 case.
        values.push_back(k / 8.0);
        values.push_back(k / 1000.0);
        values.push_back(k / 102.4);
    }
    // Every number of digits the fast path writes, 1 to 12, alike.
    std::uniform_real_distribution<double> exponent(-3.0, 10.5);
    for (int k = 0; k < 50000; ++k) {
        // Values are spread evenly in logarithm from 1e-3 to about 3e10, each with its negative
        // and a copy rounded to hundredths.
        const double v = std::pow(10.0, exponent(random));
        values.insert(values.end(), {v, -v, std::round(v * 100) / 100});
    }
    // Whole numbers of 13 to 16 digits (GPS times) take a path of their own.
    std::uniform_real_distribution<double> wholeRange(1e12, 2e15);
    for (int k = 0; k < 20000; ++k) {
        const double whole = std::floor(wholeRange(random));
        // Below 2^51 (about 2.25e15), steps of 0.25 are still exact, so whole + 0.5 and whole +
        // 0.25 keep their fractions.
        values.insert(values.end(), {whole, -whole, whole + 0.5, whole + 0.25});
    }
    // Around each edge, 32 neighbours are taken upward and 32 toward zero, each with its negative.
    for (double edge : {0.005, 0.5, 1e10, 5e10, 1e11, 1e12, 1e13, 1e14, 1e15}) {
        for (double center : {edge, edge + 0.005, edge - 0.005}) {
            double up = center;
            double down = center;
            for (int k = 0; k < 32; ++k) {
                values.insert(values.end(), {up, -up, down, -down});
                up = std::nextafter(up, 1e300);
                down = std::nextafter(down, 0.0);
            }
        }
    }
    return values;
}

TEST(TwoDecimalChars, SameAsTwoDecimalTextOnManyValues) {
    char buf[kTwoDecimalCharsCapacity];
    int mismatches = 0;
    for (double v : ManyValues()) {
        // The buffer is shared, so each text is copied into a string before the next call
        // overwrites it.
        const std::string dot(buf, static_cast<std::size_t>(TwoDecimalChars(v, '.', buf)));
        const std::string comma(buf, static_cast<std::size_t>(TwoDecimalChars(v, ',', buf)));
        if (dot != TwoDecimalText(v, kC).toStdString() || comma != TwoDecimalText(v, kGerman).toStdString()) {
            // Only the first ten failures are reported, and the hex form shows the exact double.
            if (++mismatches <= 10) ADD_FAILURE() << "value " << std::hexfloat << v << ": " << dot;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Many values at once: the digits found four at a time (with the vector
// instructions where the processor has them) and those found one at a time
// agree on every value, and the text put from them, with its terminator,
// is TwoDecimalChars's. Values neither holds (NaN, infinities, the large
// and those near a half) are left to TwoDecimalChars.
TEST(TwoDecimalDigits, SameAsTwoDecimalCharsOnManyValues) {
    std::vector<double> values = ManyValues();
    const double inf = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < 64; ++k) {
        // Each insert shifts the later values, so the specials land at varied offsets within the
        // first blocks.
        values.insert(values.begin() + static_cast<std::ptrdiff_t>(k * 37), {std::nan(""), inf, -inf, -0.0});
    }
    // The batch routines take exactly 96 values, so the tail that would not fill a block is
    // dropped.
    values.resize(values.size() / 96 * 96);
    char expected[kTwoDecimalCharsCapacity];
    char put[32];
    std::size_t held = 0;
    int mismatches = 0;
    for (std::size_t i = 0; i < values.size(); i += 96) {
        TwoDecimalDigits<96> digits;
        FindTwoDecimalDigits(values.data() + i, digits);
        std::array<std::uint64_t, 96> low{};
        std::array<std::uint32_t, 96> top{};
        std::array<std::uint8_t, 96> flags{};
        // The one-at-a-time routine fills four slots of each array per call, so 24 calls cover a
        // block.
        for (std::size_t f = 0; f < 96; f += 4) {
            number_text_detail::FindFourTwoDecimalDigitsOneByOne(values.data() + i + f, &low[f], &top[f], &flags[f]);
        }
        for (std::size_t k = 0; k < 96; ++k) {
            const double v = values[i + k];
            // The flags must agree for every value; the texts are compared only for values flagged
            // as held.
            bool same = digits.flags[k] == flags[k];
            if (same && (flags[k] & kHeldFlag) != 0) {
                ++held;
                const std::string text =
                    std::string(expected, static_cast<std::size_t>(TwoDecimalChars(v, ',', expected))) + ";";
                const std::string many(put, PutTwoDecimalDigits(digits, k, ',', ';', put));
                // The negative and large flags and the two digit parts found one at a time must
                // rebuild the same text.
                const std::string byOne(put, number_text_detail::PutHundredthsText<true>(
                                                 (flags[k] & kNegativeFlag) != 0, (flags[k] & kLargeFlag) != 0,
                                                 top[k], low[k], ',', ';', put));
                same = many == text && byOne == text;
            }
            if (!same && ++mismatches <= 10) ADD_FAILURE() << "value " << std::hexfloat << v;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // More than half of all values must be held by the batch routines rather than left to
    // TwoDecimalChars.
    EXPECT_GT(held, values.size() / 2);  // most values take the fast path
}

}  // namespace
}  // namespace palux
