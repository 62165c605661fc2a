/*
 * Tests the command-line helpers by passing a small option spec through ParseCommandLine and
 * reading the results back as bytes. Parse puts "tool" in front as the program name and turns each
 * argument into text with ArgText. It then collects the error, both option values, the help switch
 * and the positional arguments, converting them back with ArgBytes. After an error it returns at
 * once, so every other field keeps its default. The cases cover the accepted forms of options, the
 * wording of each error, byte-exact round trips of arguments that are not UTF-8, strict number
 * parsing, and the help layout.
 */
#include "common/tool_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace palux {
namespace {

// Three options: --csv with a PATH value, -o/--output with a PATH value, and the shared help
// switch. The epilogue ends in its own newline, which the HelpText test expects verbatim.
CommandLineSpec Spec() {
    return {"tool [options] FILE...",
            "Does a thing.",
            {{"csv", "where the CSV goes", "PATH"}, {{"o", "output"}, "output", "PATH"}, HelpOption()},
            "Exit status: 0.\n"};
}

struct Parsed {
    std::string error;
    // Each is empty when the option was not given, unlike an option given with an empty value.
    std::optional<std::string> csv, output;
    bool help = false;
    std::vector<std::string> positional;
};

// The program name goes first because ParseCommandLine expects args in the shape of main()'s.
Parsed Parse(std::vector<std::string> args) {
    QStringList list{"tool"};
    for (const std::string& a : args) list << ArgText(a);
    QCommandLineParser parser;
    Parsed p;
    p.error = ParseCommandLine(parser, Spec(), list);
    // On error the remaining fields stay at their defaults, so a test of a bad case only looks at
    // error.
    if (!p.error.empty()) return p;
    p.csv = OptionValue(parser, "csv");
    p.output = OptionValue(parser, "o");
    p.help = parser.isSet("help");
    for (const QString& a : parser.positionalArguments()) p.positional.push_back(ArgBytes(a));
    return p;
}

TEST(ParseCommandLine, ReadsValuesSwitchesAndArgumentsInOrder) {
    // Options after positional arguments are still read, and a lone "-" stays a positional
    // argument between them.
    const Parsed p = Parse({"a.kss", "--csv", "out.csv", "-", "--help", "b.kss", "-o", "x"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.csv, "out.csv");
    EXPECT_TRUE(p.help);
    EXPECT_EQ(p.output, "x");
    EXPECT_EQ(p.positional, (std::vector<std::string>{"a.kss", "-", "b.kss"}));
    // Both "--output=y" and the compacted short form "-oz" carry their value inside the same
    // argument.
    EXPECT_EQ(Parse({"--output=y"}).output, "y");
    EXPECT_EQ(Parse({"-oz"}).output, "z");
    EXPECT_TRUE(Parse({"-h"}).help);
}

TEST(ParseCommandLine, InlineValueLastOneWinsAndDoubleDashEndsOptions) {
    // --csv is given twice, inline and then with "-", and the second value is kept. After "--",
    // "--help" and "-o" are plain arguments.
    const Parsed p = Parse({"--csv=first.csv", "--csv", "-", "--", "--help", "-o"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.csv, "-");  // a value may look like "-"
    EXPECT_FALSE(p.help);
    EXPECT_EQ(p.positional, (std::vector<std::string>{"--help", "-o"}));
}

struct BadArgs {
    std::vector<std::string> args;
    const char* error;
};

TEST(ParseCommandLine, NamesTheOptionThatIsWrong) {
    // The message names the option as it was typed, with one dash or two. A missing value also
    // names the option's value name.
    const BadArgs cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x", "a.kss"}, "unknown option -x"},
        {{"a.kss", "--csv"}, "option --csv needs a value (PATH)"},
        {{"-o"}, "option -o needs a value (PATH)"},
        {{"--help=yes"}, "option --help takes no value"},
    };
    // Streaming the first argument names the failing case in the test output.
    for (const BadArgs& c : cases) EXPECT_EQ(Parse(c.args).error, c.error) << c.args.front();
}

TEST(ArgText, KeepsEveryByteOfArgumentsThatAreNotUtf8) {
    // Every case must come back byte for byte after ArgText and then ArgBytes, including broken
    // UTF-8 and the empty string.
    const std::string cases[] = {
        "caf\xE9.kss",            // Latin-1
        "caf\xC3\xA9.kss",        // UTF-8
        "\xF0\x9F\x9B\xB0 x",     // a code point above U+FFFF
        "\xC0\xAF \xED\xA0\x80",  // overlong form, surrogate
        "\xE2\x82",               // cut-off sequence
        "\xFF\xFE",
        "",
    };
    for (const std::string& bytes : cases) EXPECT_EQ(ArgBytes(ArgText(bytes)), bytes) << bytes;
    // Valid UTF-8 decodes as usual. The lone Latin-1 byte becomes exactly one code unit, so
    // "caf\xE9" has length 4, and different bytes give different texts.
    EXPECT_EQ(ArgText("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(ArgText("caf\xE9").size(), 4);
    EXPECT_NE(ArgText("caf\xE9"), ArgText("caf\xE8"));
    // The same bytes survive a trip through the parser, both as an option value and as a
    // positional argument.
    EXPECT_EQ(Parse({"--csv", "caf\xE9.csv", "\xE9t\xE9.kss"}).csv, "caf\xE9.csv");
    EXPECT_EQ(Parse({"\xE9t\xE9.kss"}).positional.front(), "\xE9t\xE9.kss");
}

TEST(OptionValues, AreParsedStrictly) {
    // The bounds are inclusive, so 300 is kept. A sign below lo, a value above hi, trailing
    // characters and empty text all give nothing.
    EXPECT_EQ(ParseInteger("300", 0, 1000), 300);
    EXPECT_EQ(ParseInteger("-1", 0, 1000), std::nullopt);
    EXPECT_EQ(ParseInteger("1001", 0, 1000), std::nullopt);
    EXPECT_EQ(ParseInteger("12x", 0, 1000), std::nullopt);
    EXPECT_EQ(ParseInteger("", 0, 1000), std::nullopt);
    // The largest 64-bit unsigned value is accepted, and one more overflows and is refused.
    EXPECT_EQ(ParseUnsigned("18446744073709551615"), 18446744073709551615ULL);
    EXPECT_EQ(ParseUnsigned("18446744073709551616"), std::nullopt);
    // Fractions lie in 0..1 inclusive, so "1" is accepted, while "1.5" and "nan" are refused.
    EXPECT_EQ(ParseFraction("0.25"), 0.25);
    EXPECT_EQ(ParseFraction("1"), 1.0);
    EXPECT_EQ(ParseFraction("1.5"), std::nullopt);
    EXPECT_EQ(ParseFraction("nan"), std::nullopt);
}

TEST(HelpText, HasUsageOptionsInColumnsAndEpilogue) {
    // The widest left column is "-o, --output=PATH" at 17 characters. Every description therefore
    // starts at column 2 + 17 + 2, and --csv is indented to line up under the long names.
    EXPECT_EQ(HelpText(Spec()),
              "Usage: tool [options] FILE...\n"
              "Does a thing.\n"
              "\n"
              "Options:\n"
              "      --csv=PATH     where the CSV goes\n"
              "  -o, --output=PATH  output\n"
              "  -h, --help         show this help and exit\n"
              "\n"
              "Exit status: 0.\n");
}

}  // namespace
}  // namespace palux
