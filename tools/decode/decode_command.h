#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QLocale>

#include "common/tool_options.h"
#include "readers/kiss_reader.h"

namespace palux {

inline constexpr const char* kDecodeVersion = "palux-decode 0.2";

// What palux-decode was asked to do.
struct DecodeRequest {
    std::vector<std::string> logs;               // as given
    std::uint8_t spacecraftId = kSpacecraftJ;
    std::optional<std::string> csvPath;          // "-": standard output
    std::optional<std::int32_t> tlmRecord;       // write the report of this record (1..)
    std::optional<std::string> tlmPath;          // "-": standard output
    bool help = false;
    bool version = false;
};

// The options and help texts.
CommandLineSpec DecodeSpec();
std::string DecodeUsage();

// The request, or nothing with `error` set (a usage error); args with the
// program name first.
std::optional<DecodeRequest> ParseDecodeArgs(const QStringList& args, std::string& error);

// The order in which the window's Open reads a selection: by full path,
// without regard to case (paths equal but for case by their exact text).
std::vector<std::string> ReadingOrder(std::vector<std::string> paths);

// "path: 640 frames, 303 beacons decoded, 17 beacons of the other
// spacecraft, 316 timestamp frames, 0 problems"
std::string LogSummaryLine(const std::string& path, const KissReadSummary& summary);

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a log not read, or the CSV not written
inline constexpr int kExitUsage = 2;

// Reads the logs in reading order into one store and writes its CSV, with
// numbers in `locale`; with --tlm it writes the report of that record
// instead (and the CSV only when --csv is given too). What is asked for "-"
// goes to `out`; messages and summaries go to `err`. Returns the exit code;
// a record beyond the ones read is a usage error.
int RunDecode(const DecodeRequest& request, const QLocale& locale, std::ostream& out, std::ostream& err);

}  // namespace palux
