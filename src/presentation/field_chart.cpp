#include "presentation/field_chart.h"

#include <string_view>

#include "decoding/cp1252.h"
#include "presentation/number_text.h"

namespace palux {

namespace {

constexpr int kRowsPerLabel = 40;  // rows above which the spacing is set by hand

// Characters 12 to 19 of the Time (the time of day after a 10-character
// date and a blank), or the row number when there is no Time.
QString RowLabel(const std::string& time, int row, const QLocale& locale) {
    if (time.empty()) return PlainNumberText(row, locale);
    if (time.size() <= 11) return QString();
    const std::string_view timeOfDay = std::string_view(time).substr(11, 8);
    return QString::fromStdString(Utf8FromCp1252(timeOfDay));
}

}  // namespace

QString ChartCaption(const QString& caption, const QString& unit) {
    if (unit.isEmpty()) return caption;
    return caption + QStringLiteral(" (") + unit + QLatin1Char(')');
}

int CategorySpacing(int rows) {
    if (rows <= kRowsPerLabel) return 0;
    // rows / 40 rounded to the nearest whole number, halves to even.
    int k = rows / kRowsPerLabel;
    const int twiceRest = 2 * (rows % kRowsPerLabel);
    if (twiceRest > kRowsPerLabel || (twiceRest == kRowsPerLabel && k % 2 == 1)) ++k;
    return k;
}

QString PlotField(int index, const RecordStore& store, const PlotInputs& inputs, ChartOps& chart, const QLocale& locale) {
    if (inputs.barChart) {
        chart.SetChartKind(ChartKind::Bar2d);
        chart.SetPenWidth(1.0f);
    } else {
        chart.SetChartKind(ChartKind::Line2d);
        chart.SetPenWidth(100.0f);
    }
    const QString caption = ChartCaption(inputs.caption, inputs.unit);

    chart.SetRowCount(store.RecordCount);
    const int spacing = CategorySpacing(chart.RowCount());
    if (spacing > 0) {
        chart.SetAutoSpacing(false);
        chart.SetTickAndLabelSpacing(spacing);
    } else {
        chart.SetAutoSpacing(true);
    }

    const int rows = chart.RowCount();
    const auto field = static_cast<std::size_t>(index);
    for (int i = 1; i <= rows; ++i) {
        const TelemetryRecord& record = store.Record(i);
        chart.SetCurrentRow(i);
        // A field without a value gives no text: the chart leaves a gap.
        const double v = record.Value.at(field);
        chart.SetDataText(HasValue(v) ? PlainNumberText(v, locale) : QString());
        chart.SetRowLabel(RowLabel(record.Time, i, locale));
    }
    return caption;
}

}  // namespace palux
