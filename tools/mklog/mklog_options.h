#pragma once

#include <optional>
#include <string>

#include "common/tool_options.h"
#include "mklog/log_generator.h"
#include "palux_version.h"

namespace palux {

inline constexpr const char* kMklogVersion = "palux-mklog " PALUX_VERSION;

// What palux-mklog was asked to do.
struct MklogRequest {
    LogOptions log;
    std::string outputPath;  // empty: standard output
    bool help = false;
    bool version = false;
};

// The options and help texts.
CommandLineSpec MklogSpec();

// The request, or nothing with `error` set; args with the program name first.
std::optional<MklogRequest> ParseMklogArgs(const QStringList& args, std::string& error);

std::string MklogUsage();

}  // namespace palux
