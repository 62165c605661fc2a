/*
 * Builds the CSV lines of alarm events: a fixed heading, then per event its time, record number,
 * field caption, state name and value, comma-separated and ended by CR LF. QuoteFrom quotes in
 * place whatever was appended from a start offset, so a cell can be written first and quoted
 * after. The decimal separator is fixed once, at construction.
 */
#include "export/alarm_csv.h"

#include <charconv>

#include "export/csv_writer.h"
#include "presentation/number_text.h"

namespace palux {
namespace {

// Quotes the cell that `out` holds from `start` on when it has a comma or
// a quote, doubling its quotes.
void QuoteFrom(std::string& out, std::size_t start) {
    // A cell with no comma or quote stays bare; otherwise a"b becomes "a""b" and 5,12 becomes
    // "5,12".
    if (out.find_first_of(",\"", start) == std::string::npos) return;
    const std::string cell = out.substr(start);
    out.resize(start);
    out += '"';
    for (const char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendCell(std::string& out, std::string_view cell) {
    const std::size_t start = out.size();
    out += cell;
    QuoteFrom(out, start);
}

}  // namespace

AlarmCsvWriter::AlarmCsvWriter(const RegionalSettings& settings) : separator_(CsvDecimalSeparator(settings)) {}

std::string AlarmCsvWriter::Heading() { return "Time,Record,Field,State,Value\r\n"; }

void AlarmCsvWriter::AppendEvent(std::string& out, const AlarmEvent& event) const {
    const std::size_t start = out.size();
    AppendCsvTimeCell(out, event.time);
    QuoteFrom(out, start);
    out += ',';
    char number[24];
    const auto [end, ec] = std::to_chars(number, number + sizeof number, event.record);
    out.append(number, end);
    out += ',';
    AppendCell(out, kFieldTable[static_cast<std::size_t>(event.field)].caption);
    out += ',';
    out += AlarmStateName(event.state);
    out += ',';
    char value[kTwoDecimalCharsCapacity];
    // TwoDecimalChars fills `value` and returns its length, so with a decimal comma the cell gets
    // quoted.
    AppendCell(out, std::string_view(value, static_cast<std::size_t>(TwoDecimalChars(event.value, separator_, value))));
    out += "\r\n";
}

}  // namespace palux
