#include "timeseries/line_protocol.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "decoding/digit_pairs.h"

namespace palux {
namespace {

// Writes the decimal digits of n so that they end just before `end`;
// returns where they begin. Eight digits at a time, as four pairs that do
// not wait for one another.
char* DigitsBefore(char* end, std::uint64_t n) {
    while (n >= 100000000) {
        const std::uint64_t eight = n % 100000000;
        n /= 100000000;
        const std::uint64_t high = eight / 10000;
        const std::uint64_t low = eight % 10000;
        end -= 8;
        CopyDigitPair(high / 100, end);
        CopyDigitPair(high % 100, end + 2);
        CopyDigitPair(low / 100, end + 4);
        CopyDigitPair(low % 100, end + 6);
    }
    return PutDigitsBefore(end, n);
}

// The number of decimal digits of n (n > 0).
int DigitCount(std::uint64_t n) {
    static constexpr std::array<std::uint64_t, 20> kPowers = [] {
        std::array<std::uint64_t, 20> p{};
        p[0] = 1;
        for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
        return p;
    }();
    const int bits = 64 - __builtin_clzll(n | 1);
    const int guess = bits * 1233 >> 12;  // bits * log10(2), rounded down
    return guess + (n >= kPowers[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// The plain std::to_chars text of a finite value that is no whole number,
// written at `out` when that text is in fixed notation, as it is for every
// value of a beacon; returns its end, or nullptr (nothing written) when
// std::to_chars would choose the exponent form. The shortest digits come
// from the Dragonbox algorithm, which finds the same digits as the standard
// library's Ryu in about half the time. The digits are written in their
// places at once: copying them from a buffer just written would wait for
// the small stores to reach the cache.
char* FixedShortestChars(char* out, double v) {
    const auto decimal = fmt::detail::dragonbox::to_decimal(std::fabs(v));  // significand * 10^exponent
    if (decimal.exponent >= 0) return nullptr;  // a whole number
    const int n = DigitCount(decimal.significand);  // at most 17
    const int before = n + decimal.exponent;        // digits before the point
    // std::to_chars takes the shorter form, the fixed one when both are as long.
    const int fixedLength = before > 0 ? n + 1 : n + 2 - before;
    const int exponent = before - 1;
    const int scientificLength = n + (n > 1 ? 1 : 0) + 2 + (exponent <= -100 || exponent >= 100 ? 3 : 2);
    if (fixedLength > scientificLength) return nullptr;  // so below, at most 4 zeros follow the point
    if (v < 0) *out++ = '-';
    if (before > 0) {
        // All digits one place on, then those before the point moved back.
        DigitsBefore(out + 1 + n, decimal.significand);
        for (int i = 0; i < before; ++i) out[i] = out[i + 1];
        out[before] = '.';
        return out + n + 1;
    }
    std::memcpy(out, "0.0000", 6);
    DigitsBefore(out + fixedLength, decimal.significand);
    return out + fixedLength;
}

// The shortest text that reads back as exactly v, at `out` (room for 24
// bytes). Whole numbers, which most fields hold, take the much faster
// integer conversion (a float in the line protocol all the same, as it has
// no "i" suffix).
char* AppendNumber(char* out, double v) {
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    if (v == std::trunc(v) && std::fabs(v) < kExactIntegers && !(v == 0 && std::signbit(v))) {
        return std::to_chars(out, out + 24, static_cast<std::int64_t>(v)).ptr;
    }
    if (std::isfinite(v)) {
        if (char* end = FixedShortestChars(out, v)) return end;
    }
    return std::to_chars(out, out + 24, v).ptr;  // at most "-1.2345678901234567e-308"
}

}  // namespace

int ShortestNumberChars(double v, char* out) { return static_cast<int>(AppendNumber(out, v) - out); }

constexpr std::size_t kKeyPiece = 16;

std::string EscapeLineProtocolName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 4);
    for (const char c : name) {
        if (c == ',' || c == '=' || c == ' ') out += '\\';
        out += c;
    }
    return out;
}

LineProtocolWriter::LineProtocolWriter(std::string_view spacecraftName)
    : prefix_(std::string(kMeasurement) + ",spacecraft=" + EscapeLineProtocolName(spacecraftName) + " "),
      remembered_(kFieldCount * kRemembered, RememberedText{0.0, 0, {}}) {
    std::size_t longest = prefix_.size() + 1 + 24 + 1;  // and the time
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        keys_[i] = EscapeLineProtocolName(kFieldTable[i].caption) + "=";
        longest += 1 + keys_[i].size() + 24;  // the comma, the key and its number
        // Copied kKeyPiece bytes at a time: padded to whole pieces.
        keyLengths_[i] = keys_[i].size();
        keys_[i].resize((keyLengths_[i] + kKeyPiece - 1) / kKeyPiece * kKeyPiece, ' ');
    }
    scratch_.resize(longest + kKeyPiece);
}

char* LineProtocolWriter::PutNumber(char* at, std::size_t field, double v) {
    FieldMemory& memory = memory_[field];
    if (!memory.remembers) return AppendNumber(at, v);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const std::uint64_t mixed = bits * 0x9E3779B97F4A7C15ull;
    RememberedText& slot = remembered_[field * kRemembered + (mixed >> 56)];
    const bool found = slot.length != 0 && std::memcmp(&slot.value, &v, sizeof v) == 0;
    if (!found) {
        slot.value = v;
        slot.length = static_cast<std::uint8_t>(AppendNumber(slot.text, v) - slot.text);
    }
    if (memory.looked < kTrialValues) {
        memory.found += found ? 1 : 0;
        if (++memory.looked == kTrialValues) memory.remembers = memory.found * 2 >= kTrialValues;
    }
    std::memcpy(at, slot.text, sizeof slot.text);  // the whole slot: one fixed-size copy
    return at + slot.length;
}

void LineProtocolWriter::AppendPoint(std::string& out, const TelemetryRecord& record, std::int64_t timeNs) {
    // The point is made in one buffer, as long as the longest point can be,
    // and appended at once.
    const char* end = PutPoint(scratch_.data(), record, timeNs);
    out.append(scratch_.data(), static_cast<std::size_t>(end - scratch_.data()));
}

char* LineProtocolWriter::PutPoint(char* at, const TelemetryRecord& record, std::int64_t timeNs) {
    char* const start = at;
    const auto put = [&at](std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    put(prefix_);
    bool first = true;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const double v = record.Value[i];
        if (!std::isfinite(v)) continue;
        if (!first) *at++ = ',';
        first = false;
        const std::string& key = keys_[i];
        for (std::size_t k = 0; k < key.size(); k += kKeyPiece) std::memcpy(at + k, key.data() + k, kKeyPiece);
        at += keyLengths_[i];
        at = PutNumber(at, i, v);
    }
    if (first) return start;  // no field has a value: a point needs one
    *at++ = ' ';
    at = std::to_chars(at, at + 24, timeNs).ptr;
    *at++ = '\n';
    return at;
}

std::optional<std::int64_t> PointClock::Next(std::string_view receptionTime) {
    const auto t = ReceptionTimeNs(receptionTime);
    if (!t) return std::nullopt;
    lastPoint_ = t == lastReception_ ? lastPoint_ + 1 : *t;
    lastReception_ = t;
    return lastPoint_;
}

bool RecordPoints::Make(std::string& out, const TelemetryRecord& record) {
    out.clear();
    const auto time = clock_.Next(record.Time);
    if (!time) {
        ++untimed_;
        return false;
    }
    writer_.AppendPoint(out, record, *time);
    return !out.empty();
}

}  // namespace palux
