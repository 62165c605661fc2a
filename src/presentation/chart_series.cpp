/*
 * Turns a record store into chart series and into the texts shown around the chart. BuildSeries
 * chooses the plotted records, on the time axis drops those without a reception time and sorts the
 * rest by time, then fills keys, line gaps and one value row per field. The records, keys and
 * every values row all have one entry per point, so StatisticsOf and SeriesTabText read them by
 * the same point index. ToggleChartField uses ChartUnits to keep a selection within
 * kMaxChartFields fields and kMaxChartUnits units.
 */
#include "presentation/chart_series.h"

#include <algorithm>
#include <cmath>

#include "decoding/cp1252.h"
#include "decoding/field_table.h"
#include "presentation/field_chart.h"
#include "presentation/number_text.h"
#include "presentation/record_display.h"

namespace palux {
namespace {

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString UnitOf(int field) { return Utf8(kFieldTable[static_cast<std::size_t>(field)].unit); }

QString DisplayText(int field, double v, const QLocale& locale) {
    // FieldDisplayText may give no text for a value, in which case the plain number text is used.
    if (auto text = FieldDisplayText(field, v, locale)) return *text;
    return PlainNumberText(v, locale);
}

QString UnitName(const QString& unit) { return unit.isEmpty() ? QStringLiteral("no unit") : unit; }

// A Time as one spreadsheet cell: tabs and line breaks of a damaged log
// would split it.
QString CellText(const std::string& bytes) {
    QString text = Utf8(Utf8FromCp1252(bytes));
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    }
    return text;
}

}  // namespace

SeriesData BuildSeries(const RecordStore& store, const std::vector<int>& fields, AxisKind axis) {
    SeriesData data;
    data.axis = axis;
    data.fields = fields;
    // A negative RecordCount gives no points, and a count above kStoreCapacity is cut to the
    // capacity.
    const int count = std::clamp(store.RecordCount, 0, kStoreCapacity);

    data.records.reserve(static_cast<std::size_t>(count));
    for (int r = 1; r <= count; ++r) {
        // On the time axis, a record without ReceivedMs is counted in leftOut and gets no point.
        if (axis == AxisKind::Time && !store.Record(r).ReceivedMs) {
            ++data.leftOut;
            continue;
        }
        data.records.push_back(r);
    }
    // Dereferences ReceivedMs, so it is only called for records kept on the time axis, all of
    // which have one.
    const auto timeOf = [&store](int r) { return *store.Record(r).ReceivedMs; };
    if (axis == AxisKind::Time) {
        const auto earlier = [&timeOf](int a, int b) { return timeOf(a) < timeOf(b); };
        // The stable sort keeps records of equal time in record order; an already sorted list is
        // left untouched.
        if (!std::is_sorted(data.records.begin(), data.records.end(), earlier)) {
            std::stable_sort(data.records.begin(), data.records.end(), earlier);
        }
    }

    const std::size_t points = data.records.size();
    data.keys.resize(points);
    for (std::size_t p = 0; p < points; ++p) {
        const int r = data.records[p];
        if (axis == AxisKind::Record) {
            data.keys[p] = r;
        } else {
            // Milliseconds become seconds: 1500 ms gives the key 1.5.
            data.keys[p] = static_cast<double>(timeOf(r)) / 1000.0;
            // With kLineGapMs at 1,200,000 ms, neighbours 1,200,001 ms apart get a gap before the
            // later point, while exactly 1,200,000 ms apart stays joined.
            if (p > 0 && timeOf(r) - timeOf(data.records[p - 1]) > kLineGapMs) data.gapsBefore.push_back(p);
        }
    }
    data.values.resize(fields.size());
    for (std::size_t s = 0; s < fields.size(); ++s) {
        const auto field = static_cast<std::size_t>(fields[s]);
        std::vector<double>& values = data.values[s];
        values.resize(points);
        for (std::size_t p = 0; p < points; ++p) values[p] = store.Record(data.records[p]).Value[field];
    }
    return data;
}

