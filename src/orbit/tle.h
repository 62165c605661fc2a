#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palux {

// One two-line element set, its fields as the lines give them (degrees,
// revolutions per day) and its epoch worked out as a UTC Julian date.
struct Tle {
    std::string name;  // from the title line of a three-line set, else empty
    int norad = 0;
    char classification = 'U';
    std::string designator;  // international designator, may be empty
    int epochYear = 0;       // four digits
    double epochDay = 0.0;   // day of the year, 1.0 = 1 January 00:00
    double meanMotionDot = 0.0;       // first derivative / 2, rev/day^2
    double meanMotionDotDot = 0.0;    // second derivative / 6, rev/day^3
    double bstar = 0.0;               // drag term, 1/Earth radii
    int ephemerisType = 0;
    int elementSet = 0;
    double inclinationDeg = 0.0;
    double raanDeg = 0.0;
    double eccentricity = 0.0;
    double argPerigeeDeg = 0.0;
    double meanAnomalyDeg = 0.0;
    double meanMotion = 0.0;  // rev/day
    int revolution = 0;

    // The epoch as a Julian date split into a whole part ending in .5
    // (midnight) and the fraction of the day, so that no precision is lost.
    double epochJdMidnight = 0.0;
    double epochJdFraction = 0.0;

    // The epoch in seconds since 1970-01-01 00:00 UTC.
    double EpochUnixSeconds() const;
};

// A reading error: the 1-based line of the text and what is wrong with it.
struct TleError {
    int line = 0;
    std::string message;
};

// What a reader gives back: the sets read, or the first error.
struct TleReadResult {
    std::vector<Tle> sets;
    std::optional<TleError> error;
};

// What the reading checks. Checksums can be left unchecked for element sets
// that were edited by hand, such as test sets.
struct TleChecks {
    bool checksum = true;
};

// The checksum of a line: the sum of its first 68 characters' digits, with
// 1 for each '-', modulo 10.
int TleChecksum(std::string_view line);

// One element set from its two lines (trailing blanks and CR allowed).
// `firstLine` is the number the first line has in its text, for errors.
struct TleParse {
    std::optional<Tle> tle;
    TleError error;
};
TleParse ParseTle(std::string_view line1, std::string_view line2, std::string_view name = {}, int firstLine = 1,
                  TleChecks checks = {});

// All element sets of a text in the 2-line or 3-line form (a title line,
// optionally starting with "0 ", before each pair). Blank lines are skipped.
TleReadResult ReadTles(std::string_view text, TleChecks checks = {});

// The set of a text whose title or NORAD number matches; nullptr when none.
const Tle* FindTleByName(const std::vector<Tle>& sets, std::string_view name);
const Tle* FindTleByNorad(const std::vector<Tle>& sets, int norad);
// The set of a spacecraft: the one with its NORAD number when that is known,
// else the one titled with its name; nullptr when none fits.
const Tle* FindSpacecraftTle(const std::vector<Tle>& sets, std::string_view name, std::optional<std::uint32_t> norad);

// All element sets of the file at `path` (the bytes of a local path). A file
// that cannot be read gives an error at line 0 that says why.
TleReadResult ReadTleFile(const std::string& path);
// "sets.tle line 2: the checksum is 2 but the line ends in 3"; for an error
// at line 0 "sets.tle: " and the message.
std::string TleProblemText(std::string_view path, const TleError& error);

}  // namespace palux
