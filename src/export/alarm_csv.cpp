#include "export/alarm_csv.h"

#include "export/csv_writer.h"
#include "presentation/number_text.h"

namespace palux {
namespace {

void AppendCell(std::string& out, std::string_view cell) {
    if (cell.find_first_of(",\"") == std::string_view::npos) {
        out += cell;
        return;
    }
    out += '"';
    for (const char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

AlarmCsvWriter::AlarmCsvWriter(const RegionalSettings& settings) : separator_(CsvDecimalSeparator(settings)) {}

std::string AlarmCsvWriter::Heading() { return "Time,Record,Field,State,Value\r\n"; }

void AlarmCsvWriter::AppendEvent(std::string& out, const AlarmEvent& event) const {
    AppendCell(out, CsvTimeCell(event.time));
    out += ',';
    out += std::to_string(event.record);
    out += ',';
    AppendCell(out, kFieldTable[static_cast<std::size_t>(event.field)].caption);
    out += ',';
    out += AlarmStateName(event.state);
    out += ',';
    char value[kTwoDecimalCharsCapacity];
    AppendCell(out, std::string_view(value, static_cast<std::size_t>(TwoDecimalChars(event.value, separator_, value))));
    out += "\r\n";
}

}  // namespace palux
