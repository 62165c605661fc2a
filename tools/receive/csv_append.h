#pragma once

#include <optional>
#include <string>

#include <QFile>
#include <QString>

#include "decoding/record_store.h"
#include "export/csv_writer.h"
#include "presentation/regional_settings.h"

namespace palux {

// A CSV file that grows by one line per beacon, in exactly the form of the
// CSV writer: the heading is written when the file is new or empty; a file
// whose first line is another heading is refused. A last line left
// unfinished (the program died mid-write) is cut off first. Each line is
// written with one write, so that it reaches the operating system at once.
class CsvAppender {
public:
    explicit CsvAppender(const RegionalSettings& settings) : writer_(settings) {}

    // Opens `path`; the reason when it cannot be used.
    std::optional<QString> Open(const QString& path);
    // Appends the line of `record`; the reason when it failed.
    std::optional<QString> Append(const TelemetryRecord& record);
    void Close() { file_.close(); }

    // The problem with a file whose first line is not our heading.
    static constexpr const char* kOtherHeading = "its first line is not the heading of the beacons' CSV";

private:
    CsvLineWriter writer_;
    QFile file_;
    std::string line_;
};

}  // namespace palux
