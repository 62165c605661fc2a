/*
 * Tests ParseLimits, which reads the text of a limits CSV into a LimitSet, or stops at the first
 * problem with a LimitsError naming the problem and its line. Also tests LimitsErrorMessage, which
 * turns that error into a "file:line: text" message. A file may begin with comment lines starting
 * with '#' and with blank lines, then needs the exact header, then one row per field: its caption,
 * four optional limits and an optional persistence. The last tests check that the fields taking
 * limits agree with the display rules, and that the state and limit names are spelled as expected.
 */
#include <gtest/gtest.h>

#include <string>

#include "limits/limits_file.h"
#include "presentation/record_display.h"

namespace palux {
namespace {

const std::string kHeader = std::string(kLimitsHeader) + "\n";

// ADD_FAILURE does not stop the test. Returning an empty set lets the caller's size checks fail
// too, without reading an error as a set.
LimitSet Parsed(const LimitsParse& parse) {
    if (const auto* e = std::get_if<LimitsError>(&parse)) {
        ADD_FAILURE() << LimitsErrorMessage("limits.csv", *e);
        return {};
    }
    return std::get<LimitSet>(parse);
}

TEST(LimitsFile, ReadsFieldsCommentsBlankLinesAndEmptyCells) {
    // The text mixes CRLF and LF line ends and has bytes before the first comment. It also has
    // comments and a blank line before the header, a comment between rows, blanks around cells,
    // and no line end after the last row.
    const std::string text =
        "\xEF\xBB\xBF# Example limits\r\n"
        "\r\n"
        "# header next\n" +
        std::string(kLimitsHeader) +
        "\r\n"
        "Battery Volt,6.2,6.8,8.4,8.6,3\r\n"
        "# a comment between rows\n"
        "Solar +X Curr,,,250,300,\n"
        "Lithium Temp, -10 , 0 ,,, 2\n"
        "GPS Pos X,-1e7,,,+7.5E6,1\n"
        "Sat Curr,,,,,";  // no line end at the end
    const LimitSet set = Parsed(ParseLimits(text));
    ASSERT_EQ(set.fields.size(), 5u);

    const FieldLimits& battery = set.fields[0];
    EXPECT_EQ(battery.field, 93);
    EXPECT_EQ(battery.redLow, 6.2);
    EXPECT_EQ(battery.yellowLow, 6.8);
    EXPECT_EQ(battery.yellowHigh, 8.4);
    EXPECT_EQ(battery.redHigh, 8.6);
    EXPECT_EQ(battery.persistence, 3);

    const FieldLimits& solar = set.fields[1];
    EXPECT_EQ(solar.field, 74);
    EXPECT_FALSE(solar.redLow);
    EXPECT_FALSE(solar.yellowLow);
    EXPECT_EQ(solar.yellowHigh, 250.0);
    EXPECT_EQ(solar.redHigh, 300.0);
    EXPECT_EQ(solar.persistence, 1);  // empty: 1

    EXPECT_EQ(set.fields[2].field, 80);
    EXPECT_EQ(set.fields[2].redLow, -10.0);
    // The blanks around " -10 " and " 0 " are trimmed, and 0 is read as a limit, not as a missing
    // one.
    EXPECT_EQ(set.fields[2].yellowLow, 0.0);
    EXPECT_EQ(set.fields[2].persistence, 2);
    EXPECT_EQ(set.fields[3].redLow, -1e7);
    // A leading + and an upper-case E are accepted in limits, though a sign is refused in
    // persistence.
    EXPECT_EQ(set.fields[3].redHigh, 7.5e6);
    EXPECT_EQ(set.fields[4].field, 64);
    // A row with every cell empty is kept as a field with no limits.
    EXPECT_FALSE(set.fields[4].redHigh);
}

TEST(LimitsFile, HeaderWithoutRowsIsAnEmptySet) {
    EXPECT_TRUE(Parsed(ParseLimits("# nothing yet\n" + kHeader)).fields.empty());
}

// Limits only need to be nondecreasing, so four equal limits are accepted.
TEST(LimitsFile, EqualLimitsAreInOrder) {
    const LimitSet set = Parsed(ParseLimits(kHeader + "Battery Volt,7,7,7,7,1\n"));
    ASSERT_EQ(set.fields.size(), 1u);
    EXPECT_EQ(set.fields[0].redLow, 7.0);
}

// Every refusal: the problem and the line it names.
struct BadFile {
    const char* name;
    std::string text;
    LimitsProblem problem;
    int line;
};

class LimitsFileRefusal : public ::testing::TestWithParam<BadFile> {};

// Problems are compared as ints so that a mismatch prints numbers. Line numbers count from 1 and
// include comment and blank lines.
TEST_P(LimitsFileRefusal, NamesTheProblemAndTheLine) {
    const BadFile& c = GetParam();
    const LimitsParse parse = ParseLimits(c.text);
    ASSERT_TRUE(std::holds_alternative<LimitsError>(parse)) << "accepted: " << c.text;
    const LimitsError& e = std::get<LimitsError>(parse);
    EXPECT_EQ(static_cast<int>(e.problem), static_cast<int>(c.problem)) << LimitsErrorMessage("f", e);
    EXPECT_EQ(e.line, c.line) << LimitsErrorMessage("f", e);
}

// A valid row, used to place a bad row after good ones.
const std::string kOk = "Battery Volt,6,7,8,9,1\n";

INSTANTIATE_TEST_SUITE_P(
    EveryRefusal, LimitsFileRefusal,
    ::testing::Values(
        BadFile{"EmptyFile", "", LimitsProblem::BadHeader, 1},
        BadFile{"CommentsOnly", "# a\n\n# b\n", LimitsProblem::BadHeader, 4},
        BadFile{"HeaderMisspelt", "# x\nfield,red_low,yellow_low,yellow_high,red_high,persistance\n",
                LimitsProblem::BadHeader, 2},
        BadFile{"HeaderWithBlank", "field, red_low,yellow_low,yellow_high,red_high,persistence\n",
                LimitsProblem::BadHeader, 1},
        BadFile{"HeaderInOtherCase", "Field,red_low,yellow_low,yellow_high,red_high,persistence\n",
                LimitsProblem::BadHeader, 1},
        BadFile{"RowBeforeHeader", kOk + kHeader, LimitsProblem::BadHeader, 1},
        BadFile{"IndentedComment", kHeader + " # not a comment\n", LimitsProblem::CellCount, 2},
        BadFile{"FiveCells", kHeader + "Battery Volt,6,7,8,9\n", LimitsProblem::CellCount, 2},
        BadFile{"SevenCells", kHeader + kOk + "Sat Curr,1,2,3,4,1,\n", LimitsProblem::CellCount, 3},
        BadFile{"SemicolonSeparated", kHeader + "Battery Volt;6;7;8;9;1\n", LimitsProblem::CellCount, 2},
        BadFile{"UnknownField", kHeader + "Battery Voltage,6,7,8,9,1\n", LimitsProblem::UnknownField, 2},
        BadFile{"CaptionInOtherCase", kHeader + "battery volt,6,7,8,9,1\n", LimitsProblem::UnknownField, 2},
        BadFile{"FieldWithoutCsvColumn", kHeader + "Message Number,1,2,3,4,1\n", LimitsProblem::UnknownField, 2},
        BadFile{"TimeColumn", kHeader + "Posix Time msc,1,2,3,4,1\n", LimitsProblem::TextField, 2},
        BadFile{"DateField", kHeader + "LastDL Start,1,2,3,4,1\n", LimitsProblem::TextField, 2},
        BadFile{"FlagField", kHeader + "Captain flag,,,,1,\n", LimitsProblem::TextField, 2},
        BadFile{"ModeNameField", kHeader + "ADCS Mode,,,,3,\n", LimitsProblem::TextField, 2},
        BadFile{"ActivityField", kHeader + "Latest Activity,,,,80,\n", LimitsProblem::TextField, 2},
        BadFile{"DecimalComma", kHeader + "Battery Volt,\"6,5\",7,8,9,1\n", LimitsProblem::CellCount, 2},
        BadFile{"WordForNumber", kHeader + "Battery Volt,six,7,8,9,1\n", LimitsProblem::BadNumber, 2},
        BadFile{"TwoPoints", kHeader + "Battery Volt,6.5.1,7,8,9,1\n", LimitsProblem::BadNumber, 2},
        BadFile{"Infinity", kHeader + "Battery Volt,,,,inf,1\n", LimitsProblem::BadNumber, 2},
        BadFile{"NotANumber", kHeader + "Battery Volt,nan,,,,1\n", LimitsProblem::BadNumber, 2},
        BadFile{"HexNumber", kHeader + "Battery Volt,0x10,,,,1\n", LimitsProblem::BadNumber, 2},
        BadFile{"TooLarge", kHeader + "Battery Volt,,,,1e999,1\n", LimitsProblem::BadNumber, 2},
        BadFile{"ExponentWithoutDigits", kHeader + "Battery Volt,,,,1e,1\n", LimitsProblem::BadNumber, 2},
        BadFile{"LonePoint", kHeader + "Battery Volt,.,,,,1\n", LimitsProblem::BadNumber, 2},
        BadFile{"BlankInsideNumber", kHeader + "Battery Volt,6 5,,,,1\n", LimitsProblem::BadNumber, 2},
        BadFile{"RedLowAboveYellowLow", kHeader + "Battery Volt,7,6,8,9,1\n", LimitsProblem::OutOfOrder, 2},
        BadFile{"YellowLowAboveYellowHigh", kHeader + "Battery Volt,,8.5,8.4,,1\n", LimitsProblem::OutOfOrder, 2},
        BadFile{"YellowHighAboveRedHigh", kHeader + "Battery Volt,,,9,8,1\n", LimitsProblem::OutOfOrder, 2},
        BadFile{"RedLowAboveRedHighAcrossGaps", kHeader + "Battery Volt,9,,,8,1\n", LimitsProblem::OutOfOrder, 2},
        BadFile{"DuplicateField", kHeader + kOk + "Sat Curr,,,,,\n" + kOk, LimitsProblem::DuplicateField, 4},
        BadFile{"DuplicateWithBlanks", kHeader + kOk + " Battery Volt ,,,,,\n", LimitsProblem::DuplicateField, 3},
        BadFile{"PersistenceZero", kHeader + "Battery Volt,6,7,8,9,0\n", LimitsProblem::BadPersistence, 2},
        BadFile{"PersistenceNegative", kHeader + "Battery Volt,6,7,8,9,-1\n", LimitsProblem::BadPersistence, 2},
        BadFile{"PersistenceFraction", kHeader + "Battery Volt,6,7,8,9,1.5\n", LimitsProblem::BadPersistence, 2},
        BadFile{"PersistenceSigned", kHeader + "Battery Volt,6,7,8,9,+2\n", LimitsProblem::BadPersistence, 2},
        BadFile{"PersistenceHuge", kHeader + "Battery Volt,6,7,8,9,99999999999\n", LimitsProblem::BadPersistence, 2},
        BadFile{"Latin1Caption", kHeader + "Bdot Mag X \xB5,,,,,\n", LimitsProblem::NotUtf8, 2},
        BadFile{"LaterRowBadAfterGoodOnes", kHeader + kOk + "\n# c\nSat Curr,1,2,3,x,1\n", LimitsProblem::BadNumber,
                5}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// The message gives the file, the line, the problem and its detail. A duplicate names the line of
// the first row for that field. An out-of-order row names the two limits that disagree, with the
// numbers printed in short form (7, not 7.0).
TEST(LimitsFile, MessageNamesTheFileTheLineAndTheProblem) {
    const LimitsParse parse = ParseLimits(kHeader + kOk + "Battery Volt,,,,,\n");
    ASSERT_TRUE(std::holds_alternative<LimitsError>(parse));
    EXPECT_EQ(LimitsErrorMessage("/tmp/x/limits.csv", std::get<LimitsError>(parse)),
              "/tmp/x/limits.csv:3: duplicate field (\"Battery Volt\", given on line 2)");

    const LimitsParse order = ParseLimits(kHeader + "Battery Volt,7,6.5,,,\n");
    EXPECT_EQ(LimitsErrorMessage("l.csv", std::get<LimitsError>(order)),
              "l.csv:2: limits out of order, need red_low <= yellow_low <= yellow_high <= red_high "
              "(yellow_low 6.5 below red_low 7)");
    const LimitsParse unknown = ParseLimits(kHeader + "Batt,,,,,\n");
    EXPECT_EQ(LimitsErrorMessage("l.csv", std::get<LimitsError>(unknown)), "l.csv:2: unknown field (\"Batt\")");
}

// The fields that take limits are those whose boxes show numbers and that
// have a column in the CSV: checked against the display rules.
TEST(LimitsFile, NumericFieldsAreTheNumberColumnsOfTheCsv) {
    int numeric = 0;
    for (int i = 0; i < kFieldCount; ++i) {
        const DisplayRule rule = DisplayRuleOf(i);
        const bool shownAsNumber = rule == DisplayRule::WholeNumber || rule == DisplayRule::TwoDecimals;
        EXPECT_EQ(IsNumericField(i), shownAsNumber && i >= 3) << "field " << i;
        numeric += IsNumericField(i);
        // FieldOfCaption maps every field's caption back to its own index, for numeric and other
        // fields alike, so no two fields share a caption.
        EXPECT_EQ(FieldOfCaption(kFieldTable[static_cast<std::size_t>(i)].caption), i);
    }
    EXPECT_EQ(numeric, 81);
}

TEST(LimitsFile, StateAndLimitNames) {
    EXPECT_EQ(AlarmStateName(AlarmState::Green), "GREEN");
    EXPECT_EQ(AlarmStateName(AlarmState::YellowLow), "YELLOW_LOW");
    EXPECT_EQ(AlarmStateName(AlarmState::YellowHigh), "YELLOW_HIGH");
    EXPECT_EQ(AlarmStateName(AlarmState::RedLow), "RED_LOW");
    EXPECT_EQ(AlarmStateName(AlarmState::RedHigh), "RED_HIGH");
    FieldLimits l;
    l.redLow = 1, l.yellowLow = 2, l.yellowHigh = 3, l.redHigh = 4;
    EXPECT_EQ(CrossedLimit(l, AlarmState::RedLow), 1.0);
    EXPECT_EQ(CrossedLimit(l, AlarmState::YellowLow), 2.0);
    EXPECT_EQ(CrossedLimit(l, AlarmState::YellowHigh), 3.0);
    EXPECT_EQ(CrossedLimit(l, AlarmState::RedHigh), 4.0);
    // GREEN crosses no limit, so CrossedLimit gives an empty optional.
    EXPECT_FALSE(CrossedLimit(l, AlarmState::Green));
    // LimitName spells a limit as the file's header does.
    EXPECT_EQ(LimitName(AlarmState::YellowHigh), "yellow_high");
}

}  // namespace
}  // namespace palux
