#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <QLocale>
#include <QString>

#include "decoding/record_store.h"

namespace palux {

// What the chart's horizontal axis counts: record numbers, or reception time.
enum class AxisKind { Record, Time };

// Neighbouring records further apart than this are not joined by a line.
inline constexpr std::int64_t kLineGapMs = 20 * 60 * 1000;
// Fields the chart shows at once, and units it can give an axis each.
inline constexpr std::size_t kMaxChartFields = 8;
inline constexpr std::size_t kMaxChartUnits = 2;

// The data of a chart, one point per plotted record, in the order of the
// horizontal axis.
struct SeriesData {
    AxisKind axis = AxisKind::Record;
    std::vector<int> fields;                  // field indices, one series each
    std::vector<int> records;                 // record number of each point
    std::vector<double> keys;                 // record number, or seconds since 1970 UTC
    std::vector<std::vector<double>> values;  // values[series][point]
    std::vector<std::size_t> gapsBefore;      // points not joined to the one before (time axis)
    int leftOut = 0;                          // records without a readable time (time axis)
};

// The fields of records 1..RecordCount along the axis. On the time axis
// records without a reception time are left out and counted, the others are
// ordered by time (records of the same time in record order), and a gap is
// marked wherever two neighbours lie more than kLineGapMs apart.
SeriesData BuildSeries(const RecordStore& store, const std::vector<int>& fields, AxisKind axis);

// Minimum, maximum and mean of one series over the points whose key lies in
// [low, high]; the records are those of the first minimum and maximum.
struct FieldStatistics {
    int count = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    int minimumRecord = 0;
    int maximumRecord = 0;
};

FieldStatistics StatisticsOf(const SeriesData& data, std::size_t series,
                             double low = -std::numeric_limits<double>::infinity(),
                             double high = std::numeric_limits<double>::infinity());

// "All 240 records: min 0.24 (#12), max 61.35 (#101), mean 30.12", with the
// values in the field's display form. `scope` is the first word.
QString StatisticsText(const QString& scope, const FieldStatistics& stats, int field, const QLocale& locale);

// The legend text of a field: "name (unit)", or the name alone.
QString FieldLegendText(int field);

// The units of the fields in order of first appearance (a field without a
// unit counts as a unit of its own).
std::vector<QString> ChartUnits(const std::vector<int>& fields);

// The fields after a Ctrl+click on `field`: added, or removed when shown
// already (the first field stays). A ninth field or a third unit is refused
// with the text for the status line.
struct FieldChoice {
    std::vector<int> fields;
    std::optional<QString> refusal;
};
FieldChoice ToggleChartField(const std::vector<int>& fields, int field);

// The frame caption with the records left out on the time axis counted.
QString SeriesCaption(const QString& caption, int leftOut);

// The plotted data as tab-separated text for a spreadsheet: a header line
// (Time, Record, the legend texts), then per point the record's Time, its
// number and the values as plain number text. Lines end in "\n".
QString SeriesTabText(const SeriesData& data, const RecordStore& store, const QLocale& locale);

}  // namespace palux
