/*
 * Checks the functions that turn telemetry field values into display text. DisplayRuleOf assigns
 * each field index a rule, and FieldDisplayText applies that rule to a value under a locale.
 * FieldDisplayText returns empty text to clear a box and no text to leave the box as it is. Date
 * fields pass through UnixToDate or GpsMsToDate and then DateTimeText, whose patterns come from
 * DateTimeFormatsOf, and are shown in UTC. ShowRecord feeds one stored record through these into a
 * RecordView, box by box, ending with the label from TimeLabelText.
 */
#include "presentation/record_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace palux {
namespace {

const QLocale kC = QLocale::c();
const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

// ---------------------------------------------------------------- rules

TEST(DisplayRuleOf, EachRuleHasItsFields) {
    // Listed fields are Unix dates, one GPS date, flags and two name fields. Together with the
    // whole-number and two-decimal counts below, the rules cover 95 fields.
    const std::map<DisplayRule, std::vector<int>> expected{
        {DisplayRule::UnixDate, {1, 7, 8, 36, 38, 63, 92}},
        {DisplayRule::GpsDate, {29}},
        {DisplayRule::Flag, {15, 16}},
        {DisplayRule::AdcsMode, {37}},
        {DisplayRule::LatestActivity, {94}},
    };
    std::map<DisplayRule, std::vector<int>> actual;
    // Groups field indices by rule in ascending order, so each expected vector is compared as a
    // sorted list.
    for (int i = 0; i < kFieldCount; ++i) actual[DisplayRuleOf(i)].push_back(i);

    for (const auto& [rule, fields] : expected) EXPECT_EQ(actual[rule], fields);
    EXPECT_EQ(actual[DisplayRule::WholeNumber].size(), 52u);
    EXPECT_EQ(actual[DisplayRule::TwoDecimals].size(), 31u);
    // Borders of the whole-number and two-decimal ranges.
    for (int i : {0, 2, 6, 9, 14, 17, 19, 21, 22, 24, 28, 30, 35, 39, 62}) {
        EXPECT_EQ(DisplayRuleOf(i), DisplayRule::WholeNumber) << i;
    }
    // 20 and 23 stand alone, 64 to 91 is a run between two date fields, and 93 sits between date
    // field 92 and field 94.
    for (int i : {20, 23, 64, 91, 93}) EXPECT_EQ(DisplayRuleOf(i), DisplayRule::TwoDecimals) << i;
}

// ---------------------------------------------------------------- field texts

struct FieldCase {
    int field;
    double value;
    // An empty expected string means the box is written blank, which differs from leaving it
    // unchanged.
    std::optional<std::string> expected;  // nothing: leave the box unchanged
};

// Lets gtest print a failing case by field and value instead of raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << "field " << c.field << " value " << std::to_string(c.value);
}