FieldStatistics StatisticsOf(const SeriesData& data, std::size_t series, double low, double high) {
    FieldStatistics stats;
    // A series index beyond the data gives the zero statistics with count 0.
    if (series >= data.values.size()) return stats;
    const std::vector<double>& values = data.values[series];
    double sum = 0.0;
    for (std::size_t p = 0; p < values.size(); ++p) {
        const double key = data.keys[p];
        const double v = values[p];
        // Non-finite values and keys outside [low, high] are skipped; the strict comparisons below
        // keep the first record of a tied minimum or maximum.
        if (key < low || key > high || !std::isfinite(v)) continue;
        if (stats.count == 0 || v < stats.minimum) {
            stats.minimum = v;
            stats.minimumRecord = data.records[p];
        }
        if (stats.count == 0 || v > stats.maximum) {
            stats.maximum = v;
            stats.maximumRecord = data.records[p];
        }
        sum += v;
        ++stats.count;
    }
    // With no counted points the mean stays 0.
    if (stats.count > 0) stats.mean = sum / stats.count;
    return stats;
}

QString StatisticsText(const QString& scope, const FieldStatistics& stats, int field, const QLocale& locale) {
    const QString records = stats.count == 1 ? QStringLiteral("record") : QStringLiteral("records");
    QString text = QStringLiteral("%1 %2 %3").arg(scope).arg(stats.count).arg(records);
    // Without points only the scope and count are given, such as "All 0 records".
    if (stats.count == 0) return text;
    return text + QStringLiteral(": min %1 (#%2), max %3 (#%4), mean %5")
                      .arg(DisplayText(field, stats.minimum, locale))
                      .arg(stats.minimumRecord)
                      .arg(DisplayText(field, stats.maximum, locale))
                      .arg(stats.maximumRecord)
                      .arg(DisplayText(field, stats.mean, locale));
}

QString FieldLegendText(int field) {
    return ChartCaption(Utf8(kFieldTable[static_cast<std::size_t>(field)].caption), UnitOf(field));
}

std::vector<QString> ChartUnits(const std::vector<int>& fields) {
    std::vector<QString> units;
    for (int field : fields) {
        const QString unit = UnitOf(field);
        // The linear search keeps units in order of first appearance; an empty unit is one entry
        // like any other.
        if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
    }
    return units;
}

FieldChoice ToggleChartField(const std::vector<int>& fields, int field) {
    FieldChoice choice{fields, std::nullopt};
    // An empty selection simply takes the field, with no limit checks.
    if (fields.empty()) {
        choice.fields = {field};
        return choice;
    }
    const auto shown = std::find(choice.fields.begin(), choice.fields.end(), field);
    if (shown != choice.fields.end()) {
        // Clicking the first field leaves the selection unchanged.
        if (shown != choice.fields.begin()) choice.fields.erase(shown);
        return choice;
    }
    if (fields.size() >= kMaxChartFields) {
        choice.refusal = QStringLiteral("Not added to the chart: it shows %1 fields at most").arg(kMaxChartFields);
        return choice;
    }
    std::vector<int> wanted = fields;
    wanted.push_back(field);
    const std::vector<QString> units = ChartUnits(fields);
    // A single field adds at most one unit, so getting past two units means the shown fields
    // already have two, and units[0] and units[1] exist.
    if (ChartUnits(wanted).size() > kMaxChartUnits) {
        choice.refusal = QStringLiteral("Not added to the chart: %1 would be a third unit beside %2 and %3")
                             .arg(UnitName(UnitOf(field)), UnitName(units[0]), UnitName(units[1]));
        return choice;
    }
    choice.fields = std::move(wanted);
    return choice;
}

QString SeriesCaption(const QString& caption, int leftOut) {
    // Zero or a negative count leaves the caption as it is.
    if (leftOut <= 0) return caption;
    return caption + QStringLiteral(", %1 %2 without time left out")
                         .arg(leftOut)
                         .arg(leftOut == 1 ? QStringLiteral("record") : QStringLiteral("records"));
}

QString SeriesTabText(const SeriesData& data, const RecordStore& store, const QLocale& locale) {
    QString text = QStringLiteral("Time\tRecord");
    for (int field : data.fields) text += QLatin1Char('\t') + FieldLegendText(field);
    text += QLatin1Char('\n');
    for (std::size_t p = 0; p < data.records.size(); ++p) {
        const int r = data.records[p];
        text += CellText(store.Record(r).Time);
        text += QLatin1Char('\t') + QString::number(r);
        // One column per series in the order of data.fields, each read at the same point p as the
        // Time and record number.
        for (const std::vector<double>& values : data.values) text += QLatin1Char('\t') + PlainNumberText(values[p], locale);
        text += QLatin1Char('\n');
    }
    return text;
}

}  // namespace palux
