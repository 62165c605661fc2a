/*
 * Tests PlotField, which writes one field of every stored record to a chart through the ChartOps
 * interface, along with CategorySpacing and ChartCaption. RecordingChart logs each call as one
 * line of text, so the tests compare the exact order of calls: the set-up calls for kind, pen, row
 * count and spacing, then for each row the current row, its data text and its label. Its optional
 * row cap models a chart that keeps fewer rows than it is asked for.
 */
#include "presentation/field_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace palux {
namespace {

const QLocale kC = QLocale::c();
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Writes down every chart operation as one line of text.
class RecordingChart : public ChartOps {
public:
    // The cap limits only what RowCount reports back; the log still shows the count that was
    // requested.
    explicit RecordingChart(int maxRows = 32767) : maxRows_(maxRows) {}

    // The kind is logged as its integer. In these tests a field description starting with true
    // gives 1 (bars) and one starting with false gives 3 (lines).
    void SetChartKind(ChartKind kind) override { Log("kind " + std::to_string(static_cast<int>(kind))); }
    // The width is logged after truncation to an int.
    void SetPenWidth(float width) override { Log("pen " + std::to_string(static_cast<int>(width))); }
    void SetRowCount(int rows) override {
        // The stored count is capped while the log keeps the request, which lets
        // RowsComeFromTheChart show that PlotField reads the count back through RowCount.
        rows_ = std::min(rows, maxRows_);
        Log("rows " + std::to_string(rows));
    }
    int RowCount() const override { return rows_; }
    void SetAutoSpacing(bool automatic) override { Log(automatic ? "auto on" : "auto off"); }
    void SetTickAndLabelSpacing(int k) override { Log("spacing " + std::to_string(k)); }
    void SetCurrentRow(int row) override { Log("row " + std::to_string(row)); }
    void SetDataText(const QString& value) override { Log("data " + value.toStdString()); }
    void SetRowLabel(const QString& label) override { Log("label " + label.toStdString()); }

    // The operations before the first row.
    std::vector<std::string> Head() const {
        // Everything before the first "row " call counts as the set-up of the chart.
        const auto firstRow = std::find_if(ops.begin(), ops.end(), [](const std::string& op) { return op.rfind("row ", 0) == 0; });
        return {ops.begin(), firstRow};
    }
    std::vector<std::string> OpsStartingWith(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& op : ops) {
            // Only the part after the prefix is kept, so the results compare against bare values
            // such as "1" or "7.25".
            if (op.rfind(prefix, 0) == 0) found.push_back(op.substr(prefix.size()));
        }
        return found;
    }

    std::vector<std::string> ops;

private:
    void Log(std::string op) { ops.push_back(std::move(op)); }
    int rows_ = 0;
    int maxRows_;
};

// Records 1 to count all get the same time, and every field of each record is set to value.
RecordStore StoreOf(int count, double value = 0.0, const std::string& time = "2016-10-05 17:49:30") {
    RecordStore store;
    for (int i = 1; i <= count; ++i) {
        store.Records[static_cast<std::size_t>(i)].Time = time;
        store.Records[static_cast<std::size_t>(i)].Value.fill(value);
    }
    store.RecordCount = count;
    return store;
}

using Ops = std::vector<std::string>;

TEST(PlotField, BarsInTheirOrder) {
    RecordStore store = StoreOf(2);
    store.Records[1].Value[93] = 7.25;
    store.Records[2].Value[93] = -3;
    // The fraction .5 must not reach the label, which shows 18:00:01.
    store.Records[2].Time = "2016-10-05 18:00:01.5";
    RecordingChart chart;

    const QString caption = PlotField(93, store, {true, "Battery Volt", "V"}, chart, kC);

    EXPECT_EQ(caption.toStdString(), "Battery Volt (V)");
    EXPECT_EQ(chart.ops, (Ops{"kind 1", "pen 1", "rows 2", "auto on", "row 1", "data 7.25", "label 17:49:30",
                              "row 2", "data -3", "label 18:00:01"}));
}

TEST(PlotField, LineWithPenWidth100) {
    const RecordStore store = StoreOf(1, 5);
    RecordingChart chart;

    // A false first member gives a line chart with pen width 100, and an empty unit leaves the
    // caption as the name alone.
    const QString caption = PlotField(0, store, {false, "Message Number", ""}, chart, kC);

    EXPECT_EQ(caption.toStdString(), "Message Number");
    EXPECT_EQ(chart.Head(), (Ops{"kind 3", "pen 100", "rows 1", "auto on"}));
}

struct SpacingCase {
    int rows;
    Ops head;
};

class PlotFieldSpacing : public ::testing::TestWithParam<SpacingCase> {};

// Up to 40 rows, automatic spacing stays on. Above 40 it is turned off, and the spacing is set to
// CategorySpacing of the row count, after the row count has been set.
TEST_P(PlotFieldSpacing, SetsSpacingAfterTheRowCount) {
    const RecordStore store = StoreOf(GetParam().rows);
    RecordingChart chart;
    PlotField(0, store, {true, "Message Number", ""}, chart, kC);
    EXPECT_EQ(chart.Head(), GetParam().head);
    // One row call must be made for each record, and none for an empty store.
    EXPECT_EQ(chart.OpsStartingWith("row ").size(), static_cast<std::size_t>(GetParam().rows));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotFieldSpacing,
    ::testing::Values(SpacingCase{0, {"kind 1", "pen 1", "rows 0", "auto on"}},
                      SpacingCase{40, {"kind 1", "pen 1", "rows 40", "auto on"}},
                      SpacingCase{41, {"kind 1", "pen 1", "rows 41", "auto off", "spacing 1"}},
                      SpacingCase{100, {"kind 1", "pen 1", "rows 100", "auto off", "spacing 2"}},
                      SpacingCase{140, {"kind 1", "pen 1", "rows 140", "auto off", "spacing 4"}},
                      SpacingCase{10000, {"kind 1", "pen 1", "rows 10000", "auto off", "spacing 250"}}));

