/*
 * Checks that RegionalSettingsFrom takes the date and time locale from the time category and the
 * number locale from the numeric category of the POSIX locale variables. SettingsOf feeds it a
 * lookup over a fixed map instead of the process environment, so no real variables are read or
 * changed.
 */
#include "presentation/regional_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <QDateTime>

#include "presentation/record_display.h"

namespace palux {
namespace {

struct CategoryCase {
    std::map<std::string, std::string> environment;
    const char* dateTime;  // 2016-10-05 17:49:30 UTC as date-time text
    const char* twoDecimals;  // 4.03
};

RegionalSettings SettingsOf(const std::map<std::string, std::string>& environment) {
    return RegionalSettingsFrom([&environment](const char* name) {
        const auto it = environment.find(name);
        // Names absent from the map give an empty QByteArray.
        return it == environment.end() ? QByteArray() : QByteArray::fromStdString(it->second);
    });
}

void PrintTo(const CategoryCase& c, std::ostream* os) {
    for (const auto& [name, value] : c.environment) *os << name << "=" << value << " ";
}

class RegionalSettingsTest : public ::testing::TestWithParam<CategoryCase> {};

// Dates and times, and whether they take the ISO form, follow the time
// category alone; numbers the numeric category alone.
TEST_P(RegionalSettingsTest, EachCategoryFromItsOwnVariables) {
    const RegionalSettings settings = SettingsOf(GetParam().environment);
    const QDateTime utc(QDate(2016, 10, 5), QTime(17, 49, 30), Qt::UTC);
    EXPECT_EQ(DateTimeText(utc, settings.dates).toStdString(), GetParam().dateTime);
    // 1475689770 is the same instant as utc, passed through Unix date field 1.
    EXPECT_EQ(FieldDisplayText(1, 1475689770, settings)->toStdString(), GetParam().dateTime);
    EXPECT_EQ(FieldDisplayText(20, 4.03, settings)->toStdString(), GetParam().twoDecimals);
}

// No variables, C and POSIX all give the ISO form and a decimal point. LC_TIME and LC_NUMERIC each
// override LANG for their own category only. LC_ALL overrides both of them and LANG.
INSTANTIATE_TEST_SUITE_P(
    Environments, RegionalSettingsTest,
    ::testing::Values(
        CategoryCase{{}, "2016-10-05 17:49:30", "4.03"},
        CategoryCase{{{"LANG", "de_DE.UTF-8"}}, "05.10.2016 17:49:30", "4,03"},
        CategoryCase{{{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "C.UTF-8"}}, "2016-10-05 17:49:30", "4,03"},
        CategoryCase{{{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "POSIX"}}, "2016-10-05 17:49:30", "4,03"},
        CategoryCase{{{"LANG", "C.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}}, "05.10.2016 17:49:30", "4.03"},
        CategoryCase{{{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, "10/5/2016 5:49:30 PM", "4,03"},
        CategoryCase{{{"LC_NUMERIC", "de_DE.UTF-8"}, {"LC_TIME", "en_US.UTF-8"}}, "10/5/2016 5:49:30 PM", "4,03"},
        CategoryCase{{{"LC_ALL", "de_DE.UTF-8"}, {"LC_TIME", "C"}, {"LC_NUMERIC", "C"}}, "05.10.2016 17:49:30",
                     "4,03"},
        CategoryCase{{{"LC_ALL", "C.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "2016-10-05 17:49:30", "4.03"}));

}  // namespace
}  // namespace palux
