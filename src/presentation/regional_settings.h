#pragma once

#include <functional>

#include <QByteArray>
#include <QLocale>

namespace palux {

// The user's regional settings by category: numbers (decimal separator)
// from the numeric category, dates and times (their patterns, and whether
// the ISO form of the C locale applies) from the time category.
struct RegionalSettings {
    RegionalSettings() = default;
    // One locale for both categories. Not explicit: a plain QLocale is what
    // most callers and tests have.
    RegionalSettings(const QLocale& both) : numbers(both), dates(both) {}  // NOLINT(google-explicit-constructor)
    RegionalSettings(const QLocale& numberLocale, const QLocale& dateLocale) : numbers(numberLocale), dates(dateLocale) {}

    QLocale numbers;
    QLocale dates;
};

// The settings that the environment variables give, as the C library takes
// them: LC_ALL before LC_NUMERIC (numbers) or LC_TIME (dates) before LANG;
// C where none is set. `variable` returns a variable's value, empty when unset.
RegionalSettings RegionalSettingsFrom(const std::function<QByteArray(const char*)>& variable);

// The same from this process's environment.
RegionalSettings SystemRegionalSettings();

}  // namespace palux
