/*
 * Turns a telemetry record's field values into the texts of its value boxes and its time label.
 * Each field index gets a display rule from a range table that is expanded at compile time, and a
 * static check requires every index to be covered exactly once. FieldDisplayText picks the rule
 * and formats numbers in the numeric locale and dates in the time locale. ShowRecord derives the
 * date and time patterns once, passes them to every field, writes each field that yields text, and
 * then writes the time label.
 */
#include "presentation/record_display.h"

#include <array>
#include <cmath>
#include <cstdint>

#include <QTime>

#include "decoding/cp1252.h"
#include "presentation/number_text.h"

namespace palux {

namespace {

// Field indices first..last (inclusive) share one display rule.
struct RuleRange {
    DisplayRule rule;
    int first;
    int last;
};

// Order does not matter for lookup, because ExpandRules writes each index directly. A gap or an
// overlap between ranges fails the static_assert below.
constexpr RuleRange kRuleRanges[] = {
    {DisplayRule::WholeNumber, 0, 0},
    {DisplayRule::UnixDate, 1, 1},
    {DisplayRule::WholeNumber, 2, 6},
    {DisplayRule::UnixDate, 7, 8},
    {DisplayRule::WholeNumber, 9, 14},
    {DisplayRule::Flag, 15, 16},
    {DisplayRule::WholeNumber, 17, 19},
    {DisplayRule::TwoDecimals, 20, 20},
    {DisplayRule::WholeNumber, 21, 22},
    {DisplayRule::TwoDecimals, 23, 23},
    {DisplayRule::WholeNumber, 24, 28},
    {DisplayRule::GpsDate, 29, 29},
    {DisplayRule::WholeNumber, 30, 35},
    {DisplayRule::UnixDate, 36, 36},
    {DisplayRule::AdcsMode, 37, 37},
    {DisplayRule::UnixDate, 38, 38},
    {DisplayRule::WholeNumber, 39, 62},
    {DisplayRule::UnixDate, 63, 63},
    {DisplayRule::TwoDecimals, 64, 91},
    {DisplayRule::UnixDate, 92, 92},
    {DisplayRule::TwoDecimals, 93, 93},
    {DisplayRule::LatestActivity, 94, 94},
};

// The rule of every field index, expanded from the ranges, and how many
// ranges name each index (checked below to be exactly one).
struct RuleTable {
    std::array<DisplayRule, kFieldCount> rule{};
    std::array<int, kFieldCount> coverCount{};
};

// Runs at compile time. For example, {WholeNumber, 2, 6} writes five entries and counts each once.
// An index named by two ranges keeps the later rule but reaches a count of 2.
constexpr RuleTable ExpandRules() {
    RuleTable table{};
    for (const RuleRange& range : kRuleRanges) {
        for (int i = range.first; i <= range.last; ++i) {
            table.rule[static_cast<std::size_t>(i)] = range.rule;
            ++table.coverCount[static_cast<std::size_t>(i)];
        }
    }
    return table;
}

constexpr RuleTable kRules = ExpandRules();

// An uncovered index keeps count 0 and the value-initialized rule, which is the first enumerator
// (WholeNumber), so only this check exposes it.
constexpr bool EachFieldHasOneRule() {
    for (int count : kRules.coverCount) {
        if (count != 1) return false;
    }
    return true;
}
static_assert(EachFieldHasOneRule(), "every field index needs exactly one display rule");

// A code and the name shown for it.
struct CodeName {
    double code;
    const char* name;
};

// ADCS mode names of field 37, in the order they are compared.
constexpr std::array<CodeName, 4> kAdcsModeNames{{
    {1, "DETUMB"},
    {2, "MAGNETIC"},
    {3, "GPS"},
    {4, "MHX"},
}};

// Latest activity names of field 94 by character code, in comparing order.
constexpr std::array<CodeName, 11> kLatestActivityNames{{
    {'D', "AlignmentGroundComm"},
    {'G', "AlignmentGPS"},
    {'C', "CrossLinkActivity"},
    {'X', "DataCaptUpdate"},
    {'E', "EpisemActivity"},
    {'M', "MagneticAlignment"},
    {'U', "SensorUpdate"},
    {'P', "PointingDemo"},
    {'A', "SchedulePlanningActivity"},
    {'S', "Stabilize"},
    {'W', "WatchdogInit"},
}};

// Compares v exactly with each code. A fractional value such as 1.5, or an unlisted code, yields
// nothing, and the caller then leaves the box unchanged. Character codes are compared by their
// numeric value.
template <std::size_t N>
std::optional<QString> NameOf(const std::array<CodeName, N>& names, double v) {
    for (const CodeName& entry : names) {
        if (v == entry.code) return QString::fromLatin1(entry.name);
    }
    return std::nullopt;
}

// Whole seconds of s, halves to even, or nothing outside signed 32 bits.
std::optional<std::int64_t> WholeSeconds(double s) {
    // Under the default rounding mode, 2.5 becomes 2 and 3.5 becomes 4.
    const double rounded = std::nearbyint(s);
    // The negated test also rejects infinities, since no comparison with them holds in range.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return std::nullopt;  // also NaN
    return static_cast<std::int64_t>(rounded);
}

QDateTime EpochPlus(const QDate& epoch, std::int64_t seconds) {
    // Starts at midnight UTC of the epoch and adds plain seconds, so leap seconds are not counted.
    return QDateTime(epoch, QTime(0, 0), Qt::UTC).addSecs(seconds);
}

// Index of the first run of `letter` at or after `from` outside quoted text
// ('...', with '' for a quote), its length in `runLength`; -1 when none.
qsizetype FindUnquotedRun(const QString& pattern, QChar letter, qsizetype from, qsizetype& runLength) {
    bool quoted = false;
    for (qsizetype i = from; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            // A doubled quote ('') toggles twice, so quoting resumes as before.
            quoted = !quoted;
            continue;
        }
        if (quoted || c != letter) continue;
        qsizetype end = i;
        while (end < pattern.size() && pattern[end] == letter) ++end;
        // Callers resume the search at the returned index plus runLength, so they skip the whole
        // run.
        runLength = end - i;
        return i;
    }
    return -1;
}

// "yy" becomes "yyyy"; a four-digit year stays as it is.
QString WidenYear(QString pattern) {
    qsizetype length = 0;
    for (qsizetype at = FindUnquotedRun(pattern, QLatin1Char('y'), 0, length); at >= 0;
         at = FindUnquotedRun(pattern, QLatin1Char('y'), at + length, length)) {
        if (length == 2) {
            // Inserting at the start of the run turns "dd/MM/yy" into "dd/MM/yyyy". Runs of length
            // 1, 3 or 4 are left alone.
            pattern.insert(at, QStringLiteral("yy"));
            // Setting the length to 4 makes the next search start after the widened run instead of
            // inside it.
            length = 4;
        }
    }
    return pattern;
}

bool IsOpening(QChar c) { return c == QLatin1Char('(') || c == QLatin1Char('['); }
bool IsClosing(QChar c) { return c == QLatin1Char(')') || c == QLatin1Char(']'); }

// Removes the time zone ("t", possibly bracketed) and the blanks that set
// it apart from the rest of the pattern.
QString WithoutTimeZone(QString pattern) {
    qsizetype length = 0;
    const qsizetype at = FindUnquotedRun(pattern, QLatin1Char('t'), 0, length);
    if (at < 0) return pattern;
    qsizetype start = at;
    qsizetype end = at + length;
    // The bracket pair is removed only when both neighbours are brackets. Any pairing of ( or [
    // with ) or ] counts.
    if (start > 0 && end < pattern.size() && IsOpening(pattern[start - 1]) && IsClosing(pattern[end])) {
        --start;
        ++end;
    }
    qsizetype spaceBefore = start;
    while (spaceBefore > 0 && pattern[spaceBefore - 1].isSpace()) --spaceBefore;
    qsizetype spaceAfter = end;
    while (spaceAfter < pattern.size() && pattern[spaceAfter].isSpace()) ++spaceAfter;
    // Only the first unquoted run of t is removed. Example: "HH:mm:ss t" has no blanks after the
    // zone, so spaceAfter equals the size and the text is truncated to "HH:mm:ss".
    if (spaceBefore == 0) {
        pattern.remove(0, spaceAfter);  // zone first: drop it with the blanks after it
    } else if (spaceAfter == pattern.size()) {
        pattern.truncate(spaceBefore);  // zone last: drop it with the blanks before it
    } else {
        pattern.remove(start, spaceAfter - start);  // in between: one run of blanks stays
    }
    return pattern;
}

bool IsCLocale(const QLocale& locale) { return locale.language() == QLocale::C; }

QString WholeNumberText(double v, const QLocale& locale) {
    // Truncates toward minus infinity, so -2.7 shows as -3 and 2.7 as 2.
    return PlainNumberText(std::floor(v) + 0.0, locale);  // + 0.0 turns -0 into 0
}

QString DateText(const std::optional<QDateTime>& date, const QLocale& locale, const DateTimeFormats& formats) {
    // A date outside the range shows as an empty box rather than leaving the box unchanged.
    return date ? DateTimeText(*date, locale, formats) : QString();
}

}  // namespace

