#include "export/file_forms.h"

#include <QDateTime>

#include "decoding/cp1252.h"
#include "presentation/record_display.h"

namespace palux {
namespace {

// Date-time texts of every month, before and after noon, so that month
// names, day-period words and the locale's digits all show up.
bool DateTextsFitCp1252(const QLocale& dates) {
    const DateTimeFormats formats = DateTimeFormatsOf(dates);
    for (int month = 1; month <= 12; ++month) {
        for (const QTime time : {QTime(1, 2, 3), QTime(13, 14, 15), QTime(0, 0)}) {
            const QDateTime utc(QDate(2016, month, 25), time, Qt::UTC);
            if (!FitsCp1252(DateTimeText(utc, dates, formats))) return false;
        }
    }
    return true;
}

}  // namespace

bool FitsCp1252(const QString& text) {
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (ch.isSurrogate() || (Cp1252OfCodePoint(unit) == '?' && unit != u'?')) return false;
    }
    return true;
}

RegionalSettings FileRegionalSettings(const RegionalSettings& settings) {
    if (FitsCp1252(settings.numbers.decimalPoint()) && DateTextsFitCp1252(settings.dates)) return settings;
    return RegionalSettings(QLocale::c());
}

}  // namespace palux
