/*
 * Converts between Unix milliseconds and proleptic Gregorian UTC date and time fields, and between
 * both and the text form "YYYY-MM-DD HH:MM:SS.fff". Days are counted in years that begin in March,
 * so a leap day falls at the end of its year. 719468 is the number of days from 0000-03-01 to
 * 1970-01-01. As a check, DaysFromCivil(1970, 1, 1) gives y = 1969, era 4, yoe 369, doy 306, doe
 * 135080, and 4*146097 + 135080 - 719468 = 0.
 */
#include "mklog/civil_time.h"

#include <cstdio>

#include "decoding/reception_time.h"

namespace palux {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

// C++ division truncates toward zero; this rounds down instead. For example, FloorDiv(-1,
// 86400000) is -1, so the millisecond before the epoch falls on day -1 at 23:59:59.999.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Days-from-civil in the proleptic Gregorian calendar, with years counted
// in eras of 400 years so that the arithmetic stays exact.
std::int64_t DaysFromCivil(int year, int month, int day) {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    // March maps to 0 and February to 11, the last month of the shifted year.
    const std::int64_t mp = (month + 9) % 12;
    // Gives the days before the month in the shifted year: for April, mp is 1 and (153+2)/5 = 31.
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilTime CivilFromUnixMs(std::int64_t unixMs) {
    const std::int64_t days = FloorDiv(unixMs, kMsPerDay);
    std::int64_t msOfDay = unixMs - days * kMsPerDay;
    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days of the era before dividing by 365, so the last day of a 366-day year
    // still maps to its own year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the shifted year before, so a year is added back for them.
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(msOfDay / 3'600'000);
    msOfDay %= 3'600'000;
    t.minute = static_cast<int>(msOfDay / 60'000);
    msOfDay %= 60'000;
    t.second = static_cast<int>(msOfDay / 1000);
    t.millisecond = static_cast<int>(msOfDay % 1000);
    return t;
}

std::int64_t UnixMsFromCivil(const CivilTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * kMsPerDay + t.hour * 3'600'000LL + t.minute * 60'000LL +
           t.second * 1000LL + t.millisecond;
}

std::optional<std::int64_t> ParseTimeText(std::string_view text) {
    // At most three decimals ("YYYY-MM-DD HH:MM:SS.fff"), years to 2099.
    if (text.size() > 23 || text.substr(0, 4) > "2099") return std::nullopt;
    const auto ns = ReceptionTimeNs(text);
    if (!ns) return std::nullopt;
    return *ns / 1'000'000;
}

std::string TimeText(std::int64_t unixMs) {
    const CivilTime t = CivilFromUnixMs(unixMs);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    // Gives exactly the 23-character form that ParseTimeText accepts.
    return text;
}

}  // namespace palux