DisplayRule DisplayRuleOf(int fieldIndex) {
    // at() throws std::out_of_range for an index outside 0..kFieldCount-1.
    return kRules.rule.at(static_cast<std::size_t>(fieldIndex));
}

std::optional<QDateTime> UnixToDate(double seconds) {
    const auto whole = WholeSeconds(seconds);
    if (!whole) return std::nullopt;
    return EpochPlus(QDate(1970, 1, 1), *whole);
}

std::optional<QDateTime> GpsMsToDate(double milliseconds) {
    // Milliseconds are divided before rounding, so 1500 ms becomes 2 s and 2500 ms also becomes 2
    // s.
    const auto whole = WholeSeconds(milliseconds / 1000.0);
    if (!whole) return std::nullopt;
    return EpochPlus(QDate(1980, 1, 6), *whole);
}

DateTimeFormats DateTimeFormatsOf(const QLocale& locale) {
    // The C locale gets fixed ISO patterns instead of its own locale formats.
    if (IsCLocale(locale)) return {QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm:ss")};
    return {WidenYear(locale.dateFormat(QLocale::ShortFormat)),
            WithoutTimeZone(locale.timeFormat(QLocale::LongFormat))};
}

QString DateTimeText(const QDateTime& utc, const QLocale& locale) {
    return DateTimeText(utc, locale, DateTimeFormatsOf(locale));
}

QString DateTimeText(const QDateTime& utc, const QLocale& locale, const DateTimeFormats& formats) {
    // Converting to UTC means a non-UTC input is still shown on the UTC clock.
    const QDateTime value = utc.toUTC();
    const QString date = locale.toString(value.date(), formats.date);
    const QTime time = value.time();
    // Only a time of exactly 00:00:00.000 drops the time part.
    if (time == QTime(0, 0)) return date;
    return date + QLatin1Char(' ') + locale.toString(time, formats.time);
}

std::optional<QString> FieldDisplayText(int i, double v, const RegionalSettings& settings) {
    const DisplayRule rule = DisplayRuleOf(i);
    if (rule == DisplayRule::UnixDate || rule == DisplayRule::GpsDate) {
        // Only the date rules pay for deriving patterns. The other rules get empty formats, which
        // they never read.
        return FieldDisplayText(i, v, settings, DateTimeFormatsOf(settings.dates));
    }
    return FieldDisplayText(i, v, settings, DateTimeFormats{});
}

std::optional<QString> FieldDisplayText(int i, double v, const RegionalSettings& settings,
                                        const DateTimeFormats& formats) {
    // The empty text clears the box, which differs from nothing, which leaves the box as it is.
    if (!HasValue(v)) return QString();  // beyond the end of its frame: an empty box
    switch (DisplayRuleOf(i)) {
    case DisplayRule::WholeNumber:
        return WholeNumberText(v, settings.numbers);
    case DisplayRule::UnixDate:
        return DateText(UnixToDate(v), settings.dates, formats);
    case DisplayRule::GpsDate:
        return DateText(GpsMsToDate(v), settings.dates, formats);
    case DisplayRule::Flag:
        // Any non-zero value, such as -1 or 0.5, shows as True.
        return v != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case DisplayRule::TwoDecimals:
        return TwoDecimalText(v, settings.numbers);
    case DisplayRule::AdcsMode:
        return NameOf(kAdcsModeNames, v);
    case DisplayRule::LatestActivity:
        return NameOf(kLatestActivityNames, v);
    }
    // Reached only when the enum holds a value outside its listed cases.
    return std::nullopt;
}

QString TimeLabelText(const TelemetryRecord& record) {
    // Time holds CP1252 bytes, which are converted through UTF-8. left(19) returns the whole
    // string when it is shorter.
    const QString time = QString::fromStdString(Utf8FromCp1252(record.Time));
    return time.left(19) + QStringLiteral(" UTC");
}

void ShowRecord(int n, const RecordStore& store, RecordView& view, const RegionalSettings& settings) {
    ShowRecord(store.Record(n), view, settings);
}

void ShowRecord(const TelemetryRecord& record, RecordView& view, const RegionalSettings& settings) {
    // Derived once here, so the date fields of the record don't each derive it again.
    const DateTimeFormats formats = DateTimeFormatsOf(settings.dates);
    for (int i = 0; i < kFieldCount; ++i) {
        // Fields that yield nothing are skipped, so their boxes keep their previous text.
        if (auto text = FieldDisplayText(i, record.Value[static_cast<std::size_t>(i)], settings, formats)) {
            view.SetValueText(i, *text);
        }
    }
    view.SetTimeLabel(TimeLabelText(record));
}

}  // namespace palux
