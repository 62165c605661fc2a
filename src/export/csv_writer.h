#pragma once

#include <array>
#include <string>

#include <QLocale>
#include <QString>

#include "decoding/field_table.h"
#include "decoding/record_store.h"
#include "export/write_result.h"

namespace palux {

// The bytes of the CSV of records 1..RecordCount: headings of fields 2..94
// (from `captions`), then one line per record with its Time and the values
// of fields 3..94 as two-decimal text; every cell followed by ";", CR LF,
// Windows-1252.
std::string CsvBytes(const RecordStore& store, const std::array<QString, kFieldCount>& captions, const QLocale& locale);

// The same bytes a line at a time, for writers that stream their records:
// Heading() once, then AppendRecord for each record in order.
class CsvLineWriter {
public:
    explicit CsvLineWriter(const QLocale& locale);
    std::string Heading(const std::array<QString, kFieldCount>& captions) const;
    void AppendRecord(std::string& out, const TelemetryRecord& record) const;

private:
    char separator_;
};

// Writes them atomically (temporary file renamed into place).
WriteResult WriteCsvFile(const std::string& path, const RecordStore& store,
                         const std::array<QString, kFieldCount>& captions, const QLocale& locale);

// The Time text as it goes into a cell: ";" and line breaks become a space,
// a leading "=", "+", "-" or "@" gets an apostrophe in front.
std::string CsvTimeCell(const std::string& time);

}  // namespace palux
