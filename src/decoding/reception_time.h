#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace palux {

// A reception time text as ground stations write it, "YYYY-MM-DD HH:MM:SS"
// with an optional fraction of 1 to 9 digits, UTC (no leap seconds), as
// nanoseconds since 1970; nothing for any other text or an earlier time.
std::optional<std::int64_t> ReceptionTimeNs(std::string_view text);

}  // namespace palux