class FieldDisplayTextUnderC : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldDisplayTextUnderC, Writes) {
    const FieldCase& c = GetParam();
    const std::optional<QString> text = FieldDisplayText(c.field, c.value, kC);
    // A missing text and an empty one are different outcomes, so presence is checked before
    // content.
    ASSERT_EQ(text.has_value(), c.expected.has_value());
    if (text) {
        EXPECT_EQ(text->toStdString(), *c.expected);
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Unix seconds are rounded half to even and must fit a signed 32-bit count. 2147483647 is the last
// value accepted; 2147483648, NaN and 1e300 give empty text. Exact midnight shows the date alone,
// so -0.5, which rounds to 0, gives 1970-01-01. Field 29 holds GPS milliseconds: 1234567 ms rounds
// to 1235 s, or 00:20:35, and 1500 ms rounds to 2 s. Its seconds share the 32-bit range, so
// 2147483648000 ms is out.
INSTANTIATE_TEST_SUITE_P(
    Dates, FieldDisplayTextUnderC,
    ::testing::Values(
        FieldCase{1, 1000000000, "2001-09-09 01:46:40"},
        FieldCase{1, 0, "1970-01-01"},  // midnight: the date alone
        FieldCase{1, 2147483647, "2038-01-19 03:14:07"},
        FieldCase{1, 2147483648.0, ""},
        FieldCase{92, -2147483648.0, "1901-12-13 20:45:52"},
        FieldCase{92, -2147483649.0, ""},
        FieldCase{36, 1000000000.4, "2001-09-09 01:46:40"},
        FieldCase{7, 2.5, "1970-01-01 00:00:02"},   // halves to even
        FieldCase{8, 3.5, "1970-01-01 00:00:04"},
        FieldCase{38, -0.5, "1970-01-01"},
        FieldCase{63, 2147483647.5, ""},            // rounds up out of range
        FieldCase{63, 2147483646.5, "2038-01-19 03:14:06"},
        FieldCase{1, 1e300, ""},
        FieldCase{1, kNaN, ""},
        FieldCase{29, 1234567, "1980-01-06 00:20:35"},
        FieldCase{29, 1500, "1980-01-06 00:00:02"},
        FieldCase{29, 500, "1980-01-06"},
        FieldCase{29, 0, "1980-01-06"},
        FieldCase{29, 2147483647000.0, "2048-01-24 03:14:07"},
        FieldCase{29, 2147483648000.0, ""},
        FieldCase{29, -2147483648000.0, "1911-12-18 20:45:52"},
        FieldCase{29, 126324651851775.0, ""}));

INSTANTIATE_TEST_SUITE_P(
    Numbers, FieldDisplayTextUnderC,
    ::testing::Values(
        FieldCase{15, kNaN, ""},
        FieldCase{20, kNaN, ""},
        FieldCase{0, kNaN, ""},
        FieldCase{15, 1, "True"},
        FieldCase{16, 2, "True"},
        FieldCase{15, 0, "False"},
        FieldCase{16, -0.0, "False"},
        FieldCase{16, 0.001, "True"},
        FieldCase{20, 0.625, "0.63"},
        FieldCase{93, 5, "5.00"},
        FieldCase{64, -0.625, "-0.63"},
        FieldCase{91, 1234.5, "1234.50"},
        FieldCase{0, 12.9, "12"},
        FieldCase{0, 7.9, "7"},
        FieldCase{39, -0.5, "-1"},
        FieldCase{30, -0.3, "-1"},
        FieldCase{62, -0.0, "0"},
        FieldCase{2, 8000000, "8000000"},
        FieldCase{30, -8000000, "-8000000"},
        FieldCase{0, 50175, "50175"}));

// Field 37 names 1 to 4, leaves the box alone for any other number and clears it on NaN. Field 94
// names only the eleven listed codes between 65 and 88, so 66 and non-integers leave the box
// alone.
INSTANTIATE_TEST_SUITE_P(
    Names, FieldDisplayTextUnderC,
    ::testing::Values(
        FieldCase{37, 1, "DETUMB"},
        FieldCase{37, 2, "MAGNETIC"},
        FieldCase{37, 3, "GPS"},
        FieldCase{37, 4, "MHX"},
        FieldCase{37, 0, std::nullopt},
        FieldCase{37, 5, std::nullopt},
        FieldCase{37, 3.0000001, std::nullopt},  // exact equality only
        FieldCase{37, kNaN, ""},  // no value (a beacon cut short): an empty box
        FieldCase{94, kNaN, ""},
        FieldCase{94, 68, "AlignmentGroundComm"},
        FieldCase{94, 71, "AlignmentGPS"},
        FieldCase{94, 67, "CrossLinkActivity"},
        FieldCase{94, 88, "DataCaptUpdate"},
        FieldCase{94, 69, "EpisemActivity"},
        FieldCase{94, 77, "MagneticAlignment"},
        FieldCase{94, 85, "SensorUpdate"},
        FieldCase{94, 80, "PointingDemo"},
        FieldCase{94, 65, "SchedulePlanningActivity"},
        FieldCase{94, 83, "Stabilize"},
        FieldCase{94, 87, "WatchdogInit"},
        FieldCase{94, 66, std::nullopt},  // 'B'
        FieldCase{94, 32, std::nullopt},
        FieldCase{94, 83.5, std::nullopt}));

// ---------------------------------------------------------------- regional forms

struct LocaleCase {
    const QLocale* locale;
    double seconds;
    const char* expected;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.locale->name().toStdString() << " " << std::to_string(c.seconds);
}

class DateTimeTextByLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DateTimeTextByLocale, Writes) {
    const LocaleCase& c = GetParam();
    // The direct date path and FieldDisplayText for Unix field 1 must give the same text.
    EXPECT_EQ(DateTimeText(*UnixToDate(c.seconds), *c.locale).toStdString(), c.expected);
    EXPECT_EQ(FieldDisplayText(1, c.seconds, *c.locale)->toStdString(), c.expected);
}

const QLocale kPosix("POSIX");
const QLocale kChina(QLocale::Chinese, QLocale::China);      // zone first in the time
const QLocale kKorea(QLocale::Korean, QLocale::SouthKorea);  // two-digit year first
const QLocale kBulgaria(QLocale::Bulgarian, QLocale::Bulgaria);  // quoted text around the zone

// No locale shows a zone. US times keep a 12-hour clock without leading zeros, and midnight again
// gives the date alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTimeTextByLocale,
    ::testing::Values(
        LocaleCase{&kGerman, 1000000000, "09.09.2001 01:46:40"},
        LocaleCase{&kGerman, 0, "01.01.1970"},
        LocaleCase{&kUs, 1000000000, "9/9/2001 1:46:40 AM"},
        LocaleCase{&kUs, 0, "1/1/1970"},
        LocaleCase{&kUs, 1000000000 + 12 * 3600, "9/9/2001 1:46:40 PM"},
        LocaleCase{&kC, 1000000000, "2001-09-09 01:46:40"},
        LocaleCase{&kC, 0, "1970-01-01"},
        LocaleCase{&kPosix, 1000000000, "2001-09-09 01:46:40"},
        LocaleCase{&kChina, 1000000000, "2001/9/9 01:46:40"},
        LocaleCase{&kKorea, 1000000000, "2001. 9. 9. 오전 1시 46분 40초"},
        LocaleCase{&kBulgaria, 1000000000, "9.09.2001 г. 1:46:40 ч."}));

