#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace palux {

// The reception time of a timestamp frame, "yyyy-MM-dd HH:mm:ss" with an
// optional fraction of 1 to 3 digits (".125"), read as UTC: milliseconds
// since 1970-01-01 00:00:00 UTC. Nothing for any other text, including
// impossible dates (2016-02-30) and trailing characters.
std::optional<std::int64_t> ParseReceptionTime(std::string_view text);

// A reception time text as ground stations write it, "YYYY-MM-DD HH:MM:SS"
// with an optional fraction of 1 to 9 digits, UTC (no leap seconds), as
// nanoseconds since 1970; nothing for any other text or an earlier time.
std::optional<std::int64_t> ReceptionTimeNs(std::string_view text);

}  // namespace palux
