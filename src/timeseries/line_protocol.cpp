#include "timeseries/line_protocol.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

namespace palux {
namespace {

// The number of `n` digits at `at`, or nothing.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t n) {
    if (at + n > text.size()) return std::nullopt;
    int v = 0;
    for (std::size_t k = at; k < at + n; ++k) {
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
        v = v * 10 + (text[k] - '0');
    }
    return v;
}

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

std::optional<std::int64_t> ReceptionTimeNs(std::string_view text) {
    // "YYYY-MM-DD HH:MM:SS": 19 characters, separators at fixed places.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok() || *year < 1970) return std::nullopt;
    std::int64_t fraction = 0;
    if (text.size() > 19) {
        const std::size_t digits = text.size() - 20;
        if (text[19] != '.' || digits < 1 || digits > 9) return std::nullopt;
        const auto f = Digits(text, 20, digits);
        if (!f) return std::nullopt;
        fraction = *f;
        for (std::size_t k = digits; k < 9; ++k) fraction *= 10;
    }
    const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    const std::int64_t seconds = ((days * 24 + *hour) * 60 + *minute) * 60 + *second;
    return seconds * 1'000'000'000 + fraction;
}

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
