#include "export/csv_writer.h"

#include <algorithm>

#include "decoding/cp1252.h"
#include "export/atomic_file.h"
#include "export/file_forms.h"
#include "presentation/number_text.h"

namespace palux {
namespace {

constexpr int kFirstColumnField = 2;  // its column carries the reception time
constexpr int kFirstValueField = 3;
constexpr const char* kLineEnd = "\r\n";

// The locale's decimal separator as one Windows-1252 byte; "." when the
// separator is longer (FileRegionalSettings has ruled out the rest).
char DecimalSeparatorByte(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    if (point.size() != 1) return '.';
    const char32_t cp = point.at(0).unicode();
    const unsigned char byte = Cp1252OfCodePoint(cp);
    return byte == '?' && cp != U'?' ? '.' : static_cast<char>(byte);
}

void AppendHeading(std::string& out, const std::array<QString, kFieldCount>& captions) {
    for (int j = kFirstColumnField; j < kFieldCount; ++j) {
        out += Cp1252FromUtf8(captions[static_cast<std::size_t>(j)].toStdString());
        out += ';';
    }
    out += kLineEnd;
}

void AppendRecord(std::string& out, const TelemetryRecord& record, char separator) {
    out += CsvTimeCell(record.Time);
    out += ';';
    char cell[kTwoDecimalCharsCapacity];
    for (int j = kFirstValueField; j < kFieldCount; ++j) {
        const int length = TwoDecimalChars(record.Value[static_cast<std::size_t>(j)], separator, cell);
        out.append(cell, static_cast<std::size_t>(length));
        out += ';';
    }
    out += kLineEnd;
}

}  // namespace

std::string CsvTimeCell(const std::string& time) {
    std::string cell = time;
    std::replace_if(cell.begin(), cell.end(), [](char c) { return c == ';' || c == '\r' || c == '\n'; }, ' ');
    // A spreadsheet would take these as the start of a formula.
    if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@')) {
        cell.insert(cell.begin(), '\'');
    }
    return cell;
}

std::string CsvBytes(const RecordStore& store, const std::array<QString, kFieldCount>& captions,
                     const RegionalSettings& settings) {
    const int lastSlot = static_cast<int>(store.Records.size()) - 1;
    const int count = std::clamp(store.RecordCount, 0, std::max(lastSlot, 0));
    const char separator = DecimalSeparatorByte(FileRegionalSettings(settings).numbers);

    std::string out;
    // Time text plus 92 cells of about ten bytes each per record.
    out.reserve(2048 + static_cast<std::size_t>(count) * 1024);
    AppendHeading(out, captions);
    for (int r = 1; r <= count; ++r) AppendRecord(out, store.Records[static_cast<std::size_t>(r)], separator);
    return out;
}

std::string CsvHeading(const std::array<QString, kFieldCount>& captions) {
    std::string out;
    AppendHeading(out, captions);
    return out;
}

void AppendCsvLine(std::string& out, const TelemetryRecord& record, const RegionalSettings& settings) {
    AppendRecord(out, record, DecimalSeparatorByte(FileRegionalSettings(settings).numbers));
}

std::array<QString, kFieldCount> FieldTableCaptions() {
    std::array<QString, kFieldCount> captions;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const std::string_view c = kFieldTable[i].caption;
        captions[i] = QString::fromUtf8(c.data(), static_cast<qsizetype>(c.size()));
    }
    return captions;
}

WriteResult WriteCsvFile(const std::string& path, const RecordStore& store,
                         const std::array<QString, kFieldCount>& captions, const RegionalSettings& settings) {
    return WriteFileAtomically(path, CsvBytes(store, captions, settings));
}

}  // namespace palux