TEST(CategorySpacing, RoundsHalvesToEven) {
    // The expected value is rows/40 rounded half to even, and 0 for 40 rows or fewer. For example,
    // 100/40 = 2.5 gives 2, 140/40 = 3.5 gives 4, and 101/40 = 2.525 gives 3.
    const std::vector<std::pair<int, int>> cases{{0, 0},   {1, 0},   {40, 0},  {41, 1},  {59, 1},   {60, 2},
                                                 {99, 2},  {100, 2}, {101, 3}, {140, 4}, {180, 4},  {220, 6},
                                                 {259, 6}, {260, 6}, {261, 7}, {300, 8}, {10000, 250}};
    for (const auto& [rows, k] : cases) EXPECT_EQ(CategorySpacing(rows), k) << rows << " rows";
}

// The rows follow the chart's own count, not RecordCount.
TEST(PlotField, RowsComeFromTheChart) {
    const RecordStore store = StoreOf(100);
    // The chart keeps only 30 of the 100 rows asked for. "auto on" shows that the spacing follows
    // the 30 rows the chart kept; for 100 rows it would have been turned off with spacing 2.
    RecordingChart chart(30);
    PlotField(0, store, {true, "Message Number", ""}, chart, kC);
    EXPECT_EQ(chart.Head(), (Ops{"kind 1", "pen 1", "rows 100", "auto on"}));
    EXPECT_EQ(chart.OpsStartingWith("row ").size(), 30u);
}

TEST(PlotField, StaleSlotsAboveTheCountAreNotPlotted) {
    RecordStore store = StoreOf(3, 1);
    // Slot 3 still holds a value, but RecordCount excludes it.
    store.RecordCount = 2;
    RecordingChart chart;
    PlotField(0, store, {true, "Message Number", ""}, chart, kC);
    EXPECT_EQ(chart.OpsStartingWith("row "), (Ops{"1", "2"}));
}

struct LabelCase {
    const char* time;  // Windows-1252 bytes
    const char* label;
};

class PlotFieldLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(PlotFieldLabel, IsTheTimeOfDay) {
    // Records 1-6 keep a midnight time, and only record 7's label is checked.
    RecordStore store = StoreOf(7, 0, "2016-10-05 00:00:00");
    store.Records[7].Time = GetParam().time;
    RecordingChart chart;
    PlotField(0, store, {true, "Message Number", ""}, chart, kC);
    EXPECT_EQ(chart.OpsStartingWith("label ").back(), GetParam().label);
}

// The label is taken from the characters starting at index 11, at most eight of them. An empty
// time gives the record number, a text of 11 characters or fewer gives an empty label, and the
// Windows-1252 byte is written as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotFieldLabel,
    ::testing::Values(LabelCase{"", "7"},
                      LabelCase{"2016-10-05 17:49:30", "17:49:30"},
                      LabelCase{"2016-10-05 17:49:30.125 UTC", "17:49:30"},
                      LabelCase{"2016-10-05 ", ""},     // 11 characters
                      LabelCase{"2016-10-05 1", "1"},   // 12 characters
                      LabelCase{"2016-10-05 17:4", "17:4"},
                      LabelCase{"short", ""},
                      LabelCase{"2016-10-05 17\xB0" "49", "17\xC2\xB0" "49"}));  // Windows-1252 degree sign

// The chart gets the stored numbers, not the display texts.
TEST(PlotField, DataIsThePlainNumberOfTheStoredValue) {
    RecordStore store = StoreOf(4);
    // A date field is stored as seconds, and the chart receives that number, not a date text; in
    // German the decimals use a comma.
    store.Records[1].Value[1] = 1000000000;  // a date field: its seconds
    store.Records[2].Value[1] = 12.5;
    store.Records[3].Value[1] = -0.25;
    store.Records[4].Value[1] = 7.9;           // not rounded down
    RecordingChart german;
    PlotField(1, store, {true, "Posix Time sec", "s"}, german, kGerman);
    EXPECT_EQ(german.OpsStartingWith("data "), (Ops{"1000000000", "12,5", "-0,25", "7,9"}));

    RecordingChart activity;
    // Field 94 also receives its stored number, 83.
    PlotField(94, StoreOf(1, 83), {true, "Latest Activity", ""}, activity, kC);
    EXPECT_EQ(activity.OpsStartingWith("data "), (Ops{"83"}));
}

TEST(ChartCaption, NameAndUnit) {
    EXPECT_EQ(ChartCaption("Battery Volt", "V").toStdString(), "Battery Volt (V)");
    EXPECT_EQ(ChartCaption("Message Number", "").toStdString(), "Message Number");
    // The unit may hold non-ASCII text, here µ in UTF-8.
    EXPECT_EQ(ChartCaption("Bdot Mag X", QString::fromUtf8("\xC2\xB5T")).toStdString(), "Bdot Mag X (\xC2\xB5T)");
}

}  // namespace
}  // namespace palux
