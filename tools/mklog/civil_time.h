#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace palux {

// UTC calendar time without leap seconds, as the ground station writes it.
struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Days from 1970-01-01 to the given date of the Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day);

CivilTime CivilFromUnixMs(std::int64_t unixMs);
std::int64_t UnixMsFromCivil(const CivilTime& t);

// "YYYY-MM-DD HH:MM:SS" with an optional ".fff" (1 to 3 digits), years
// 1970 to 2099; nothing when the text is not such a time.
std::optional<std::int64_t> ParseTimeText(std::string_view text);

// "YYYY-MM-DD HH:MM:SS.fff", the reception time text of a timestamp frame.
std::string TimeText(std::int64_t unixMs);

}  // namespace palux