// Qt marks an unquoted pattern letter; quoted text ('...', '' a quote) is literal.
std::vector<std::pair<QChar, int>> UnquotedRuns(const QString& pattern) {
    // Collects runs of one unquoted letter: "yyyy" is one run of 4, and "HH:mm" is two runs of 2.
    std::vector<std::pair<QChar, int>> runs;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('\'')) {
            // A doubled quote toggles twice, leaving the state as it was, as a literal quote
            // should.
            quoted = !quoted;
            continue;
        }
        if (quoted || !pattern[i].isLetter()) continue;
        // A run grows only while the previous character is the same letter, so "y.y" counts as two
        // runs of 1.
        if (!runs.empty() && runs.back().first == pattern[i] && pattern[i - 1] == pattern[i]) {
            ++runs.back().second;
        } else {
            runs.emplace_back(pattern[i], 1);
        }
    }
    return runs;
}

// Every locale: a four-digit year, no time zone, nothing dangling where the
// zone was, and the rest of the time pattern kept.
TEST(DateTimeFormatsOf, EveryLocaleGetsAFullYearAndNoZone) {
    // Every locale Qt knows; the size bound keeps an empty list from passing the loop trivially.
    const auto locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 100);
    for (const QLocale& locale : locales) {
        SCOPED_TRACE(locale.name().toStdString());
        const DateTimeFormats formats = DateTimeFormatsOf(locale);
        for (const auto& [letter, count] : UnquotedRuns(formats.date)) {
            // Every run of y must be exactly four long, so two-digit years must have been widened.
            if (letter == QLatin1Char('y')) {
                EXPECT_EQ(count, 4) << formats.date.toStdString();
            }
        }
        const auto timeRuns = UnquotedRuns(formats.time);
        for (const auto& [letter, count] : timeRuns) EXPECT_NE(letter, QLatin1Char('t')) << formats.time.toStdString();
        // Exactly one letter run fewer than the locale's long time pattern: the zone is dropped
        // and nothing else.
        EXPECT_EQ(timeRuns.size() + 1, UnquotedRuns(locale.timeFormat(QLocale::LongFormat)).size())
            << formats.time.toStdString();
        // ASSERT stops the whole test at the first locale with an empty time pattern.
        ASSERT_FALSE(formats.time.isEmpty());
        // Catches leftovers of the removed zone: spaces at either end or empty brackets.
        EXPECT_FALSE(formats.time.front().isSpace()) << formats.time.toStdString();
        EXPECT_FALSE(formats.time.back().isSpace()) << formats.time.toStdString();
        EXPECT_FALSE(formats.time.contains(QStringLiteral("()"))) << formats.time.toStdString();
    }
}

// The texts are of UTC values whatever the machine's time zone.
TEST(DateTimeText, IgnoresTheLocalTimeZone) {
    // Saves TZ for restoring; saved keeps an unset variable apart from an empty one.
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    // A zone whose offset from UTC is not a whole number of hours, so any local conversion would
    // change the minutes.
    setenv("TZ", "Pacific/Chatham", 1);
    tzset();
    const QString text = DateTimeText(*UnixToDate(1000000000), kC);
    const QString gps = *FieldDisplayText(29, 1234567, kGerman);
    // TZ is restored before the checks, so a failing expectation cannot leave it changed for later
    // tests.
    if (saved) setenv("TZ", previous.c_str(), 1); else unsetenv("TZ");
    tzset();
    EXPECT_EQ(text.toStdString(), "2001-09-09 01:46:40");
    EXPECT_EQ(gps.toStdString(), "06.01.1980 00:20:35");
}

TEST(UnixToDate, GivesUtcDateTimes) {
    const auto date = UnixToDate(1000000000);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->timeSpec(), Qt::UTC);
    EXPECT_EQ(date->toSecsSinceEpoch(), 1000000000);
    const auto gps = GpsMsToDate(0);
    ASSERT_TRUE(gps);
    // 315964800 s is 1980-01-06 00:00 UTC, the date field 29 shows for 0.
    EXPECT_EQ(gps->toSecsSinceEpoch(), 315964800);
}

