#include "orbit/tle.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace palux {

namespace {

// Every line must have exactly this many characters once trailing blanks and CR are cut, so each
// field's fixed columns, up to the checksum in column 69, always lie inside the line.
constexpr std::size_t kLineLength = 69;

// Cuts spaces, tabs, CR and LF from the end, so CRLF text and padded lines still measure 69
// characters.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// Only spaces are cut from the front, while the end also loses tabs, CR and LF.
std::string_view Trim(std::string_view s) {
    s = TrimRight(s);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

// An empty run does not count as all digits, so callers that allow an empty part test for that
// first.
bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// How a field's text is written.
enum class Form {
    Integer,        // digits, blank allowed only where `blankOk`
    Decimal,        // [-]ddd.dddd
    PointFraction,  // [-].dddddddd (the leading zero left out)
    LeadingPoint,   // ddddddd, a decimal point before the first digit
    Exponent,       // [-]ddddd[-+]d: -0.ddddd * 10^(-+d)
};

// One field of a line: its columns (1-based, inclusive), name and range.
struct ColumnField {
    int first;
    int last;
    const char* name;
    Form form;
    double min;
    double max;
    // When false the maximum itself is refused, as for an epoch day below 367 or an eccentricity
    // below 1.
    bool maxInclusive = true;
    // A blank field then reads as 0 instead of failing.
    bool blankOk = false;
};

// Line 1 and line 2 fields with numbers.
constexpr ColumnField kNorad{3, 7, "satellite number", Form::Integer, 0, 99999};
// Two digits; ParseTle picks the century.
constexpr ColumnField kEpochYear{19, 20, "epoch year", Form::Integer, 0, 99};
// This range allows day 366.x in any year; ParseTle then narrows it to the length of the epoch's
// own year.
constexpr ColumnField kEpochDay{21, 32, "epoch day", Form::Decimal, 1.0, 367.0, false};
constexpr ColumnField kNdot{34, 43, "first derivative of the mean motion", Form::PointFraction, -1.0, 1.0};
constexpr ColumnField kNddot{45, 52, "second derivative of the mean motion", Form::Exponent, -1.0, 1.0};
constexpr ColumnField kBstar{54, 61, "drag term", Form::Exponent, -1.0, 1.0};
constexpr ColumnField kEphemeris{63, 63, "ephemeris type", Form::Integer, 0, 9, true, true};
constexpr ColumnField kElementSet{65, 68, "element set number", Form::Integer, 0, 9999, true, true};
constexpr ColumnField kInclination{9, 16, "inclination", Form::Decimal, 0.0, 180.0};
constexpr ColumnField kRaan{18, 25, "right ascension of the node", Form::Decimal, 0.0, 360.0};
constexpr ColumnField kEccentricity{27, 33, "eccentricity", Form::LeadingPoint, 0.0, 1.0, false};
constexpr ColumnField kArgPerigee{35, 42, "argument of perigee", Form::Decimal, 0.0, 360.0};
constexpr ColumnField kMeanAnomaly{44, 51, "mean anomaly", Form::Decimal, 0.0, 360.0};
// 0 passes this range; ParseTle refuses it separately, so that message says the value must be
// above 0.
constexpr ColumnField kMeanMotion{53, 63, "mean motion", Form::Decimal, 0.0, 20.0};
constexpr ColumnField kRevolution{64, 68, "revolution number", Form::Integer, 0, 99999, true, true};

// Reads a number in the form of its field; nullopt when the text is not one.
std::optional<double> ReadForm(std::string_view raw, Form form, bool blankOk) {
    // Blank text gives 0 only when the field allows blanks; otherwise it is not a number.
    std::string_view s = Trim(raw);
    if (s.empty()) {
        if (blankOk) return 0.0;
        return std::nullopt;
    }
    bool negative = false;
    // A leading sign is taken only for the signed forms; for Integer and LeadingPoint a '-' stays
    // in the text and fails the digit test. The sign is applied at the end, so the parsers below
    // see only unsigned text.
    if (form != Form::Integer && form != Form::LeadingPoint && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    double value = 0.0;
    switch (form) {
        case Form::Integer:
        case Form::LeadingPoint: {
            if (!AllDigits(s)) return std::nullopt;
            std::from_chars(s.data(), s.data() + s.size(), value);
            // Example: eccentricity "0006703" reads as 6703, and dividing by 10^7 gives 0.0006703.
            if (form == Form::LeadingPoint) value /= std::pow(10.0, static_cast<double>(s.size()));
            break;
        }
        case Form::Decimal:
        case Form::PointFraction: {
            const std::size_t point = s.find('.');
            if (point == std::string_view::npos) return std::nullopt;
            // The fraction form accepts ".00002182" or "0.00002182" but not "1.5" or "12.0".
            if (form == Form::PointFraction && point != 0 && !(point == 1 && s[0] == '0')) return std::nullopt;
            const std::string_view whole = s.substr(0, point);
            const std::string_view fraction = s.substr(point + 1);
            if (!(whole.empty() || AllDigits(whole)) || !(fraction.empty() || AllDigits(fraction))) return std::nullopt;
            // A lone "." has passed the digit tests because both of its parts are empty, so it is
            // refused here.
            if (whole.empty() && fraction.empty()) return std::nullopt;
            const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
            // from_chars must use up the whole text; a partial parse or an out-of-range value is
            // not a number.
            if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return std::nullopt;
            break;
        }
        case Form::Exponent: {
            // The shortest text is one mantissa digit, an exponent sign and an exponent digit.
            if (s.size() < 3) return std::nullopt;
            // Example: "-11606-4" has already lost its leading '-', leaving mantissa "11606", sign
            // '-' and digit '4'. m becomes 0.11606 and the value 0.11606e-4, which is negated at
            // the end to -1.1606e-5.
            const char sign = s[s.size() - 2];
            const std::string_view mantissa = s.substr(0, s.size() - 2);
            const char digit = s.back();
            if ((sign != '-' && sign != '+') || !AllDigits(mantissa) || !std::isdigit(static_cast<unsigned char>(digit))) {
                return std::nullopt;
            }
            double m = 0.0;
            std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), m);
            m /= std::pow(10.0, static_cast<double>(mantissa.size()));
            const int exponent = (digit - '0') * (sign == '-' ? -1 : 1);
            value = m * std::pow(10.0, exponent);
            break;
        }
    }
    return negative ? -value : value;
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Up to ten significant digits, so messages show values such as 366.5 without trailing zeros.
std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// A field's value, or an error message naming it.
struct FieldRead {
    double value = 0.0;
    std::string error;
};

// The columns are cut straight from the line, which CheckLine has already held to 69 characters.
// An error names the field and its columns and quotes the raw text, or gives the value and the
// allowed range, as in "the inclination (columns 9-16) 181 is out of range 0 to 180".
FieldRead ReadField(std::string_view line, const ColumnField& field) {
    const std::string_view raw = line.substr(static_cast<std::size_t>(field.first - 1),
                                             static_cast<std::size_t>(field.last - field.first + 1));
    const std::string where = " (columns " + std::to_string(field.first) + "-" + std::to_string(field.last) + ")";
    const auto value = ReadForm(raw, field.form, field.blankOk);
    if (!value) return {0.0, std::string("the ") + field.name + where + " is not a number: " + Quote(raw)};
    const bool aboveMax = field.maxInclusive ? *value > field.max : *value >= field.max;
    if (*value < field.min || aboveMax) {
        return {0.0, std::string("the ") + field.name + where + " " + Number(*value) + " is out of range " +
                         Number(field.min) + (field.maxInclusive ? " to " : " to below ") + Number(field.max)};
    }
    return {*value, {}};
}

// Gregorian rule: 2000 and 2024 are leap years, and 1900 is not.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Julian date of 1 January 00:00 of a Gregorian year.
double JulianDateOfNewYear(int year) {
    // The usual day-count formula, with month 1 and day 1 folded into constants. Example: 2000
    // gives 734000 - 3500 + 30 + 1 + 1721013.5 = 2451544.5, the Julian date of 2000-01-01 00:00.
    return 367.0 * year - std::floor(7.0 * year * 0.25) + std::floor(275.0 / 9.0) + 1.0 + 1721013.5;
}

// Checks one line's shape: length, line number and checksum.
std::string CheckLine(std::string_view line, char number, TleChecks checks) {
    // Length is checked first, so the indexing of columns 1, 2 and 69 below stays inside the line.
    if (line.size() != kLineLength) {
        return "a line of an element set has " + std::to_string(kLineLength) + " characters, this one has " +
               std::to_string(line.size());
    }
    if (line[0] != number || line[1] != ' ') {
        return std::string("the line should start with \"") + number + " \"";
    }
    // With the check off, column 69 may hold anything, even a non-digit.
    if (checks.checksum) {
        const char last = line[68];
        if (!std::isdigit(static_cast<unsigned char>(last))) return "the checksum (column 69) is not a digit";
        const int sum = TleChecksum(line);
        if (sum != last - '0') {
            return "the checksum is " + std::to_string(sum) + " but the line ends in " + std::string(1, last);
        }
    }
    return {};
}

}  // namespace

double Tle::EpochUnixSeconds() const {
    // 2440587.5 is the Julian date of 1970-01-01 00:00. Taking it from the midnight part before
    // adding the fraction keeps the large Julian number away from the fraction.
    return (epochJdMidnight - 2440587.5) * 86400.0 + epochJdFraction * 86400.0;
}

int TleChecksum(std::string_view line) {
    int sum = 0;
    // Column 69, which holds the checksum itself, is not counted, nor is anything after it.
    // Letters, spaces, '.' and '+' add nothing, and shorter text sums only what it has.
    for (std::size_t i = 0; i < line.size() && i < 68; ++i) {
        const char c = line[i];
        if (c >= '0' && c <= '9') sum += c - '0';
        if (c == '-') sum += 1;
    }
    return sum % 10;
}

TleParse ParseTle(std::string_view line1In, std::string_view line2In, std::string_view name, int firstLine,
                  TleChecks checks) {
    TleParse out;
    const std::string_view line1 = TrimRight(line1In);
    const std::string_view line2 = TrimRight(line2In);
    // Records the error and returns a copy of `out`, whose tle is still empty, so every early
    // return reports failure.
    auto fail = [&out](int line, std::string message) {
        out.error = {line, std::move(message)};
        return out;
    };
    if (std::string e = CheckLine(line1, '1', checks); !e.empty()) return fail(firstLine, e);
    if (std::string e = CheckLine(line2, '2', checks); !e.empty()) return fail(firstLine + 1, e);

    Tle t;
    t.name = std::string(Trim(name));
    // Each field of line 1, then of line 2, in column order.
    struct Slot {
        const ColumnField* field;
        double* value;
    };
    // Fields that Tle keeps as ints, or does not keep at all, are read as doubles first and
    // converted once every check has passed.
    double norad1 = 0, norad2 = 0, year = 0, ephemeris = 0, elementSet = 0, revolution = 0;
    const Slot line1Fields[] = {{&kNorad, &norad1},         {&kEpochYear, &year},
                                {&kEpochDay, &t.epochDay},   {&kNdot, &t.meanMotionDot},
                                {&kNddot, &t.meanMotionDotDot}, {&kBstar, &t.bstar},
                                {&kEphemeris, &ephemeris},   {&kElementSet, &elementSet}};
    const Slot line2Fields[] = {{&kNorad, &norad2},           {&kInclination, &t.inclinationDeg},
                                {&kRaan, &t.raanDeg},          {&kEccentricity, &t.eccentricity},
                                {&kArgPerigee, &t.argPerigeeDeg}, {&kMeanAnomaly, &t.meanAnomalyDeg},
                                {&kMeanMotion, &t.meanMotion},  {&kRevolution, &revolution}};
    // Fields are read in column order and the first bad one ends parsing, so its message is the
    // one returned.
    for (const Slot& s : line1Fields) {
        FieldRead r = ReadField(line1, *s.field);
        if (!r.error.empty()) return fail(firstLine, r.error);
        *s.value = r.value;
    }
    const char classification = line1[7];
    if (classification != 'U' && classification != 'C' && classification != 'S') {
        return fail(firstLine, "the classification (column 8) should be U, C or S, not " +
                                   Quote(line1.substr(7, 1)));
    }
    for (const Slot& s : line2Fields) {
        FieldRead r = ReadField(line2, *s.field);
        if (!r.error.empty()) return fail(firstLine + 1, r.error);
        *s.value = r.value;
    }
    if (norad1 != norad2) {
        return fail(firstLine + 1, "the satellite number " + Number(norad2) + " differs from line 1's " +
                                       Number(norad1));
    }
    if (t.meanMotion <= 0.0) return fail(firstLine + 1, "the mean motion (columns 53-63) must be above 0");

    t.norad = static_cast<int>(norad1);
    t.classification = classification;
    t.designator = std::string(Trim(line1.substr(9, 8)));
    // Two-digit years 57 to 99 become 1957 to 1999, and 00 to 56 become 2000 to 2056; for example
    // "24" gives 2024.
    t.epochYear = static_cast<int>(year) + (year < 57 ? 2000 : 1900);
    const double daysInYear = IsLeapYear(t.epochYear) ? 366.0 : 365.0;
    // Day 1.0 is 1 January 00:00, so a 365-day year allows only days below 366.0. For example, day
    // 366.5 fails for 2023 but passes for 2024.
    if (t.epochDay >= daysInYear + 1.0) {
        return fail(firstLine, "the epoch day (columns 21-32) " + Number(t.epochDay) + " is past the end of " +
                                   std::to_string(t.epochYear));
    }
    t.ephemerisType = static_cast<int>(ephemeris);
    t.elementSet = static_cast<int>(elementSet);
    t.revolution = static_cast<int>(revolution);

    // Example: day 24.25 of 2024 gives the Julian date of 1 January 2024 plus 23 as the midnight
    // part and 0.25 as the fraction.
    const double wholeDays = std::floor(t.epochDay);
    t.epochJdMidnight = JulianDateOfNewYear(t.epochYear) + (wholeDays - 1.0);
    t.epochJdFraction = t.epochDay - wholeDays;
    out.tle = std::move(t);
    return out;
}

TleReadResult ReadTles(std::string_view text, TleChecks checks) {
    // The text cut into lines with their numbers, blank lines left out.
    struct Line {
        int number;
        std::string_view text;
    };
    std::vector<Line> lines;
    int number = 0;
    // Line numbers count every line, blank ones included, so errors point at the real line of the
    // text. Lines are split on LF, and TrimRight removes any CR.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        ++number;
        if (!Trim(line).empty()) lines.push_back({number, TrimRight(line)});
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }

