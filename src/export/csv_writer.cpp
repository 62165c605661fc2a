#include "export/csv_writer.h"

#include <algorithm>
#include <cstring>

#include "decoding/cp1252.h"
#include "export/atomic_file.h"
#include "export/file_forms.h"
#include "presentation/number_text.h"
#include "presentation/two_decimal_digits.h"

namespace palux {
namespace {

constexpr int kFirstColumnField = 2;  // its column carries the reception time
constexpr std::size_t kFirstValueField = 3;
constexpr std::size_t kValueCells = kFieldCount - kFirstValueField;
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

// Writes the Time text as CsvTimeCell gives it at `at`, which has room for
// one byte more than the text; returns its end.
char* PutTimeCell(char* at, const std::string& time) {
    // A spreadsheet would take these as the start of a formula.
    if (!time.empty() && (time[0] == '=' || time[0] == '+' || time[0] == '-' || time[0] == '@')) *at++ = '\'';
    for (const char c : time) *at++ = c == ';' || c == '\r' || c == '\n' ? ' ' : c;
    return at;
}

// Appends the Time text as CsvTimeCell gives it.
void AppendTimeCell(std::string& out, const std::string& time) {
    const std::size_t start = out.size();
    out.resize(start + time.size() + 1);
    out.resize(static_cast<std::size_t>(PutTimeCell(out.data() + start, time) - out.data()));
}

// Room for the value cells of one line: each cell and its ";", the first
// ";" and the line end.
constexpr std::size_t kValueCellsRoom = kValueCells * (kTwoDecimalCharsCapacity + 1) + 3;

}  // namespace

void AppendCsvTimeCell(std::string& out, const std::string& time) { AppendTimeCell(out, time); }

std::string CsvTimeCell(const std::string& time) {
    std::string cell;
    AppendTimeCell(cell, time);
    return cell;
}

char CsvDecimalSeparator(const RegionalSettings& settings) {
    return DecimalSeparatorByte(FileRegionalSettings(settings).numbers);
}

CsvLineWriter::CsvLineWriter(const RegionalSettings& settings) : separator_(CsvDecimalSeparator(settings)) {}

std::string CsvLineWriter::Heading(const std::array<QString, kFieldCount>& captions) const {
    std::string out;
    AppendHeading(out, captions);
    return out;
}

std::size_t CsvLineWriter::MaxLineSize(const TelemetryRecord& record) { return record.Time.size() + 1 + kValueCellsRoom; }

void CsvLineWriter::AppendRecord(std::string& out, const TelemetryRecord& record) const {
    AppendTimeCell(out, record.Time);
    // The cells are made in one buffer and appended at once.
    char cells[kValueCellsRoom];
    out.append(cells, static_cast<std::size_t>(PutValueCells(cells, record) - cells));
}

char* CsvLineWriter::PutRecord(char* at, const TelemetryRecord& record) const {
    return PutValueCells(PutTimeCell(at, record.Time), record);
}

char* CsvLineWriter::PutValueCells(char* at, const TelemetryRecord& record) const {
    *at++ = ';';
    TwoDecimalDigits<kValueCells> digits;
    FindTwoDecimalDigits(record.Value.data() + kFirstValueField, digits);
    const char separator = separator_;  // kept in a register: the cells' bytes could alias it
    for (std::size_t k = 0; k < kValueCells; ++k) {
        if (digits.Held(k)) {
            at = PutTwoDecimalDigits(digits, k, separator, ';', at);
            continue;
        }
        const double v = record.Value[k + kFirstValueField];
        // Beyond the end of a beacon cut short: an empty cell.
        if (HasValue(v)) at += TwoDecimalChars(v, separator, at);
        *at++ = ';';
    }
    *at++ = '\r';
    *at++ = '\n';
    return at;
}

std::string CsvBytes(const RecordStore& store, const std::array<QString, kFieldCount>& captions,
                     const RegionalSettings& settings) {
    const int lastSlot = static_cast<int>(store.Records.size()) - 1;
    const int count = std::clamp(store.RecordCount, 0, std::max(lastSlot, 0));
    const CsvLineWriter writer(settings);

    // Time text plus 92 cells of about ten bytes each per record.
    std::string out = writer.Heading(captions);
    out.reserve(2048 + static_cast<std::size_t>(count) * 1024);
    for (int r = 1; r <= count; ++r) writer.AppendRecord(out, store.Record(r));
    return out;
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
