// palux-decode --limits and --alarms, as the built program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_builders.h"
#include "mklog/civil_time.h"
#include "mklog/log_generator.h"
#include "run_tool.h"

namespace palux {
namespace {

using test::CrLfLines;
using test::ReadBytes;
using test::RunTool;
using test::TempDir;
using test::WriteBytes;

const std::string kHeader = "field,red_low,yellow_low,yellow_high,red_high,persistence\n";

test::ToolRun Decode(const std::vector<std::string>& args, const std::filesystem::path& dir,
                     const std::string& env = "") {
    return RunTool(PALUX_DECODE_EXE, args, dir, env);
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

GeneratedLog MakeLog(const std::filesystem::path& path, long beacons) {
    LogOptions o;
    o.seed = 7;
    o.beacons = beacons;
    o.startMs = *ParseTimeText("2016-10-05 17:49:30");
    GeneratedLog log = GenerateLog(o);
    WriteBytes(path, log.bytes);
    return log;
}

TEST(PaluxDecodeAlarms, UsageErrors) {
    TempDir dir;
    WriteText(dir.path() / "l.csv", kHeader);
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--alarms", "-", "a.kss"}, "--alarms needs --limits FILE"},
        {{"--limits", "l.csv", "--alarms=", "a.kss"}, "--alarms needs --limits FILE and a path or -"},
        {{"--limits=", "a.kss"}, "--limits needs a file"},
        {{"--limits", "l.csv", "--alarms", "-", "--csv", "-", "a.kss"}, "can go to standard output"},
    };
    for (const auto& c : cases) {
        const auto run = Decode(c.args, dir.path());
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// A refused limits file ends the run before any log is read: no log
// summary, no output, even for a log that does not exist.
TEST(PaluxDecodeAlarms, RefusedLimitsFileEndsTheRunFirst) {
    TempDir dir;
    MakeLog(dir.path() / "a.kss", 5);
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"# x\nfield,red,yellow\n", "l.csv:2: bad header"},
        {kHeader + "Battery Volt,4,3,,,\n", "l.csv:2: limits out of order"},
        {kHeader + "Nothing,,,,,\n", "l.csv:2: unknown field (\"Nothing\")"},
    };
    for (const auto& c : cases) {
        WriteText(dir.path() / "l.csv", c.text);
        for (const char* log : {"a.kss", "missing.kss"}) {
            const auto run = Decode({"--limits", "l.csv", "--alarms", "alarms.csv", "--csv", "out.csv", log}, dir.path());
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.starts_with(std::string("palux-decode: ") + c.message)) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(run.err.find(".kss"), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "alarms.csv"));
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.csv"));
        }
    }
    const auto missing = Decode({"--limits", "none.csv", "a.kss"}, dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "palux-decode: none.csv: cannot read (No such file or directory)\n");
}

// Events written as the records' CSV writes their cells: the value is the
// cell of that record and field, with a decimal comma quoted.
TEST(PaluxDecodeAlarms, EventsUseTheCellsOfTheRecordsCsv) {
    TempDir dir;
    MakeLog(dir.path() / "a.kss", 200);
    // Limits inside the generated battery range make events both ways.
    WriteText(dir.path() / "l.csv", "# test\n" + kHeader + "Battery Volt,3.9,4.05,4.13,4.15,1\nSat Curr,,,700,,2\n");
    for (const auto& [env, decimal] : {std::pair{"", '.'}, std::pair{"LANG=de_DE.UTF-8", ','}}) {
        const auto run = Decode({"--limits", "l.csv", "--alarms", "alarms.csv", "--csv", "records.csv", "a.kss"},
                                dir.path(), env);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto alarms = CrLfLines(ReadBytes(dir.path() / "alarms.csv"));
        const auto records = CrLfLines(ReadBytes(dir.path() / "records.csv"));
        ASSERT_GT(alarms.size(), 4u);
        EXPECT_NE(run.err.find(std::to_string(alarms.size() - 1) + " alarm events\n"), std::string::npos) << run.err;
        EXPECT_EQ(alarms[0], "Time,Record,Field,State,Value");
        const std::vector<std::string> headings = [&] {
            std::vector<std::string> h;
            std::size_t start = 0;
            for (std::size_t at = records[0].find(';'); at != std::string::npos; at = records[0].find(';', start)) {
                h.push_back(records[0].substr(start, at - start));
                start = at + 1;
            }
            return h;
        }();
        for (std::size_t k = 1; k < alarms.size(); ++k) {
            const std::string& line = alarms[k];
            // Time,Record,Field,State,"4,12" or 4.12
            std::vector<std::string> cells;
            std::size_t at = 0;
            for (int c = 0; c < 4; ++c) {
                const std::size_t comma = line.find(',', at);
                ASSERT_NE(comma, std::string::npos) << line;
                cells.push_back(line.substr(at, comma - at));
                at = comma + 1;
            }
            std::string value = line.substr(at);
            if (decimal == ',') {
                ASSERT_TRUE(value.size() > 2 && value.front() == '"' && value.back() == '"') << line;
                value = value.substr(1, value.size() - 2);
            }
            const long record = std::stol(cells[1]);
            ASSERT_LT(static_cast<std::size_t>(record), records.size());
            const std::string& recordLine = records[static_cast<std::size_t>(record)];
            EXPECT_TRUE(recordLine.starts_with(cells[0] + ";")) << line << " / " << recordLine;
            const auto column = std::find(headings.begin(), headings.end(), cells[2]) - headings.begin();
            std::size_t start = 0;
            for (long c = 0; c < column; ++c) start = recordLine.find(';', start) + 1;
            EXPECT_EQ(recordLine.substr(start, recordLine.find(';', start) - start), value) << line;
            EXPECT_NE(value.find(decimal), std::string::npos) << line;
        }
    }
}

// --alarms is an output of its own: without --csv no records' CSV is written.
TEST(PaluxDecodeAlarms, AlarmsToStandardOutputAlone) {
    TempDir dir;
    MakeLog(dir.path() / "a.kss", 50);
    WriteText(dir.path() / "l.csv", kHeader + "Battery Volt,,,,0,\n");
    const auto run = Decode({"--limits", "l.csv", "--alarms", "-", "a.kss"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = CrLfLines(run.out);
    ASSERT_EQ(lines.size(), 2u);  // the first record turns RED_HIGH and stays
    EXPECT_NE(lines[1].find(",1,Battery Volt,RED_HIGH,"), std::string::npos) << lines[1];
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.csv"));
    // --limits alone checks and counts, and the records' CSV is written.
    const auto counted = Decode({"--limits", "l.csv", "a.kss"}, dir.path());
    ASSERT_EQ(counted.exitCode, 0) << counted.err;
    EXPECT_NE(counted.err.find("\n1 alarm event\n"), std::string::npos) << counted.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "a.csv"));
}

}  // namespace
}  // namespace palux