    TleReadResult result;
    auto startsAs = [](std::string_view l, char c) { return l.size() >= 2 && l[0] == c && l[1] == ' '; };
    for (std::size_t i = 0; i < lines.size();) {
        std::string_view name;
        if (!startsAs(lines[i].text, '1')) {
            name = lines[i].text;
            // The "0 " prefix of the three-line form is dropped from the title.
            if (name.size() >= 2 && name[0] == '0' && name[1] == ' ') name.remove_prefix(2);
            if (Trim(name).size() > 69) {
                result.error = TleError{lines[i].number, "a title line has at most 69 characters"};
                return result;
            }
            ++i;
            if (i >= lines.size() || !startsAs(lines[i].text, '1')) {
                // When the title was the last line of the text, the error is put on the title's
                // own line.
                const int at = i < lines.size() ? lines[i].number : lines[i - 1].number;
                result.error = TleError{at, "line 1 of an element set (starting with \"1 \") was expected"};
                return result;
            }
        }
        if (i + 1 >= lines.size()) {
            result.error = TleError{lines[i].number, "line 2 of the element set is missing"};
            return result;
        }
        TleParse p = ParseTle(lines[i].text, lines[i + 1].text, name, lines[i].number, checks);
        if (!p.tle) {
            // The second line's own number, even where blank lines came between.
            if (p.error.line != lines[i].number) p.error.line = lines[i + 1].number;
            // Reading stops at the first bad set, and the sets read before it stay in result.sets
            // alongside the error.
            result.error = std::move(p.error);
            return result;
        }
        result.sets.push_back(std::move(*p.tle));
        i += 2;
    }
    if (result.sets.empty() && !result.error) result.error = TleError{0, "the text holds no element set"};
    return result;
}

