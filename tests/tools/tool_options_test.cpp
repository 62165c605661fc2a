#include "common/tool_options.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace palux {
namespace {

constexpr std::array<OptionSpec, 3> kTable{{
    {"--csv", "PATH", "where the CSV goes"},
    {"-o", "PATH", "output"},
    {"--help", "", "help"},
}};

ParsedArgs Parse(std::vector<std::string> args) { return ParseArgs(args, kTable); }

TEST(ParseArgs, ReadsValuesSwitchesAndArgumentsInOrder) {
    const ParsedArgs p = Parse({"a.kss", "--csv", "out.csv", "-", "--help", "b.kss", "-o", "x"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.Value("--csv"), "out.csv");
    EXPECT_TRUE(p.Has("--help"));
    EXPECT_EQ(p.Value("--help"), "");
    EXPECT_EQ(p.Value("-o"), "x");
    EXPECT_EQ(p.positional, (std::vector<std::string>{"a.kss", "-", "b.kss"}));
}

TEST(ParseArgs, InlineValueLastOneWinsAndDoubleDashEndsOptions) {
    const ParsedArgs p = Parse({"--csv=first.csv", "--csv", "-", "--", "--help", "-o"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.Value("--csv"), "-");  // a value may look like "-"
    EXPECT_FALSE(p.Has("--help"));
    EXPECT_EQ(p.positional, (std::vector<std::string>{"--help", "-o"}));
}

struct BadArgs {
    std::vector<std::string> args;
    const char* error;
};

TEST(ParseArgs, ReportsWhatIsWrong) {
    const BadArgs cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x", "a.kss"}, "unknown option -x"},
        {{"a.kss", "--csv"}, "option --csv needs a value (PATH)"},
        {{"--help=yes"}, "option --help takes no value"},
        {{"-o=x"}, "unknown option -o=x"},  // "=" joins only long options
    };
    for (const BadArgs& c : cases) EXPECT_EQ(Parse(c.args).error, c.error) << c.args.front();
}

TEST(OptionValues, AreParsedStrictly) {
    EXPECT_EQ(ParseInteger("300", 0, 1000), 300);
    EXPECT_EQ(ParseInteger("-1", 0, 1000), std::nullopt);
    EXPECT_EQ(ParseInteger("1001", 0, 1000), std::nullopt);
    EXPECT_EQ(ParseInteger("12x", 0, 1000), std::nullopt);
    EXPECT_EQ(ParseInteger("", 0, 1000), std::nullopt);
    EXPECT_EQ(ParseUnsigned("18446744073709551615"), 18446744073709551615ULL);
    EXPECT_EQ(ParseUnsigned("18446744073709551616"), std::nullopt);
    EXPECT_EQ(ParseFraction("0.25"), 0.25);
    EXPECT_EQ(ParseFraction("1"), 1.0);
    EXPECT_EQ(ParseFraction("1.5"), std::nullopt);
    EXPECT_EQ(ParseFraction("nan"), std::nullopt);
}

TEST(OptionHelp, ListsEveryOptionInColumns) {
    EXPECT_EQ(OptionHelp(kTable),
              "  --csv PATH  where the CSV goes\n"
              "  -o PATH     output\n"
              "  --help      help\n");
}

}  // namespace
}  // namespace palux
