#include "presentation/number_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "decoding/digit_pairs.h"

namespace palux {
namespace {

constexpr int kSignificantDigits = 15;

// |v| rounded to 15 significant digits: d0.d1...d14 times 10^exponent.
struct DecimalForm {
    char digits[kSignificantDigits];
    int exponent;
};

// Exact (correctly rounded) 15-digit form of a finite, positive magnitude.
DecimalForm FifteenDigitForm(double magnitude) {
    // "d.dddddddddddddde+XXX"
    char buf[32];
    const auto written = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                                       kSignificantDigits - 1);
    DecimalForm form{};
    form.digits[0] = buf[0];
    std::memcpy(form.digits + 1, buf + 2, kSignificantDigits - 1);
    const char* exponentText = buf + kSignificantDigits + 2;  // after the 'e'
    if (*exponentText == '+') ++exponentText;
    std::from_chars(exponentText, written.ptr, form.exponent);
    return form;
}

// Text of a value that has no decimal form, or empty for finite values.
std::string_view NonFiniteText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    return {};
}

int CopyText(std::string_view text, char* out) {
    std::memcpy(out, text.data(), text.size());
    return static_cast<int>(text.size());
}

constexpr std::array<std::uint64_t, 20> MakePowersOfTen() {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
    return p;
}
constexpr std::array<std::uint64_t, 20> kPowersOfTen = MakePowersOfTen();

// Decimal digits of n (at least one): estimated from its bit length
// (log10(2) ~ 1233/4096), then corrected by one comparison.
int DigitCount(std::uint64_t n) {
    const int estimate = (std::bit_width(n | 1) * 1233) >> 12;  // digits - 1 or digits
    return estimate + 1 - ((n | 1) < kPowersOfTen[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

// Writes [-]hundredths/100 <separator> hundredths%100, two digits at a time
// from the end.
int WriteHundredthsByPairs(bool negative, std::uint64_t hundredths, char separator, char* out) {
    const std::uint64_t whole = hundredths / 100;
    const int digits = DigitCount(whole);
    if (negative) *out++ = '-';
    char* at = out + digits;
    at[0] = separator;
    CopyDigitPair(hundredths % 100, at + 1);
    PutDigitsBefore(at, whole);
    return (negative ? 1 : 0) + digits + 3;
}

int WriteHundredths(bool negative, std::uint64_t hundredths, char separator, char* out) {
    if constexpr (std::endian::native == std::endian::little) {
        if (hundredths < 10000 * number_text_detail::kHundredMillion) {
            return number_text_detail::WriteHundredthsByQuads(negative, hundredths, separator, out);
        }
    }
    return WriteHundredthsByPairs(negative, hundredths, separator, out);
}

// The general path: rounds the 15-digit decimal form at the hundredths,
// looking only at the digit after them (5 or more rounds away from zero).
int ExactTwoDecimalChars(double v, char separator, char* out) {
    if (const auto text = NonFiniteText(v); !text.empty()) return CopyText(text, out);
    if (v == 0) return WriteHundredths(false, 0, separator, out);

    const DecimalForm form = FifteenDigitForm(std::fabs(v));
    // Digit k of the form weighs 10^(exponent - k); the hundredths digit is
    // the one with k = exponent + 2. `kept` holds the hundredths count.
    const int keptCount = form.exponent + 3;
    std::string kept;
    if (keptCount > 0) {
        kept.reserve(static_cast<std::size_t>(keptCount) + 1);
        for (int k = 0; k < keptCount; ++k) kept.push_back(k < kSignificantDigits ? form.digits[k] : '0');
    }
    const int roundIndex = keptCount;  // the third decimal
    const bool roundUp = roundIndex >= 0 && roundIndex < kSignificantDigits && form.digits[roundIndex] >= '5';
    if (roundUp) {
        int k = static_cast<int>(kept.size()) - 1;
        while (k >= 0 && kept[static_cast<std::size_t>(k)] == '9') kept[static_cast<std::size_t>(k--)] = '0';
        if (k >= 0) {
            ++kept[static_cast<std::size_t>(k)];
        } else {
            kept.insert(kept.begin(), '1');
        }
    }
    if (kept.size() < 3) kept.insert(0, 3 - kept.size(), '0');

    const bool isZero = kept.find_first_not_of('0') == std::string::npos;
    int length = 0;
    if (v < 0 && !isZero) out[length++] = '-';
    const std::size_t integerDigits = kept.size() - 2;
    std::memcpy(out + length, kept.data(), integerDigits);
    length += static_cast<int>(integerDigits);
    out[length++] = separator;
    out[length++] = kept[integerDigits];
    out[length++] = kept[integerDigits + 1];
    return length;
}

QString WithLocaleSeparator(const char* text, int length, const QLocale& locale) {
    QString result = QString::fromLatin1(text, length);
    const QString point = locale.decimalPoint();
    if (point != QLatin1String(".")) result.replace(QLatin1Char('.'), point);
    return result;
}

}  // namespace

QString PlainNumberText(double v, const QLocale& locale) {
    if (const auto text = NonFiniteText(v); !text.empty()) {
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
    if (v == 0) return QStringLiteral("0");  // negative zero too

    const DecimalForm form = FifteenDigitForm(std::fabs(v));
    int digitCount = kSignificantDigits;
    while (digitCount > 1 && form.digits[digitCount - 1] == '0') --digitCount;

    std::string integerPart;
    std::string fraction;
    if (form.exponent >= 0) {
        const int integerCount = form.exponent + 1;
        for (int k = 0; k < integerCount; ++k) integerPart.push_back(k < digitCount ? form.digits[k] : '0');
        for (int k = integerCount; k < digitCount; ++k) fraction.push_back(form.digits[k]);
    } else {
        integerPart.push_back('0');
        fraction.assign(static_cast<std::size_t>(-form.exponent - 1), '0');
        fraction.append(form.digits, static_cast<std::size_t>(digitCount));
    }

    QString result;
    if (v < 0) result += QLatin1Char('-');
    result += QString::fromLatin1(integerPart.data(), static_cast<qsizetype>(integerPart.size()));
    if (!fraction.empty()) {
        result += locale.decimalPoint();
        result += QString::fromLatin1(fraction.data(), static_cast<qsizetype>(fraction.size()));
    }
    return result;
}

QString TwoDecimalText(double v, const QLocale& locale) {
    char buf[kTwoDecimalCharsCapacity];
    const int length = ExactTwoDecimalChars(v, '.', buf);
    return WithLocaleSeparator(buf, length, locale);
}

int TwoDecimalCharsSlowly(double v, char separator, char* out) {
    std::uint64_t hundredths = 0;
    if (number_text_detail::DirectHundredths(v, 1e12, hundredths)) {
        return WriteHundredths(v < 0 && hundredths != 0, hundredths, separator, out);
    }
    const double magnitude = std::fabs(v);
    if (magnitude * 100.0 >= 1e12 && magnitude < 1e15 && magnitude == std::floor(magnitude)) {
        // A whole number of at most 15 digits (such as a GPS time) is its
        // own 15-digit form: no rounding to do.
        return WriteHundredths(v < 0, static_cast<std::uint64_t>(magnitude) * 100, separator, out);
    }
    return ExactTwoDecimalChars(v, separator, out);
}

}  // namespace palux