// A name matches when it has the same length and the same letters ignoring ASCII case. Only the
// searched name is trimmed, because ParseTle already trimmed each title. The first match is
// returned, and the pointer stays valid only while the vector is not changed.
const Tle* FindTleByName(const std::vector<Tle>& sets, std::string_view name) {
    const std::string_view wanted = Trim(name);
    for (const Tle& t : sets) {
        if (t.name.size() != wanted.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < wanted.size() && same; ++i) {
            same = std::toupper(static_cast<unsigned char>(t.name[i])) ==
                   std::toupper(static_cast<unsigned char>(wanted[i]));
        }
        if (same) return &t;
    }
    return nullptr;
}

const Tle* FindTleByNorad(const std::vector<Tle>& sets, int norad) {
    for (const Tle& t : sets) {
        if (t.norad == norad) return &t;
    }
    return nullptr;
}

const Tle* FindSpacecraftTle(const std::vector<Tle>& sets, std::string_view name, std::optional<std::uint32_t> norad) {
    // When a NORAD number is given the name is not used at all, even if no set has that number.
    return norad ? FindTleByNorad(sets, static_cast<int>(*norad)) : FindTleByName(sets, name);
}

TleReadResult ReadTleFile(const std::string& path) {
    // Binary mode keeps CR bytes, and line reading then cuts them as trailing blanks.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {{}, TleError{0, std::string("cannot be read: ") + std::strerror(errno)}};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return {{}, TleError{0, std::string("cannot be read: ") + std::strerror(errno)}};
    // Checksums are always checked for files, since ReadTles gets the default checks.
    return ReadTles(text.str());
}

std::string TleProblemText(std::string_view path, const TleError& error) {
    std::string text(path);
    if (error.line > 0) text += " line " + std::to_string(error.line);
    return text + ": " + error.message;
}

}  // namespace palux
