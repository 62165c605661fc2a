#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace palux {

// One command-line option of a tool. A tool lists its options in a table;
// adding an option is adding a row.
struct OptionSpec {
    std::string_view name;       // "--seed", "-o"
    std::string_view valueName;  // "N", "PATH"; empty for a switch
    std::string_view help;       // one line for --help

    bool TakesValue() const { return !valueName.empty(); }
};

// The result of reading the arguments: option values by name (a switch
// holds ""), the other arguments in their order, or what was wrong.
struct ParsedArgs {
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> positional;
    std::string error;  // empty when the arguments were well-formed

    bool Has(std::string_view name) const { return values.find(name) != values.end(); }
    std::optional<std::string> Value(std::string_view name) const;
};

// Reads args (without the program name) against the table. Accepts
// "--name value" and "--name=value"; "--" ends the options; a lone "-" is an
// ordinary argument. An option given twice keeps its last value.
ParsedArgs ParseArgs(std::span<const std::string> args, std::span<const OptionSpec> table);

// The arguments of main() without the program name.
std::vector<std::string> ArgsOf(int argc, char** argv);

// Option lines for --help: name, value name and help text in columns.
std::string OptionHelp(std::span<const OptionSpec> table);

// Strict number parsing for option values: the whole text must be the
// number, and it must lie within [lo, hi].
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t lo, std::int64_t hi);
std::optional<std::uint64_t> ParseUnsigned(std::string_view text);
std::optional<double> ParseFraction(std::string_view text);  // 0..1

}  // namespace palux
