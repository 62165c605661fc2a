#pragma once

// Builders of test inputs without Qt: beacon frames, timestamp frames, KISS
// framing and pasted lines. Frames are given unescaped, command byte first
// (element 0 is buffer index 1).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/decoder_state.h"
#include "readers/kiss_reader.h"

namespace palux::test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kBeaconLength = 218;  // buffer indices 1..218 hold payload offsets up to 193
inline constexpr std::uint8_t kDigitZero = 32;

// A beacon whose field bytes (34..length) depend on `seed`: command byte 0,
// header filler up to index 30, 40 at index 31, the spacecraft id at 32 and
// '!' at 33. The field bytes include 0xC0 and 0xDB so that escaping matters.
Bytes BeaconFrame(std::uint8_t spacecraftId, int seed = 0, int length = kBeaconLength);

// A beacon whose value digits are all 0 except those of `fields` (field
// index, number written as the field's base-224 digits): command byte 0,
// 'A' up to index 30, 40 at 31, the spacecraft id at 32, `byte33` at 33.
// Longer than 218 bytes, the bytes past 218 are `filler`.
struct DigitBeacon {
    std::uint8_t spacecraft = kSpacecraftJ;
    std::vector<std::pair<int, long long>> fields;
    std::uint8_t byte33 = kDigitZero;
    int length = kBeaconLength;
    std::uint8_t filler = 'x';
};
Bytes BeaconFrame(const DigitBeacon& beacon);

// The bytes as given: a data frame (command byte first) or a piece of a stream.
Bytes Raw(std::initializer_list<std::uint8_t> bytes);

// Our own logs' timestamp frame: command 9 and the time text.
Bytes TimestampFrame(std::string_view text);

// gr-satellites' timestamp frame: command 9 and 8 bytes of milliseconds
// since 1970, big-endian.
Bytes MillisecondsTimestampFrame(std::int64_t unixMs);

// A lone FEND, where a stream needs one.
inline Bytes Fend() { return {kFend}; }

// The frame's bytes with C0 and DB escaped, without FENDs.
Bytes Escape(const Bytes& frame);

// FEND, the escaped frame, FEND.
Bytes KissFrame(const Bytes& frame);

// Each frame escaped and in its own pair of FENDs, one after another.
Bytes Kiss(std::initializer_list<Bytes> frames);
Bytes Kiss(const std::vector<Bytes>& frames);

// The pieces one after another.
Bytes Concat(std::initializer_list<Bytes> parts);

// "HH " per byte, as the reader writes FrameHex.
std::string HexOf(const Bytes& frame);

// The characters that PayloadOf adds after a beacon's last field, so that
// the pasted line is as long as the frame; they lie past every field.
inline constexpr std::size_t kPastedTail = 24;

// A paste box line: the tag "PALUXR", then `payload` (one CP1252
// character per byte), padded with `pad` to `length` characters when that
// is longer.
std::string PastedLine(std::string_view payload, std::size_t length = 0, char pad = 'Z');

// The payload of the pasted line that carries `frame`: its bytes from
// buffer index 31 on (the first after the tag), then kPastedTail 'Z's.
std::string PayloadOf(const Bytes& frame);

}  // namespace palux::test
