#pragma once

#include <string>

#include "limits/limit_evaluator.h"
#include "presentation/regional_settings.h"

namespace palux {

// The CSV of alarm events: "Time,Record,Field,State,Value", then one line
// per event. Time and Value are the record's cells in the records' CSV (the
// reception time as CsvTimeCell writes it, the value as two-decimal text in
// FileRegionalSettings(settings)); a cell that holds a comma or a quote is
// quoted, its quotes doubled (a decimal comma gives "5,12"). CR LF line
// ends, Windows-1252 like the records' CSV.
class AlarmCsvWriter {
public:
    explicit AlarmCsvWriter(const RegionalSettings& settings);
    static std::string Heading();
    void AppendEvent(std::string& out, const AlarmEvent& event) const;

private:
    char separator_;
};

}  // namespace palux
