#pragma once

#include <QLocale>
#include <QString>

namespace palux {

// Shortest decimal text with at most 15 significant digits, no grouping,
// the locale's decimal separator (left out for whole numbers), "-" for
// negative values.
QString PlainNumberText(double v, const QLocale& locale);

// The pattern "0.00": rounded to two decimals on the value's 15-digit
// decimal form, halves away from zero, at least one integer digit, no
// grouping, the locale's decimal separator. A value that rounds to zero is
// written without a minus sign.
QString TwoDecimalText(double v, const QLocale& locale);

// The same into a byte buffer (ASCII digits, `separator` as the decimal
// mark), for writers that must be fast. Returns the number of bytes written;
// `out` must hold at least 32 bytes.
int TwoDecimalChars(double v, char separator, char* out);

}  // namespace palux
