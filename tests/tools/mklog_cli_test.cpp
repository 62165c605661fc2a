// palux-mklog as the built program.

#include <gtest/gtest.h>

#include "mklog/log_generator.h"
#include "run_tool.h"

namespace palux {
namespace {

using test::ReadBytes;
using test::RunTool;
using test::TempDir;

// Runs the built palux-mklog executable with dir as its working folder.
test::ToolRun Mklog(const std::vector<std::string>& args, const std::filesystem::path& dir) {
    return RunTool(PALUX_MKLOG_EXE, args, dir);
}

TEST(PaluxMklog, FileAndStandardOutputHoldTheGeneratorsBytes) {
    TempDir dir;
    // The same settings are rebuilt as LogOptions below, so the program's output can be compared
    // with GenerateLog's bytes.
    const std::vector<std::string> args{"--seed", "4", "--beacons", "60", "--spacecraft", "both", "--share2", "0.5",
                                        "--other-frames", "0.2", "--start", "2017-01-01 00:00:00.5"};
    std::vector<std::string> toFile = args;
    toFile.insert(toFile.end(), {"-o", "x.kss"});
    const auto fileRun = Mklog(toFile, dir.path());
    const auto stdoutRun = Mklog(args, dir.path());
    ASSERT_EQ(fileRun.exitCode, 0) << fileRun.err;
    ASSERT_EQ(stdoutRun.exitCode, 0) << stdoutRun.err;

    LogOptions o;
    o.seed = 4;
    o.beacons = 60;
    o.spacecraft = SpacecraftChoice::Both;
    o.secondShare = 0.5;
    o.otherFrames = 0.2;
    // The --start text expressed in Unix milliseconds.
    o.startMs = 1483228800500;
    const GeneratedLog log = GenerateLog(o);
    const std::string expected(log.bytes.begin(), log.bytes.end());
    EXPECT_EQ(ReadBytes(dir.path() / "x.kss"), expected);
    EXPECT_EQ(stdoutRun.out, expected);
    // With -o, stderr reports the file name followed by the frame count of the log written.
    EXPECT_NE(fileRun.err.find("x.kss: " + std::to_string(log.counts.frames) + " frames, "), std::string::npos);
}

TEST(PaluxMklog, BadArgumentsExitWithTwo) {
    TempDir dir;
    // Each bad argument must give exit code 2, an empty stdout and a message on stderr beginning
    // with the program's name.
    const std::vector<std::vector<std::string>> cases{
        {"--beacons", "many"}, {"--spacecraft", "3"}, {"--other-frames", "2"}, {"--start", "2016-10-05"},
        {"--seed", "-1"},      {"extra"},             {"-o"},                  {"--share2", "x"},
    };
    for (const auto& args : cases) {
        const auto run = Mklog(args, dir.path());
        EXPECT_EQ(run.exitCode, 2) << args.front();
        EXPECT_EQ(run.out, "") << args.front();
        EXPECT_NE(run.err.find("palux-mklog: "), std::string::npos);
    }
    EXPECT_EQ(Mklog({"--version"}, dir.path()).out, "palux-mklog 0.2\n");
    EXPECT_TRUE(Mklog({"--help"}, dir.path()).out.starts_with("Usage: palux-mklog [options]\n"));
}

// A path in a folder that does not exist cannot be opened, which must give exit code 1 rather than
// the usage code 2.
TEST(PaluxMklog, UnwritableOutputExitsWithOne) {
    TempDir dir;
    const auto run = Mklog({"-o", "no-such-folder/x.kss"}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot write no-such-folder/x.kss"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace palux