// ---------------------------------------------------------------- ShowRecord

class RecordingView : public RecordView {
public:
    struct Call {
        int field;  // -1 for the time label
        std::string text;
    };
    void SetValueText(int fieldIndex, const QString& text) override { calls.push_back({fieldIndex, text.toStdString()}); }
    void SetTimeLabel(const QString& text) override { calls.push_back({-1, text.toStdString()}); }
    std::string TextOf(int field) const {
        for (const Call& call : calls) {
            if (call.field == field) return call.text;
        }
        return "<none>";
    }
    std::vector<Call> calls;
};

TEST(ShowRecord, WritesTheBoxesInOrderThenTheTimeLabel) {
    RecordStore store;
    TelemetryRecord& record = store.Records[2];
    record.Time = "2016-10-05 17:49:30.125";
    record.Value[0] = 12.9;
    record.Value[1] = 1000000000;
    record.Value[15] = 1;
    record.Value[20] = 0.625;
    record.Value[29] = 1234567;
    record.Value[37] = 3;
    record.Value[94] = 83;
    store.RecordCount = 2;

    RecordingView view;
    ShowRecord(2, store, view, kGerman);

    // 95 field boxes plus the time label.
    ASSERT_EQ(view.calls.size(), 96u);
    for (int i = 0; i < kFieldCount; ++i) EXPECT_EQ(view.calls[static_cast<std::size_t>(i)].field, i);
    EXPECT_EQ(view.calls.back().field, -1);
    // The label comes from the record's Time text cut to 19 characters, not from the locale.
    EXPECT_EQ(view.calls.back().text, "2016-10-05 17:49:30 UTC");
    EXPECT_EQ(view.TextOf(0), "12");
    EXPECT_EQ(view.TextOf(1), "09.09.2001 01:46:40");
    // Field 7 was never set, so its 0 is midnight and shows the date alone.
    EXPECT_EQ(view.TextOf(7), "01.01.1970");
    EXPECT_EQ(view.TextOf(15), "True");
    // Numbers follow the locale as well: a decimal comma.
    EXPECT_EQ(view.TextOf(20), "0,63");
    EXPECT_EQ(view.TextOf(29), "06.01.1980 00:20:35");
    EXPECT_EQ(view.TextOf(37), "GPS");
    EXPECT_EQ(view.TextOf(94), "Stabilize");
}

// A slot never written: zeros everywhere, the names left as they are.
TEST(ShowRecord, EmptySlotLeavesTheNameBoxesAlone) {
    RecordStore store;
    RecordingView view;
    ShowRecord(0, store, view, kC);

    // Fields 37 and 94 hold 0, which neither maps to a name, so both are skipped.
    ASSERT_EQ(view.calls.size(), 94u);  // 93 boxes and the label
    EXPECT_EQ(view.TextOf(37), "<none>");
    EXPECT_EQ(view.TextOf(94), "<none>");
    EXPECT_EQ(view.TextOf(0), "0");
    EXPECT_EQ(view.TextOf(1), "1970-01-01");
    EXPECT_EQ(view.TextOf(29), "1980-01-06");
    EXPECT_EQ(view.TextOf(16), "False");
    EXPECT_EQ(view.TextOf(93), "0.00");
    EXPECT_EQ(view.calls.back().field, -1);
    // Empty Time text leaves only the suffix with its leading space.
    EXPECT_EQ(view.calls.back().text, " UTC");
    // Stops before the last call, the label with field -1, and checks that boxes come in strictly
    // rising field order.
    for (std::size_t c = 1; c + 1 < view.calls.size(); ++c) {
        EXPECT_LT(view.calls[c - 1].field, view.calls[c].field);
    }
}

struct LabelCase {
    // These bytes are decoded as Windows-1252; expected texts are the UTF-8 that toStdString
    // gives.
    const char* time;  // Windows-1252 bytes
    const char* expected;
};

class TimeLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TimeLabel, IsTheFirst19CharactersAndUtc) {
    TelemetryRecord record;
    record.Time = GetParam().time;
    EXPECT_EQ(TimeLabelText(record).toStdString(), GetParam().expected);
}

// The last case starts with two non-ASCII bytes that count as one character each. The 19 kept
// characters therefore end at the minutes, and ":30" is cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeLabel,
    ::testing::Values(LabelCase{"2016-10-05 17:49:30.125", "2016-10-05 17:49:30 UTC"},
                      LabelCase{"2016-10-05 17:49:30", "2016-10-05 17:49:30 UTC"},
                      LabelCase{"2016-10-05", "2016-10-05 UTC"},
                      LabelCase{"", " UTC"},
                      LabelCase{"\xB5\xE4 2016-10-05 17:49:30", "\xC2\xB5\xC3\xA4 2016-10-05 17:49 UTC"}));

}  // namespace
}  // namespace palux
