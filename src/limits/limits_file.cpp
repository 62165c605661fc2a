/*
 * Parses a limits file: an optional UTF-8 byte-order mark, comment and empty lines, one fixed
 * header line, then one line per field. Each field line has six comma-separated cells: caption,
 * four limits and persistence. ParseLimits walks the text line by line, checks UTF-8 and the
 * header, hands each row to ParseRow, and rejects a field given twice. The first problem ends the
 * parse with a LimitsError carrying the line number, which LimitsErrorMessage turns into
 * file:line: text. The other functions map alarm states to names and limits and decide which
 * fields may carry limits.
 */
#include "limits/limits_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace palux {
namespace {

// Fields whose value boxes show a date, a flag or a name instead of a number.
constexpr std::array<int, 12> kTextFields{1, 7, 8, 15, 16, 29, 36, 37, 38, 63, 92, 94};
// HasCsvColumn accepts this field, but IsNumericField starts above it, so it can never take
// limits.
constexpr int kFirstCsvField = 2;  // its column carries the reception time
constexpr std::size_t kCellCount = 6;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or code
// points beyond U+10FFFF).
bool IsUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int more = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2, cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3, cp = b & 0x07;
        } else {
            return false;
        }
        // Needs i + more to be a valid index, so that all continuation bytes lie inside the
        // string; a sequence cut off at the end fails.
        if (i + static_cast<std::size_t>(more) >= s.size()) return false;
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Rejects overlong three- and four-byte forms and UTF-16 surrogate code points. Example:
        // E0 80 80 decodes to 0, which is below 0x800, so it fails.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// A number in C form: [sign] digits [. digits] [e [sign] digits], with at
