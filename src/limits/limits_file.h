#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "decoding/field_table.h"

namespace palux {

// A value's state against its field's limits, in the words that files,
// lines and the window show (AlarmStateName).
enum class AlarmState : unsigned char { Green, YellowLow, YellowHigh, RedLow, RedHigh };

std::string_view AlarmStateName(AlarmState state);  // "GREEN", "YELLOW_LOW", ...
constexpr bool IsRed(AlarmState s) { return s == AlarmState::RedLow || s == AlarmState::RedHigh; }
constexpr bool IsYellow(AlarmState s) { return s == AlarmState::YellowLow || s == AlarmState::YellowHigh; }

// The limits of one field; a side without a number has no limit.
struct FieldLimits {
    int field = 0;  // field index
    std::optional<double> redLow, yellowLow, yellowHigh, redHigh;
    int persistence = 1;  // consecutive records of a new state before it is reported
};

// The limits of a limits file, one entry per field in the order of the file.
struct LimitSet {
    std::vector<FieldLimits> fields;
};

// Why a limits file is refused.
enum class LimitsProblem {
    NotUtf8,
    BadHeader,
    CellCount,       // a line without exactly six cells
    UnknownField,    // no column of the CSV has this caption
    TextField,       // a column whose values are not numbers (times, dates, flags, names)
    BadNumber,
    OutOfOrder,      // not red_low <= yellow_low <= yellow_high <= red_high
    DuplicateField,
    BadPersistence,
};

struct LimitsError {
    LimitsProblem problem;
    int line = 0;        // 1-based line of the file
    std::string detail;  // what was found, for the message
};

using LimitsParse = std::variant<LimitSet, LimitsError>;

// The limits file's required first line (after comments and empty lines).
inline constexpr std::string_view kLimitsHeader = "field,red_low,yellow_low,yellow_high,red_high,persistence";

// Largest persistence taken; more is refused as a bad persistence.
inline constexpr int kMaxPersistence = 1000000;

// Reads the text of a limits file: UTF-8 (a leading byte order mark is
// skipped), LF or CR LF line ends; lines that start with "#" and empty
// lines are ignored; the first other line is exactly kLimitsHeader; then one
// line per field: its CSV caption, four limits in C form ("." as decimal
// mark, an optional exponent) or empty, and a persistence of at least 1 or
// empty for 1. Blanks around a cell are ignored. Any other content refuses
// the whole file, naming the first bad line.
LimitsParse ParseLimits(std::string_view text);

// "limits.csv:7: limits out of order (yellow_low 5.5 below red_low 6)".
std::string LimitsErrorMessage(std::string_view file, const LimitsError& error);

// Whether a field has a column in the CSV (fields 2 to 94), and whether it
// can have limits: a column of numbers (fields 3 to 94 whose value boxes
// show a number). Field 2's column holds the reception time.
bool HasCsvColumn(int field);
bool IsNumericField(int field);

// The field whose caption is `caption`, or nothing.
std::optional<int> FieldOfCaption(std::string_view caption);

// The limit that a value in `state` crossed: red_low for RedLow and so on;
// nothing for Green.
std::optional<double> CrossedLimit(const FieldLimits& limits, AlarmState state);
// "red_low", ...; empty for Green.
std::string_view LimitName(AlarmState state);

}  // namespace palux
