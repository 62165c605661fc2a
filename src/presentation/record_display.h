#pragma once

#include <optional>

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "decoding/record_store.h"
#include "presentation/regional_settings.h"

namespace palux {

// How a field's value becomes text in its value box.
enum class DisplayRule { WholeNumber, UnixDate, GpsDate, Flag, TwoDecimals, AdcsMode, LatestActivity };

DisplayRule DisplayRuleOf(int fieldIndex);

// Date-time of Unix seconds / GPS milliseconds (UTC, no leap seconds), or
// nothing outside the signed 32-bit range of whole seconds.
std::optional<QDateTime> UnixToDate(double seconds);
std::optional<QDateTime> GpsMsToDate(double milliseconds);

// The date and time patterns of a locale's date-time text, worked out once
// so that a record's eight date fields don't each derive them again.
struct DateTimeFormats {
    QString date;  // short date, four-digit year
    QString time;  // long time without a time zone
};

// Both the patterns and the choice of the ISO form come from `locale`, the
// locale of the time category.
DateTimeFormats DateTimeFormatsOf(const QLocale& locale);

// The locale's short date (four-digit year), a blank and its long time
// without a time zone; the date alone at midnight. ISO under C/POSIX.
QString DateTimeText(const QDateTime& utc, const QLocale& locale);
QString DateTimeText(const QDateTime& utc, const QLocale& locale, const DateTimeFormats& formats);

// Display text of value v of field i, or nothing for "leave the box as it is";
// the empty text for a field without a value (kNoValue):
// numbers in settings.numbers, dates in settings.dates (whose patterns
// `formats` holds).
std::optional<QString> FieldDisplayText(int i, double v, const RegionalSettings& settings);
std::optional<QString> FieldDisplayText(int i, double v, const RegionalSettings& settings,
                                        const DateTimeFormats& formats);

// What ShowRecord writes to.
class RecordView {
public:
    virtual ~RecordView() = default;
    virtual void SetValueText(int fieldIndex, const QString& text) = 0;
    virtual void SetTimeLabel(const QString& text) = 0;
};

// The time label of a record: the first 19 characters of its Time and " UTC".
QString TimeLabelText(const TelemetryRecord& record);

// Writes the 95 value texts of record n (0..10000), then the time label.
void ShowRecord(int n, const RecordStore& store, RecordView& view, const RegionalSettings& settings);
// The same for a record held outside the store.
void ShowRecord(const TelemetryRecord& record, RecordView& view, const RegionalSettings& settings);

}  // namespace palux
