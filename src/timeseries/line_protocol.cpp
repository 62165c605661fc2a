#include "timeseries/line_protocol.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace palux {
namespace {

// The shortest text that reads back as exactly v. Whole numbers, which most
// fields hold, take the much faster integer conversion (a float in the line
// protocol all the same, as it has no "i" suffix).
char* AppendNumber(char* out, double v) {
    constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
    if (v == std::trunc(v) && std::fabs(v) < kExactIntegers && !(v == 0 && std::signbit(v))) {
        return std::to_chars(out, out + 24, static_cast<std::int64_t>(v)).ptr;
    }
    return std::to_chars(out, out + 24, v).ptr;  // at most "-1.2345678901234567e-308"
}

}  // namespace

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
    for (std::size_t i = 0; i < kFieldCount; ++i) keys_[i] = EscapeLineProtocolName(kFieldTable[i].caption) + "=";
}

const LineProtocolWriter::RememberedText& LineProtocolWriter::TextOf(std::size_t field, double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const std::uint64_t mixed = bits * 0x9E3779B97F4A7C15ull;
    RememberedText& slot = remembered_[field * kRemembered + (mixed >> 56)];
    if (slot.length == 0 || std::memcmp(&slot.value, &v, sizeof v) != 0) {
        slot.value = v;
        slot.length = static_cast<std::uint8_t>(AppendNumber(slot.text, v) - slot.text);
    }
    return slot;
}

void LineProtocolWriter::AppendPoint(std::string& out, const TelemetryRecord& record, std::int64_t timeNs) {
    out += prefix_;
    bool first = true;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const double v = record.Value[i];
        if (!std::isfinite(v)) continue;
        if (!first) out += ',';
        first = false;
        out += keys_[i];
        const RememberedText& text = TextOf(i, v);
        out.append(text.text, text.length);
    }
    out += ' ';
    char number[24];
    out.append(number, std::to_chars(number, number + sizeof number, timeNs).ptr);
    out += '\n';
}

std::optional<std::int64_t> PointClock::Next(std::string_view receptionTime) {
    const auto t = ReceptionTimeNs(receptionTime);
    if (!t) return std::nullopt;
    lastPoint_ = t == lastReception_ ? lastPoint_ + 1 : *t;
    lastReception_ = t;
    return lastPoint_;
}

}  // namespace palux
