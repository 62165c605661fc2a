#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace palux {

// A reception time that a modem sends as a binary timestamp frame: the 8
// bytes after the command byte are a big-endian count of milliseconds since
// 1970-01-01 00:00:00 UTC. Such a frame has exactly 8 bytes and its first
// byte is 0; a text timestamp never holds a NUL byte, so the two cannot be
// confused. Returns its text "yyyy-MM-dd HH:mm:ss.zzz" (UTC), the form of
// the text timestamps in our own logs, or nothing when `time` (the bytes
// after the command byte) is not such a time.
std::optional<std::string> BinaryTimeText(std::span<const std::uint8_t> time);

// "yyyy-MM-dd HH:mm:ss.zzz" (UTC, proleptic Gregorian calendar) of a count
// of milliseconds since 1970-01-01 00:00:00 UTC; negative counts are before.
std::string UtcTimeText(std::int64_t unixMs);

}  // namespace palux
