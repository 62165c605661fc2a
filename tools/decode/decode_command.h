#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QLocale>

#include "common/tool_options.h"
#include "presentation/regional_settings.h"
#include "palux_version.h"
#include "readers/kiss_reader.h"
#include "timeseries/influx_client.h"

namespace palux {

inline constexpr const char* kDecodeVersion = "palux-decode " PALUX_VERSION;

// What palux-decode was asked to do.
struct DecodeRequest {
    std::vector<std::string> logs;               // as given
    std::uint8_t spacecraftId = kSpacecraftJ;
    std::optional<std::string> csvPath;          // "-": standard output
    std::optional<std::int64_t> tlmRecord;       // write the report of this record (1..)
    std::optional<std::string> tlmPath;          // "-": standard output
    bool unique = false;                         // leave out beacons already read
    std::optional<InfluxFeed> influx;            // points to a database
    std::optional<std::string> influxOutPath;    // line protocol; "-": standard output
    std::optional<std::string> limitsPath;       // check each record against these limits
    std::optional<std::string> alarmsPath;       // the alarm events as CSV; "-": standard output
    bool help = false;
    bool version = false;

    // The CSV is written unless another output was asked for without --csv.
    bool WritesCsv() const { return csvPath || (!tlmRecord && !influx && !influxOutPath && !alarmsPath); }
};

// The options and help texts.
CommandLineSpec DecodeSpec();
std::string DecodeUsage();

// The request, or nothing with `error` set (a usage error); args with the
// program name first.
std::optional<DecodeRequest> ParseDecodeArgs(const QStringList& args, std::string& error);

// The logs in the order in which the window's Open reads a selection
// (model/reading_order.h), each as given.
std::vector<std::string> ReadingOrder(std::vector<std::string> paths);

// "path: 640 frames, 303 beacons decoded, 17 beacons of the other
// spacecraft, 316 timestamp frames, 0 problems"; with --unique the beacons
// left out follow those decoded ("303 beacons decoded, 290 left out as read
// before, ...").
std::string LogSummaryLine(const std::string& path, const KissReadSummary& summary,
                           std::optional<long> leftOut = std::nullopt);

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a log not read, or an output not written
inline constexpr int kExitUsage = 2;

// Reads the logs in reading order and writes each beacon's record as soon
// as it is decoded: to the CSV (numbers in `settings`), as line-protocol
// points to a file and to InfluxDB, and the report of one record; with
// limits, each record is checked against them in reading order and the
// alarm events go to their CSV. A limits file that is refused ends the run
// before any log is read (exit 1). Memory
// does not grow with the logs (except by --unique's table). What is asked
// for "-" goes to `out`; messages and summaries go to `err`. Returns the
// exit code; a feed whose credentials are refused ends the run before any
// log is read (exit 1); a --tlm record beyond the ones read is a usage error, and then
// no file is written.
int RunDecode(const DecodeRequest& request, const RegionalSettings& settings, std::ostream& out, std::ostream& err);

}  // namespace palux
