#pragma once

#include <array>
#include <string>

#include <QString>

#include "decoding/field_table.h"
#include "export/write_result.h"

namespace palux {

// Text followed by spaces up to `width` characters; never cut.
QString PadRight(const QString& text, int width);

// The three texts of each field row as the window shows them.
struct FieldRowTexts {
    std::array<QString, kFieldCount> names;
    std::array<QString, kFieldCount> values;
    std::array<QString, kFieldCount> units;
};

// Title, rule, empty line and 47 row lines, CR LF, Windows-1252.
std::string TlmReportBytes(const FieldRowTexts& rows);

// Writes the report atomically (temporary file renamed into place).
WriteResult WriteTlmFile(const std::string& path, const FieldRowTexts& rows);

}  // namespace palux
