#pragma once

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
// values below 1e25).
int TwoDecimalChars(double v, char separator, char* out);

}  // namespace palux
