/*
 * Tests the chart data built from a RecordStore and the helpers that describe it. BuildSeries
 * takes records 1 to RecordCount and lays the chosen fields on a record-number axis or a time
 * axis; on the time axis it sorts the records by time, drops those without a time and marks gaps
 * between passes. StatisticsOf and StatisticsText summarise one series, optionally within a key
 * range. ToggleChartField limits which fields may share a chart, and the caption and tab-text
 * helpers format the results for a locale. Most cases use TwoPasses, eight records in two passes
 * with one record that has no time.
 */
#include "presentation/chart_series.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "decoding/reception_time.h"

namespace palux {
namespace {

// These are indices into TelemetryRecord::Value. The comments give the unit and display form that
// the expected texts rely on, such as "V" with two decimals in StatisticsText and whole numbers
// for cnt.
constexpr int kVolt = 93;       // V, two decimals
constexpr int kNegPacket = 17;  // cnt, whole number
constexpr int kMessage = 0;     // no unit
// The C locale writes a decimal point and the German locale writes a comma; the texts compared
// below depend on this.
const QLocale kC = QLocale::c();
const QLocale kGerman(QLocale::German, QLocale::Germany);

void SetRecord(RecordStore& store, int r, const std::string& time, double volt) {
    // Slots are indexed by record number; these tests fill slots from 1 upward.
    TelemetryRecord& record = store.Records[static_cast<std::size_t>(r)];
    record.Time = time;
    // An empty time text must give no reception time; that is how record 5 of TwoPasses drops off
    // the time axis.
    record.ReceivedMs = ParseReceptionTime(time);
    record.Value[kVolt] = volt;
    // The second field holds ten times the record number, so each value identifies its record
    // (record 8 gives 80).
    record.Value[kNegPacket] = 10 * r;
    // RecordCount rises to the highest record set and never falls, so records may be set in any
    // order.
    store.RecordCount = std::max(store.RecordCount, r);
}

// Two passes six hours apart: records 1-4 two minutes apart from 10:00,
// record 5 without a time, records 6-8 two minutes apart from 16:00.
std::unique_ptr<RecordStore> TwoPasses() {
    auto store = std::make_unique<RecordStore>();
    // These volts sum to 61.25. Record 5's 9.0 is the maximum and appears only on the record axis,
    // because record 5 has no time.
    const double volts[] = {7.5, 7.25, 7.75, 7.25, 9.0, 7.0, 8.0, 7.5};
    for (int r = 1; r <= 8; ++r) {
        char time[32] = "";
        // Records 1-4 fall at 10:00, 10:02, 10:04 and 10:06, each with 0.125 s added; records 6-8
        // fall at 16:00, 16:02 and 16:04 on whole seconds; record 5 keeps the empty text.
        if (r <= 4) std::snprintf(time, sizeof time, "2016-10-05 10:%02d:00.125", 2 * (r - 1));
        if (r >= 6) std::snprintf(time, sizeof time, "2016-10-05 16:%02d:00", 2 * (r - 6));
        SetRecord(*store, r, time, volts[r - 1]);
    }
    return store;
}

constexpr double kTen = 1475661600.0;  // 2016-10-05 10:00:00 UTC in seconds

TEST(BuildSeries, RecordAxisHasEveryRecordAtItsNumber) {
    const auto store = TwoPasses();
    // On the record axis the keys are the record numbers themselves, and values[i] follows the
    // order of the requested fields.
    const SeriesData data = BuildSeries(*store, {kVolt, kNegPacket}, AxisKind::Record);
    EXPECT_EQ(data.records, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(data.keys, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(data.values[0][4], 9.0);
    EXPECT_EQ(data.values[1][7], 80.0);
    // The record axis keeps record 5 even without a time, and it breaks no lines.
    EXPECT_TRUE(data.gapsBefore.empty());
    EXPECT_EQ(data.leftOut, 0);
}

TEST(BuildSeries, TimeAxisPlacesRecordsAtTheirTimeAndMarksThePassGap) {
    const auto store = TwoPasses();
    const SeriesData data = BuildSeries(*store, {kVolt}, AxisKind::Time);
    EXPECT_EQ(data.records, (std::vector<int>{1, 2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(data.leftOut, 1);
    ASSERT_EQ(data.keys.size(), 7u);
    EXPECT_DOUBLE_EQ(data.keys[0], kTen + 0.125);
    // Record 4 lies at 10:06:00.125, which is 360.125 s after kTen; keys are seconds and keep the
    // millisecond fraction.
    EXPECT_DOUBLE_EQ(data.keys[3], kTen + 360.125);
    EXPECT_DOUBLE_EQ(data.keys[4], kTen + 6 * 3600);
    // gapsBefore holds positions in the series, not record numbers: position 4 is record 6, the
    // first point after the six-hour pause.
    EXPECT_EQ(data.gapsBefore, std::vector<std::size_t>{4});
    EXPECT_EQ(data.values[0], (std::vector<double>{7.5, 7.25, 7.75, 7.25, 7.0, 8.0, 7.5}));
}

struct GapCase {
    const char* second;
    bool gap;
};

TEST(BuildSeries, LinesBreakOnlyBeyondTwentyMinutes) {
    // The limit is twenty minutes, inclusive: exactly 20:00.000 keeps the line, and one
    // millisecond more breaks it, as does a whole day.
    for (const GapCase& c : {GapCase{"2016-10-05 10:20:00.000", false}, GapCase{"2016-10-05 10:20:00.001", true},
                             GapCase{"2016-10-05 10:19:59", false}, GapCase{"2016-10-06 10:00:00", true}}) {
        RecordStore store;
        SetRecord(store, 1, "2016-10-05 10:00:00", 1);
        SetRecord(store, 2, c.second, 2);
        const SeriesData data = BuildSeries(store, {kVolt}, AxisKind::Time);
        EXPECT_EQ(data.gapsBefore.size(), c.gap ? 1u : 0u) << c.second;
    }
}

TEST(BuildSeries, TimeAxisOrdersByTimeAndKeepsRecordOrderForEqualTimes) {
    // Files read in name order need not be in time order.
    RecordStore store;
    SetRecord(store, 1, "2016-10-05 12:00:00", 1);
    SetRecord(store, 2, "2016-10-05 11:00:00", 2);
    SetRecord(store, 3, "2016-10-05 12:00:00", 3);
    SetRecord(store, 4, "2016-10-05 11:00:00", 4);
    const SeriesData data = BuildSeries(store, {kVolt}, AxisKind::Time);
    // The sort is stable. The 11:00 records 2 and 4 come first in record order, then the 12:00
    // records 1 and 3. The hour between 11:00 and 12:00 exceeds twenty minutes, so a gap falls
    // before position 2.
    EXPECT_EQ(data.records, (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(data.values[0], (std::vector<double>{2, 4, 1, 3}));
    EXPECT_EQ(data.gapsBefore, std::vector<std::size_t>{2});
}

TEST(BuildSeries, TakesOnlyRecordsUpToTheCount) {
    auto store = TwoPasses();
    store->RecordCount = 3;  // slots beyond keep an earlier read
    EXPECT_EQ(BuildSeries(*store, {kVolt}, AxisKind::Time).records, (std::vector<int>{1, 2, 3}));
    store->RecordCount = 0;
    // With RecordCount at 0 every slot is ignored, including slots that still hold data.
    const SeriesData none = BuildSeries(*store, {kVolt}, AxisKind::Time);
    EXPECT_TRUE(none.keys.empty());
    EXPECT_EQ(none.leftOut, 0);
}

TEST(StatisticsOf, AllPointsAndAKeyRange) {
    const auto store = TwoPasses();
    const SeriesData data = BuildSeries(*store, {kVolt}, AxisKind::Record);
    // All eight points on the record axis: the minimum 7.0 belongs to record 6 and the maximum 9.0
    // to record 5.
    const FieldStatistics all = StatisticsOf(data, 0);
    EXPECT_EQ(all.count, 8);
    EXPECT_EQ(all.minimum, 7.0);
    EXPECT_EQ(all.minimumRecord, 6);
    EXPECT_EQ(all.maximum, 9.0);
    EXPECT_EQ(all.maximumRecord, 5);
    EXPECT_DOUBLE_EQ(all.mean, 61.25 / 8);

    // Records 2..4: 7.25 twice; the first of equal values is named.
    const FieldStatistics zoomed = StatisticsOf(data, 0, 1.5, 4.5);
    EXPECT_EQ(zoomed.count, 3);
    EXPECT_EQ(zoomed.minimumRecord, 2);
    EXPECT_EQ(zoomed.maximumRecord, 3);
    EXPECT_DOUBLE_EQ(zoomed.mean, 22.25 / 3);

    // No key lies in 20 to 30, and only one series was built, so index 1 has no data.
    EXPECT_EQ(StatisticsOf(data, 0, 20, 30).count, 0);
    EXPECT_EQ(StatisticsOf(data, 1).count, 0);  // no such series
}

TEST(StatisticsText, UsesTheValueBoxForms) {
    const auto store = TwoPasses();
    const SeriesData data = BuildSeries(*store, {kVolt, kNegPacket}, AxisKind::Time);
    // The time axis drops record 5, leaving 52.25 over 7 points, which is 7.464 and is written as
    // 7.46. The minimum 7.00 and the maximum 8.00 belong to records 6 and 7.
    EXPECT_EQ(StatisticsText("All", StatisticsOf(data, 0), kVolt, kC),
              "All 7 records: min 7.00 (#6), max 8.00 (#7), mean 7.46");
    EXPECT_EQ(StatisticsText("All", StatisticsOf(data, 0), kVolt, kGerman),
              "All 7 records: min 7,00 (#6), max 8,00 (#7), mean 7,46");
    // The range kTen to kTen + 1 catches only record 1 at kTen + 0.125; its cnt value of 10 is
    // written as a whole number.
    EXPECT_EQ(StatisticsText("Zoomed", StatisticsOf(data, 1, kTen, kTen + 1), kNegPacket, kC),
              "Zoomed 1 record: min 10 (#1), max 10 (#1), mean 10");
    // Empty statistics give only the label and the count.
    EXPECT_EQ(StatisticsText("Zoomed", FieldStatistics{}, kVolt, kC), "Zoomed 0 records");
}

struct ToggleCase {
    const char* name;
    std::vector<int> before;
    int field;
    std::vector<int> after;
    const char* refusal;  // nullptr: accepted
};

TEST(ToggleChartField, AddsRemovesAndRefuses) {
    // The rules tested: at most two units share a chart, and "no unit" counts as a unit. At most
    // eight fields may be shown. Toggling a shown field removes it, except the first field, which
    // stays without a refusal. Field 20 shares V, and the refusal text shows that field 64 is in
    // mA.
    const ToggleCase cases[] = {
        {"FirstField", {}, kVolt, {kVolt}, nullptr},
        {"SameUnit", {20}, kVolt, {20, kVolt}, nullptr},
        {"SecondUnit", {kVolt}, kNegPacket, {kVolt, kNegPacket}, nullptr},
        {"NoUnitIsAUnit", {kVolt}, kMessage, {kVolt, kMessage}, nullptr},
        {"ShownFieldIsTakenOff", {kVolt, kNegPacket, 20}, kNegPacket, {kVolt, 20}, nullptr},
        {"FirstFieldStays", {kVolt, kNegPacket}, kVolt, {kVolt, kNegPacket}, nullptr},
        {"ThirdUnit", {kVolt, kNegPacket}, 64, {kVolt, kNegPacket},
         "Not added to the chart: mA would be a third unit beside V and cnt"},
        {"ThirdUnitNamesNoUnit", {kVolt, kNegPacket}, kMessage, {kVolt, kNegPacket},
         "Not added to the chart: no unit would be a third unit beside V and cnt"},
        {"NinthField", {74, 75, 76, 77, 78, 79, 64, 65}, 66, {74, 75, 76, 77, 78, 79, 64, 65},
         "Not added to the chart: it shows 8 fields at most"},
    };
    for (const ToggleCase& c : cases) {
        const FieldChoice choice = ToggleChartField(c.before, c.field);
        EXPECT_EQ(choice.fields, c.after) << c.name;
        EXPECT_EQ(choice.refusal.has_value(), c.refusal != nullptr) << c.name;
        // The refusal text is compared only when the refusal is both expected and present, so an
        // absent refusal is not dereferenced.
        if (c.refusal != nullptr && choice.refusal) {
            EXPECT_EQ(*choice.refusal, c.refusal) << c.name;
        }
    }
}

TEST(ChartUnits, InOrderOfFirstAppearance) {
    // Field 20 shares V with kVolt, so V is listed once; a field with no unit adds an empty
    // string.
    EXPECT_EQ(ChartUnits({kNegPacket, kVolt, 20, kMessage}), (std::vector<QString>{"cnt", "V", ""}));
}

TEST(SeriesCaption, CountsRecordsLeftOut) {
    // The caption gets no suffix for zero records, and the suffix uses the singular for one
    // record.
    EXPECT_EQ(SeriesCaption("Battery Volt (V)", 0), "Battery Volt (V)");
    EXPECT_EQ(SeriesCaption("Battery Volt (V)", 1), "Battery Volt (V), 1 record without time left out");
    EXPECT_EQ(SeriesCaption("Battery Volt (V)", 3), "Battery Volt (V), 3 records without time left out");
}

TEST(SeriesTabText, TimeRecordAndValuesPerPoint) {
    auto store = TwoPasses();
    // Slot 2 is record 2. Its text holds a tab and the Windows-1252 byte 0xB5, and without a
    // reception time it must drop off the time axis.
    store->Records[2].Time = "2016-10-05 10:02:00\t\xB5";  // a damaged time: no ReceivedMs
    store->Records[2].ReceivedMs.reset();
    store->RecordCount = 3;
    const SeriesData time = BuildSeries(*store, {kVolt, kNegPacket}, AxisKind::Time);
    // Values are written as plain numbers in the locale, so 7.5 becomes "7,5" with no second
    // decimal; each field's column is headed by its caption.
    EXPECT_EQ(SeriesTabText(time, *store, kGerman),
              "Time\tRecord\tBattery Volt (V)\tNeg Packet (cnt)\n"
              "2016-10-05 10:00:00.125\t1\t7,5\t10\n"
              "2016-10-05 10:04:00.125\t3\t7,75\t30\n");
    const SeriesData records = BuildSeries(*store, {kVolt}, AxisKind::Record);
    // On the record axis record 2 stays, and its time text is written with the tab turned into a
    // space and 0xB5 turned into UTF-8 µ.
    EXPECT_EQ(SeriesTabText(records, *store, kC),
              "Time\tRecord\tBattery Volt (V)\n"
              "2016-10-05 10:00:00.125\t1\t7.5\n"
              "2016-10-05 10:02:00 \xC2\xB5\t2\t7.25\n"
              "2016-10-05 10:04:00.125\t3\t7.75\n");
}

}  // namespace
}  // namespace palux
