/*
 * Parses reception timestamps of the form yyyy-MM-dd HH:mm:ss with an optional dot and fraction,
 * checking every separator, digit and calendar limit, and converts them to counts since 1970 UTC.
 * ParseTimeText does all the checking and splits the result into whole seconds and nanoseconds.
 * The two public functions differ only in how many fraction digits they accept, the unit they
 * return and whether times before 1970 pass.
 */
#include "decoding/reception_time.h"

namespace palux {
namespace {

// Digits text[at..at+count) as a number, or -1 if any is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    // count is at most 9 here, so the value stays below 10^9 and fits an int.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must already be 1..12; ParseTimeText checks this before calling.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Counts years from March, so that February and its leap day end the year. Example for
    // 1970-01-01: y is 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

// Seconds since 1970 and the fraction in nanoseconds of "yyyy-MM-dd
// HH:mm:ss[.f]" with 1 to `maxFractionDigits` fraction digits.
struct TimeParts {
    std::int64_t seconds;
    std::int64_t nanoseconds;
};

std::optional<TimeParts> ParseTimeText(std::string_view text, std::size_t maxFractionDigits) {
    constexpr std::size_t kWholeSeconds = 19;  // "yyyy-MM-dd HH:mm:ss"
    // Refuses text that is too short before any of the fixed positions up to index 18 are read.
    if (text.size() < kWholeSeconds) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    const int hour = Digits(text, 11, 2);
    const int minute = Digits(text, 14, 2);
    const int second = Digits(text, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return std::nullopt;
    }
    if (day > DaysInMonth(year, month)) return std::nullopt;

    std::int64_t nanoseconds = 0;
    if (text.size() > kWholeSeconds) {
        // text is longer than 19 characters here, so the subtraction cannot wrap. A lone trailing
        // dot gives 0 digits and is refused.
        const std::size_t digits = text.size() - kWholeSeconds - 1;
        if (text[kWholeSeconds] != '.' || digits < 1 || digits > maxFractionDigits) return std::nullopt;
        const int fraction = Digits(text, kWholeSeconds + 1, digits);
        if (fraction < 0) return std::nullopt;
        // Scaled up to nine digits: ".125" gives 125 * 10^6 = 125000000 ns.
        nanoseconds = fraction;
        for (std::size_t i = digits; i < 9; ++i) nanoseconds *= 10;  // ".5" is 500 ms
    }
    const std::int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return TimeParts{seconds, nanoseconds};
}

}  // namespace

std::optional<std::int64_t> ParseReceptionTime(std::string_view text) {
    const auto t = ParseTimeText(text, 3);
    if (!t) return std::nullopt;
    // With at most 3 fraction digits the division drops nothing; for example, 125000000 ns becomes
    // 125 ms.
    return t->seconds * 1000 + t->nanoseconds / 1'000'000;
}

std::optional<std::int64_t> ReceptionTimeNs(std::string_view text) {
    const auto t = ParseTimeText(text, 9);
    // The sign check refuses times before 1970.
    if (!t || t->seconds < 0) return std::nullopt;
    return t->seconds * 1'000'000'000 + t->nanoseconds;
}

}  // namespace palux
