/*
 * Builds the unescaped frames and KISS byte streams that reader tests feed in, and the hex and
 * pasted-line text they compare against. The beacon builders fill a vector by 1-based buffer index
 * through a small `at` lambda, and the digit beacon places each field's value through kFieldTable.
 * Escape, KissFrame, Kiss and Concat then add framing on top, each returning a new vector. No
 * state is shared between calls.
 */
#include "frame_builders.h"

#include <algorithm>

#include "decoding/field_table.h"
#include "decoding/frame_buffer.h"
#include "decoding/frame_decoder.h"
#include "readers/kiss_reader.h"
#include "readers/pasted_text.h"

namespace palux::test {

// `at(i)` maps buffer index i to element i-1. `length` must be at least 1, since index 1 is
// written unconditionally; every later write is guarded by `length`, so short frames stay in
// bounds.
Bytes BeaconFrame(std::uint8_t spacecraftId, int seed, int length) {
    Bytes frame(static_cast<std::size_t>(length));
    auto at = [&](int index) -> std::uint8_t& { return frame[static_cast<std::size_t>(index - 1)]; };
    at(1) = 0;
    for (int i = 2; i <= 30 && i <= length; ++i) at(i) = static_cast<std::uint8_t>('A' + i % 26);
    if (length >= 31) at(31) = 40;
    if (length >= 32) at(32) = spacecraftId;
    if (length >= 33) at(33) = '!';
    // Field bytes stay within 32..255; for example seed 0 at index 34 gives (0 + 442) % 224 = 218,
    // so the byte is 250.
    for (int i = 34; i <= length; ++i) at(i) = static_cast<std::uint8_t>(32 + (seed * 7 + i * 13) % 224);
    // Bytes that must be escaped, in the middle of the fields.
    if (length >= 60) {
        // Only frames of 60 bytes or more get these, because indices 50..53 must exist. The FESC,
        // TFEND pair at 52..53 is plain data that looks like an escape sequence.
        at(50) = kFend;
        at(51) = kFesc;
        at(52) = kFesc;
        at(53) = kTfend;
    }
    return frame;
}

Bytes BeaconFrame(const DigitBeacon& beacon) {
    // Every byte starts at kDigitZero, so any field digit that is not set reads as 0.
    Bytes frame(kBeaconLength, kDigitZero);
    auto at = [&](int index) -> std::uint8_t& { return frame[static_cast<std::size_t>(index - 1)]; };
    at(1) = 0;  // data frame
    for (int i = 2; i <= 30; ++i) at(i) = 'A';
    at(31) = 40;
    at(32) = beacon.spacecraft;
    at(33) = beacon.byte33;
    for (auto [field, number] : beacon.fields) {
        const FieldSpec& spot = kFieldTable[static_cast<std::size_t>(field)];
        // `number` is a per-field copy, and k runs from the field's last byte back to its first,
        // so the most significant digit comes first. For example, width 2 and number 450 (2·224 +
        // 2) write 34 and 34. Digits beyond the width are dropped.
        for (int k = spot.width - 1; k >= 0; --k) {
            at(spot.offset + kPayloadOrigin + k) = static_cast<std::uint8_t>(kDigitZero + number % 224);
            number /= 224;
        }
    }
    // The frame only ever grows; a `length` below kBeaconLength still gives 218 bytes.
    if (beacon.length > kBeaconLength) frame.resize(static_cast<std::size_t>(beacon.length), beacon.filler);
    return frame;
}

Bytes Raw(std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); }

Bytes TimestampFrame(std::string_view text) {
    Bytes frame(text.size() + 1);
    frame[0] = kTimestampCommand;
    // The text follows the command byte directly, with no terminator.
    std::copy(text.begin(), text.end(), frame.begin() + 1);
    return frame;
}

Bytes MillisecondsTimestampFrame(std::int64_t unixMs) {
    Bytes frame{kTimestampCommand};
    // Shifting from 56 down to 0 emits the most significant byte first; 1000 gives six zero bytes,
    // then 0x03 and 0xE8.
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<std::uint8_t>((unixMs >> shift) & 0xFF));
    return frame;
}

Bytes Escape(const Bytes& frame) {
    Bytes out;
    // The output grows by one byte for each FEND or FESC, so 8 extra bytes leaves room for a few
    // escapes before a reallocation.
    out.reserve(frame.size() + 8);
    for (std::uint8_t b : frame) {
        if (b == kFend) {
            out.push_back(kFesc);
            out.push_back(kTfend);
        } else if (b == kFesc) {
            out.push_back(kFesc);
            out.push_back(kTfesc);
        } else {
            out.push_back(b);
        }
    }
    return out;
}

Bytes KissFrame(const Bytes& frame) { return Concat({{kFend}, Escape(frame), {kFend}}); }

Bytes Kiss(const std::vector<Bytes>& frames) {
    Bytes out;
    for (const Bytes& f : frames) {
        const Bytes framed = KissFrame(f);
        out.insert(out.end(), framed.begin(), framed.end());
    }
    return out;
}

Bytes Kiss(std::initializer_list<Bytes> frames) { return Kiss(std::vector<Bytes>(frames)); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string HexOf(const Bytes& frame) {
    std::string hex;
    for (std::uint8_t b : frame) {
        const auto h = HexByte(b);
        // Every byte, the last one included, is followed by a space, so a three-byte frame gives
        // nine characters.
        hex.append(h.data(), 2);
        hex.push_back(' ');
    }
    return hex;
}

std::string PastedLine(std::string_view payload, std::size_t length, char pad) {
    std::string line(kPayloadTag);
    line += payload;
    // The line is padded only when `length` exceeds the tag plus the payload. The default of 0
    // adds no padding, and a shorter `length` never truncates.
    if (length > line.size()) line.append(length - line.size(), pad);
    return line;
}

std::string PayloadOf(const Bytes& frame) {
    const std::size_t first = kPayloadOrigin + kPayloadTag.size() - 1;  // element of buffer index 31
    // The `min` clamps the start, so a frame shorter than the tag offset gives an empty payload
    // instead of reading past the end.
    std::string payload(frame.begin() + static_cast<std::ptrdiff_t>(std::min(first, frame.size())), frame.end());
    // The 'Z' tail is added whatever the frame's length.
    return payload.append(kPastedTail, 'Z');
}

}  // namespace palux::test
