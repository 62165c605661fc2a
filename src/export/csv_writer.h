#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QLocale>
#include <QString>

#include "decoding/field_table.h"
#include "decoding/record_store.h"
#include "export/write_result.h"
#include "presentation/regional_settings.h"

namespace palux {

// The bytes of the CSV of records 1..RecordCount: headings of fields 2..94
// (from `captions`), then one line per record with its Time and the values
// of fields 3..94 as two-decimal text; every cell followed by ";", CR LF,
// Windows-1252. The numbers are in FileRegionalSettings(settings).
std::string CsvBytes(const RecordStore& store, const std::array<QString, kFieldCount>& captions,
                     const RegionalSettings& settings);

// The field table's captions, as the window's field rows show them.
std::array<QString, kFieldCount> FieldTableCaptions();

// The same bytes a line at a time, for writers that stream their records
// and files that grow as records arrive: Heading() once, then AppendRecord
// for each record in order, each exactly as CsvBytes writes it.
class CsvLineWriter {
public:
    explicit CsvLineWriter(const RegionalSettings& settings);
    std::string Heading(const std::array<QString, kFieldCount>& captions) const;
    void AppendRecord(std::string& out, const TelemetryRecord& record) const;
    // The same line written at `at`, which has room for MaxLineSize(record)
    // bytes; returns the end of the line.
    char* PutRecord(char* at, const TelemetryRecord& record) const;
    static std::size_t MaxLineSize(const TelemetryRecord& record);

private:
    // The value cells after the Time cell, up to the line end, at `at`
    // (room for kValueCellsRoom bytes).
    char* PutValueCells(char* at, const TelemetryRecord& record) const;

    char separator_;
};

// Writes them atomically (temporary file renamed into place).
WriteResult WriteCsvFile(const std::string& path, const RecordStore& store,
                         const std::array<QString, kFieldCount>& captions, const RegionalSettings& settings);

// The decimal separator of the CSV's numbers: one Windows-1252 byte of
// FileRegionalSettings(settings).
char CsvDecimalSeparator(const RegionalSettings& settings);

// The Time text as it goes into a cell: ";" and line breaks become a space,
// a leading "=", "+", "-" or "@" gets an apostrophe in front.
std::string CsvTimeCell(const std::string& time);
// The same appended to `out`.
void AppendCsvTimeCell(std::string& out, const std::string& time);

}  // namespace palux
