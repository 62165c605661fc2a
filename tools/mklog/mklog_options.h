#pragma once

#include <optional>
#include <span>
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

std::span<const OptionSpec> MklogOptionTable();

// The request, or nothing with `error` set.
std::optional<MklogRequest> ParseMklogArgs(std::span<const std::string> args, std::string& error);

std::string MklogUsage();

}  // namespace palux
