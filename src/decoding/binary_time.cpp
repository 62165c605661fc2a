/*
 * Turns millisecond counts since the Unix epoch into UTC date-time text. BinaryTimeText checks the
 * 8 bytes and builds the big-endian count. UtcTimeText splits that count into days, which
 * DateOfDays turns into a date, and a time of day.
 */
#include "decoding/binary_time.h"

#include <cstdio>

namespace palux {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;

struct Date {
    std::int64_t year;
    int month;
    int day;
};

// The date of a day count since 1970-01-01 (H. Hinnant's civil_from_days).
Date DateOfDays(std::int64_t days) {
    days += 719468;
    // Subtracting first makes the division round down for negative counts; C++ division otherwise
    // rounds toward zero.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::string UtcTimeText(std::int64_t unixMs) {
    std::int64_t days = unixMs / kMsPerDay;
    std::int64_t msOfDay = unixMs % kMsPerDay;
    // Division rounds toward zero, so a negative remainder is moved into the day before. Example:
    // -1 ms gives day -1 and 86399999 ms, "1969-12-31 23:59:59.999".
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --days;
    }
    const Date d = DateOfDays(days);
    const int ms = static_cast<int>(msOfDay);
    char text[48];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d.%03d", static_cast<long long>(d.year), d.month,
                  d.day, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

std::optional<std::string> BinaryTimeText(std::span<const std::uint8_t> time) {
    if (time.size() != 8 || time[0] != 0) return std::nullopt;
    std::int64_t ms = 0;
    for (const std::uint8_t b : time) ms = (ms << 8) | b;  // below 2^56: never negative
    return UtcTimeText(ms);
}

}  // namespace palux
