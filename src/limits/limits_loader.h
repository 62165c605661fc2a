#pragma once

#include <string>
#include <variant>

#include "limits/limits_file.h"

namespace palux {

// Largest limits file read (far beyond 93 lines of limits).
inline constexpr std::size_t kMaxLimitsFileBytes = 1 << 20;

// Reads and parses the limits file at `path` (bytes as given). On failure,
// the message for the user, naming the file: a refusal as
// LimitsErrorMessage gives it, or "FILE: cannot read (reason)".
std::variant<LimitSet, std::string> LoadLimitsFile(const std::string& path);

}  // namespace palux
