/*
 * Turns one record into a fixed-width text report. ReportRows takes names from the captions and
 * units from the field table, and gets values through a RecordView that ShowRecord fills.
 * TlmReportBytes then writes a title, a rule of 54 "=", an empty line and one line per pair of
 * fields, converting each line to Windows-1252 with CR LF. WriteTlmFile writes those bytes
 * atomically.
 */
#include "export/tlm_report.h"

#include "decoding/cp1252.h"
#include "export/atomic_file.h"
#include "export/csv_writer.h"
#include "presentation/record_display.h"

namespace palux {
namespace {

constexpr const char* kTitle = "PALUX Telemetry Decoder   by the PALUX ground station team";
constexpr int kRuleWidth = 54;
constexpr const char* kLineEnd = "\r\n";

// Column widths of a row line: name, value, unit on the left; the right
// unit column is narrower.
constexpr int kNameWidth = 42;
constexpr int kValueWidth = 10;
constexpr int kLeftUnitWidth = 10;
constexpr int kRightUnitWidth = 8;
constexpr const char* kColumnSeparator = " |  ";

// Fields 0..93 in pairs; the last field has no place in the report.
constexpr int kReportedFields = kFieldCount - 1;

QString RowLine(const FieldRowTexts& rows, std::size_t left) {
    const std::size_t right = left + 1;
    return PadRight(rows.names[left], kNameWidth) + PadRight(rows.values[left], kValueWidth) +
           PadRight(rows.units[left], kLeftUnitWidth) + QLatin1String(kColumnSeparator) +
           PadRight(rows.names[right], kNameWidth) + PadRight(rows.values[right], kValueWidth) +
           PadRight(rows.units[right], kRightUnitWidth);
}

void AppendLine(std::string& out, const QString& line) {
    out += Cp1252FromUtf8(line.toStdString());
    out += kLineEnd;
}

}  // namespace

// Text as wide as `width` or wider is kept whole, not cut, so one long value shifts the rest of
// its line; "ab" at width 5 gives "ab   ".
QString PadRight(const QString& text, int width) {
    const qsizetype missing = width - text.size();
    return missing > 0 ? text + QString(missing, QLatin1Char(' ')) : text;
}

FieldRowTexts ReportRows(const TelemetryRecord& record, const RegionalSettings& settings) {
    class RowView : public RecordView {
    public:
        explicit RowView(FieldRowTexts& rows) : rows_(rows) {}
        void SetValueText(int i, const QString& text) override { rows_.values[static_cast<std::size_t>(i)] = text; }
        // The report has no time line, so the time label is dropped.
        void SetTimeLabel(const QString&) override {}

    private:
        FieldRowTexts& rows_;
    };
    FieldRowTexts rows;
    rows.names = FieldTableCaptions();
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const std::string_view unit = kFieldTable[i].unit;
        rows.units[i] = QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size()));
    }
    RowView view(rows);
    ShowRecord(record, view, settings);
    return rows;
}

std::string TlmReportBytes(const FieldRowTexts& rows) {
    std::string out;
    out.reserve(8192);
    AppendLine(out, QLatin1String(kTitle));
    AppendLine(out, QString(kRuleWidth, QLatin1Char('=')));
    AppendLine(out, QString());
    // With 95 fields, 94 are reported: left runs 0, 2 … 92, giving 47 lines, and the last line
    // pairs fields 92 and 93.
    for (int left = 0; left < kReportedFields; left += 2) {
        AppendLine(out, RowLine(rows, static_cast<std::size_t>(left)));
    }
    return out;
}

WriteResult WriteTlmFile(const std::string& path, const FieldRowTexts& rows) {
    return WriteFileAtomically(path, TlmReportBytes(rows));
}

}  // namespace palux
