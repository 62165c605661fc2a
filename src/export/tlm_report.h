#pragma once

#include <array>
#include <string>

#include <QString>

#include "decoding/field_table.h"
#include "decoding/record_store.h"
#include "export/write_result.h"
#include "presentation/regional_settings.h"

namespace palux {

// Text followed by spaces up to `width` characters; never cut.
QString PadRight(const QString& text, int width);

// The three texts of each field row as the window shows them.
struct FieldRowTexts {
    std::array<QString, kFieldCount> names;
    std::array<QString, kFieldCount> values;
    std::array<QString, kFieldCount> units;
};

// The rows of `record` from the field table: each field's caption, its
// value as the record display writes it in `settings` (empty where the
// display leaves a box as it is), and its unit. The window's rows, before
// the user edits a box, and palux-decode's report.
FieldRowTexts ReportRows(const TelemetryRecord& record, const RegionalSettings& settings);

// Title, rule, empty line and 47 row lines, CR LF, Windows-1252.
std::string TlmReportBytes(const FieldRowTexts& rows);

// Writes the report atomically (temporary file renamed into place).
WriteResult WriteTlmFile(const std::string& path, const FieldRowTexts& rows);

}  // namespace palux