// least one digit before or after the point; finite.
std::optional<double> ParseCNumber(std::string_view s) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t mantissaStart = i;
    // Digits before and after the point are counted together, so ".5" and "5." pass this check but
    // a lone "." does not.
    std::size_t count = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        count += digits();
    }
    if (count == 0) return std::nullopt;
    // An exponent marker needs at least one digit after its optional sign, so "1e" and "1e+" fail.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // from_chars takes no "+" sign.
    const bool negative = mantissaStart > 0 && s[0] == '-';
    const std::string_view unsignedPart = s.substr(mantissaStart);
    double v = 0;
    const auto [end, ec] = std::from_chars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), v);
    // An out-of-range value such as 1e400 makes from_chars report an error, and non-finite results
    // are refused as well.
    if (ec != std::errc() || end != unsignedPart.data() + unsignedPart.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

std::string NumberText(double v) {
    char buffer[32];
    // to_chars with no format gives the shortest text that reads back as the same double; "?"
    // stands for a failed conversion.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// Every comma splits and there is no quoting: "a,,b" gives three cells with an empty middle one,
// and an empty line gives one empty cell.
std::vector<std::string_view> SplitCells(std::string_view line) {
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            cells.push_back(line.substr(start));
            return cells;
        }
        cells.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

constexpr std::array<std::string_view, 4> kLimitNames{"red_low", "yellow_low", "yellow_high", "red_high"};

// The limits of one line after the header, or the problem with it.
std::variant<FieldLimits, LimitsError> ParseRow(std::string_view line, int lineNumber) {
    const auto fail = [&](LimitsProblem p, std::string detail) {
        return LimitsError{p, lineNumber, std::move(detail)};
    };
    const std::vector<std::string_view> cells = SplitCells(line);
    // Needs exactly six cells; a trailing comma adds a seventh, empty cell and fails.
    if (cells.size() != kCellCount) {
        return fail(LimitsProblem::CellCount, std::to_string(cells.size()) + " cells");
    }
    const std::string_view caption = Trimmed(cells[0]);
    const std::optional<int> field = FieldOfCaption(caption);
    // A caption must match the field table exactly after trimming, case included; a field without
    // a CSV column counts as unknown.
    if (!field || !HasCsvColumn(*field)) return fail(LimitsProblem::UnknownField, "\"" + std::string(caption) + "\"");
    if (!IsNumericField(*field)) return fail(LimitsProblem::TextField, "\"" + std::string(caption) + "\"");

    FieldLimits limits;
    limits.field = *field;
    // Pointers to the four optional limits, in file order, let one loop parse the cells and
    // another compare them.
    std::array<std::optional<double>*, 4> slots{&limits.redLow, &limits.yellowLow, &limits.yellowHigh,
                                                &limits.redHigh};
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const std::string_view cell = Trimmed(cells[k + 1]);
        // An empty cell leaves that limit absent, which the evaluator treats as infinite.
        if (cell.empty()) continue;
        *slots[k] = ParseCNumber(cell);
        if (!*slots[k]) {
            return fail(LimitsProblem::BadNumber, std::string(kLimitNames[k]) + " \"" + std::string(cell) + "\"");
        }
    }
    // Each given limit against every later given one.
    for (std::size_t a = 0; a < slots.size(); ++a) {
        for (std::size_t b = a + 1; b < slots.size(); ++b) {
            if (*slots[a] && *slots[b] && **slots[b] < **slots[a]) {
                return fail(LimitsProblem::OutOfOrder, std::string(kLimitNames[b]) + " " + NumberText(**slots[b]) +
                                                           " below " + std::string(kLimitNames[a]) + " " +
                                                           NumberText(**slots[a]));
            }
        }
    }
    // An empty persistence cell keeps the FieldLimits default.
    const std::string_view persistence = Trimmed(cells[5]);
    if (!persistence.empty()) {
        int n = 0;
        const auto [end, ec] = std::from_chars(persistence.data(), persistence.data() + persistence.size(), n);
        // The digits-only check rules out a minus sign, which from_chars for int would accept; a
        // value too large for int makes from_chars fail.
        const bool digitsOnly = std::all_of(persistence.begin(), persistence.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
        if (!digitsOnly || ec != std::errc() || end != persistence.data() + persistence.size() || n < 1 ||
            n > kMaxPersistence) {
            return fail(LimitsProblem::BadPersistence, "\"" + std::string(persistence) + "\"");
        }
        limits.persistence = n;
    }
    return limits;
}

}  // namespace

std::string_view AlarmStateName(AlarmState state) {
    switch (state) {
        case AlarmState::Green: return "GREEN";
        case AlarmState::YellowLow: return "YELLOW_LOW";
        case AlarmState::YellowHigh: return "YELLOW_HIGH";
        case AlarmState::RedLow: return "RED_LOW";
        case AlarmState::RedHigh: return "RED_HIGH";
    }
    // Reached only for a value that matches none of the enumerators.
    return "GREEN";
}

// Each non-GREEN state names the limit whose crossing produces it; GREEN names none.
std::string_view LimitName(AlarmState state) {
    switch (state) {
        case AlarmState::Green: return "";
        case AlarmState::RedLow: return kLimitNames[0];
        case AlarmState::YellowLow: return kLimitNames[1];
        case AlarmState::YellowHigh: return kLimitNames[2];
        case AlarmState::RedHigh: return kLimitNames[3];
    }
    return "";
}

std::optional<double> CrossedLimit(const FieldLimits& limits, AlarmState state) {
    switch (state) {
        case AlarmState::Green: return std::nullopt;
        case AlarmState::RedLow: return limits.redLow;
        case AlarmState::YellowLow: return limits.yellowLow;
        case AlarmState::YellowHigh: return limits.yellowHigh;
        case AlarmState::RedHigh: return limits.redHigh;
    }
    return std::nullopt;
}

bool HasCsvColumn(int field) { return field >= kFirstCsvField && field < kFieldCount; }

bool IsNumericField(int field) {
    // Example: field 7 has a column but is listed in kTextFields, so it cannot take limits.
    return field > kFirstCsvField && HasCsvColumn(field) && std::find(kTextFields.begin(), kTextFields.end(), field) == kTextFields.end();
}

std::optional<int> FieldOfCaption(std::string_view caption) {
    for (int i = 0; i < kFieldCount; ++i) {
        if (kFieldTable[static_cast<std::size_t>(i)].caption == caption) return i;
    }
    return std::nullopt;
}

LimitsParse ParseLimits(std::string_view text) {
    // A UTF-8 byte-order mark at the very start is dropped before the first line is read.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    LimitSet set;
    // Records the line each field came from, so that a duplicate can name its first line.
    std::array<int, kFieldCount> lineOfField{};  // 0: not given yet
    bool headerSeen = false;
    int lineNumber = 0;
    std::size_t start = 0;
    // A final newline ends the loop without adding an empty line, and text that does not end in a
    // newline still yields its last line.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // UTF-8 is checked before comments are skipped, so a bad byte in a comment line also
        // fails.
        if (!IsUtf8(line)) return LimitsError{LimitsProblem::NotUtf8, lineNumber, ""};
        if (line.empty() || line.front() == '#') continue;
        // The first non-empty, non-comment line must be the header, matched exactly after the CR
        // is stripped, with no trimming.
        if (!headerSeen) {
            if (line != kLimitsHeader) return LimitsError{LimitsProblem::BadHeader, lineNumber, ""};
            headerSeen = true;
            continue;
        }
        auto row = ParseRow(line, lineNumber);
        if (auto* error = std::get_if<LimitsError>(&row)) return std::move(*error);
        FieldLimits& limits = std::get<FieldLimits>(row);
        int& seen = lineOfField[static_cast<std::size_t>(limits.field)];
        if (seen != 0) {
            return LimitsError{LimitsProblem::DuplicateField, lineNumber,
                               "\"" + std::string(kFieldTable[static_cast<std::size_t>(limits.field)].caption) +
                                   "\", given on line " + std::to_string(seen)};
        }
        seen = lineNumber;
        set.fields.push_back(limits);
    }
    if (!headerSeen) return LimitsError{LimitsProblem::BadHeader, lineNumber + 1, "no header before the end of the file"};
    return set;
}

std::string LimitsErrorMessage(std::string_view file, const LimitsError& error) {
    std::string problem;
    switch (error.problem) {
        case LimitsProblem::NotUtf8: problem = "not UTF-8 text"; break;
        case LimitsProblem::BadHeader:
            problem = "bad header, expected \"" + std::string(kLimitsHeader) + "\"";
            break;
        case LimitsProblem::CellCount: problem = "a line needs 6 cells separated by commas"; break;
        case LimitsProblem::UnknownField: problem = "unknown field"; break;
        case LimitsProblem::TextField: problem = "text field, only numeric fields can have limits"; break;
        case LimitsProblem::BadNumber: problem = "bad number"; break;
        case LimitsProblem::OutOfOrder:
            problem = "limits out of order, need red_low <= yellow_low <= yellow_high <= red_high";
            break;
        case LimitsProblem::DuplicateField: problem = "duplicate field"; break;
        case LimitsProblem::BadPersistence: problem = "bad persistence, need a whole number from 1 to 1000000"; break;
    }
    std::string message = std::string(file) + ":" + std::to_string(error.line) + ": " + problem;
    if (!error.detail.empty()) message += " (" + error.detail + ")";
    return message;
}

}  // namespace palux
