// palux-decode, in process where that is enough and as the built program
// where exit codes, streams and the environment matter.

#include "decode/decode_command.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QLocale>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>

#include "mklog/civil_time.h"
#include "mklog/log_generator.h"
#include "presentation/number_text.h"
#include "run_tool.h"

namespace palux {
namespace {

using test::CrLfLines;
using test::ReadBytes;
using test::RunTool;
using test::TempDir;
using test::WriteBytes;

test::ToolRun Decode(const std::vector<std::string>& args, const std::filesystem::path& dir,
                     const std::string& env = "") {
    return RunTool(PALUX_DECODE_EXE, args, dir, env);
}

// Writes a log of `beacons` beacons from `start` into dir/name.
GeneratedLog MakeLog(const std::filesystem::path& dir, const std::string& name, long beacons, const char* start,
                     SpacecraftChoice spacecraft = SpacecraftChoice::First) {
    LogOptions o;
    o.seed = beacons;
    o.beacons = beacons;
    o.startMs = *ParseTimeText(start);
    o.spacecraft = spacecraft;
    o.secondShare = 0.3;
    GeneratedLog log = GenerateLog(o);
    WriteBytes(dir / name, log.bytes);
    return log;
}

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t at = line.find(';'); at != std::string::npos; at = line.find(';', start)) {
        cells.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    return cells;
}

struct UsageCase {
    std::vector<std::string> args;
    const char* message;
};

TEST(PaluxDecode, UsageErrorsExitWithTwo) {
    TempDir dir;
    const UsageCase cases[] = {
        {{}, "no log given"},
        {{"--csv", "-"}, "no log given"},
        {{"--bogus", "a.kss"}, "unknown option --bogus"},
        {{"--spacecraft", "3", "a.kss"}, "--spacecraft needs 1 or 2, not 3"},
        {{"--spacecraft", "k", "a.kss"}, "--spacecraft needs 1 or 2, not k"},
        {{"a.kss", "--csv"}, "option --csv needs a value"},
        {{"--csv=", "a.kss"}, "--csv needs a path or -"},
    };
    for (const UsageCase& c : cases) {
        const auto run = Decode(c.args, dir.path());
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(PaluxDecode, HelpAndVersion) {
    TempDir dir;
    const auto help = Decode({"--help"}, dir.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: palux-decode [options] LOG...\n"));
    for (const auto& o : DecodeSpec().options) {
        const std::string name = "--" + o.names().last().toStdString();
        EXPECT_NE(help.out.find(name), std::string::npos) << name;
    }
    const auto version = Decode({"--version"}, dir.path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "palux-decode 0.2\n");
}

TEST(ReadingOrder, SortsFullPathsWithoutRegardToCase) {
    EXPECT_EQ(ReadingOrder({"b.kss", "A.kss"}), (std::vector<std::string>{"A.kss", "b.kss"}));
    EXPECT_EQ(ReadingOrder({"/logs/Zeta.kss", "/logs/alpha.kss", "/Logs/beta.kss"}),
              (std::vector<std::string>{"/logs/alpha.kss", "/Logs/beta.kss", "/logs/Zeta.kss"}));
    EXPECT_EQ(ReadingOrder({"/x/b.kss", "/x/B.kss", "/x/a.KSS"}),
              (std::vector<std::string>{"/x/a.KSS", "/x/B.kss", "/x/b.kss"}));  // equal ones by their bytes
    // Relative paths are compared as the full paths they name.
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(ReadingOrder({"c.kss", cwd + "/B.kss"}), (std::vector<std::string>{cwd + "/B.kss", "c.kss"}));
}

TEST(PaluxDecode, ReadsLogsInSortedOrderAndWritesBesideTheLastOne) {
    TempDir dir;
    const GeneratedLog b = MakeLog(dir.path(), "b.kss", 3, "2016-01-02 10:00:00");
    const GeneratedLog a = MakeLog(dir.path(), "A.kss", 4, "2016-01-01 10:00:00");
    const auto run = Decode({"b.kss", "A.kss"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "A.csv"));
    const std::vector<std::string> lines = CrLfLines(ReadBytes(dir.path() / "b.csv"));
    ASSERT_EQ(lines.size(), 8u);
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(lines[1 + r].starts_with(a.beacons[r].time + ";")) << lines[1 + r];
    for (int r = 0; r < 3; ++r) EXPECT_TRUE(lines[5 + r].starts_with(b.beacons[r].time + ";")) << lines[5 + r];
    EXPECT_EQ(run.err,
              "A.kss: " + std::to_string(a.counts.frames) + " frames, 4 beacons decoded, 0 beacons of the other "
              "spacecraft, " + std::to_string(a.counts.timestampFrames) + " timestamp frames, 0 problems\n"
              "b.kss: " + std::to_string(b.counts.frames) + " frames, 3 beacons decoded, 0 beacons of the other "
              "spacecraft, " + std::to_string(b.counts.timestampFrames) + " timestamp frames, 0 problems\n"
              "b.csv has been written\n");
}

TEST(PaluxDecode, MissingLogExitsWithOneAndStillWritesTheOthers) {
    TempDir dir;
    MakeLog(dir.path(), "a.kss", 4, "2016-01-01 10:00:00");
    MakeLog(dir.path(), "c.kss", 2, "2016-01-03 10:00:00");
    const auto run = Decode({"c.kss", "b-missing.kss", "a.kss"}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("b-missing.kss:\nThe following error occured: \nError # "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("c.kss: "), std::string::npos);
    const std::vector<std::string> lines = CrLfLines(ReadBytes(dir.path() / "c.csv"));
    EXPECT_EQ(lines.size(), 7u);
    EXPECT_TRUE(lines.back().starts_with("2016-01-03"));

    // Also when the missing log is the last: the CSV goes beside it.
    const auto last = Decode({"a.kss", "z.kss"}, dir.path());
    EXPECT_EQ(last.exitCode, 1);
    EXPECT_EQ(CrLfLines(ReadBytes(dir.path() / "z.csv")).size(), 5u);
}

TEST(PaluxDecode, UnwritableCsvExitsWithOneNamingThePath) {
    TempDir dir;
    MakeLog(dir.path(), "a.kss", 2, "2016-01-01 10:00:00");
    const std::string target = (dir.path() / "no-such-folder" / "out.csv").string();
    const auto run = Decode({"--csv", target, "a.kss"}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("palux-decode: cannot write " + target + ": "), std::string::npos) << run.err;
}

TEST(PaluxDecode, DashWritesTheSameBytesToStandardOutput) {
    TempDir dir;
    MakeLog(dir.path(), "a.kss", 20, "2016-01-01 10:00:00");
    const auto toFile = Decode({"--csv", "out.csv", "a.kss"}, dir.path());
    const auto toStdout = Decode({"a.kss", "--csv", "-"}, dir.path());
    ASSERT_EQ(toFile.exitCode, 0);
    ASSERT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, ReadBytes(dir.path() / "out.csv"));
    EXPECT_EQ(CrLfLines(toStdout.out).size(), 21u);
    EXPECT_EQ(toStdout.err.find("has been written"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.csv"));
}

TEST(PaluxDecode, SecondSpacecraftGivesItsBeaconsAsTheGeneratorMeantThem) {
    TempDir dir;
    const GeneratedLog log = MakeLog(dir.path(), "both.kss", 120, "2016-10-05 17:49:30", SpacecraftChoice::Both);
    const auto run = Decode({"--spacecraft", "2", "--csv", "-", "both.kss"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = CrLfLines(run.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(log.counts.beacons[1] + 1));
    EXPECT_NE(run.err.find(std::to_string(log.counts.beacons[1]) + " beacons decoded, " +
                           std::to_string(log.counts.beacons[0]) + " beacons of the other spacecraft"),
              std::string::npos);
    const QLocale c = QLocale::c();
    std::size_t line = 1;
    for (const GeneratedBeacon& b : log.beacons) {
        if (b.spacecraftId != kSpacecraftK) continue;
        const std::vector<std::string> cells = Cells(lines[line++]);
        ASSERT_EQ(cells.size(), 93u);
        EXPECT_EQ(cells[0], b.time);
        for (int f = 3; f < kFieldCount; ++f) {
            ASSERT_EQ(cells[static_cast<std::size_t>(f - 2)], TwoDecimalText(b.encoded[f], c).toStdString())
                << "line " << line << " field " << f;
        }
    }
}

struct LocaleCase {
    const char* env;
    char separator;
};

TEST(PaluxDecode, NumbersFollowTheRegionalSettingsOfTheEnvironment) {
    TempDir dir;
    MakeLog(dir.path(), "a.kss", 3, "2016-01-01 10:00:00");
    const LocaleCase cases[] = {
        {"", '.'},
        {"LC_ALL=de_DE.UTF-8", ','},
        {"LANG=de_DE.UTF-8", ','},
        {"LC_NUMERIC=de_DE.UTF-8 LANG=en_US.UTF-8", ','},
        {"LC_NUMERIC=en_US.UTF-8 LANG=de_DE.UTF-8", '.'},
        {"LC_ALL=en_US.UTF-8 LC_NUMERIC=de_DE.UTF-8", '.'},
        {"LC_ALL=fr_FR.UTF-8", ','},
    };
    for (const LocaleCase& c : cases) {
        const auto run = Decode({"--csv", "-", "a.kss"}, dir.path(), c.env);
        ASSERT_EQ(run.exitCode, 0) << c.env;
        const std::vector<std::string> lines = CrLfLines(run.out);
        ASSERT_EQ(lines.size(), 4u) << c.env;
        const QRegularExpression number(QString("^-?[0-9]+\\%1[0-9][0-9]$").arg(QChar(c.separator)));
        for (std::size_t l = 1; l < lines.size(); ++l) {
            const std::vector<std::string> cells = Cells(lines[l]);
            for (std::size_t k = 1; k < cells.size(); ++k) {
                ASSERT_TRUE(number.match(QString::fromStdString(cells[k])).hasMatch())
                    << c.env << ": " << cells[k];
            }
        }
    }
}

TEST(PaluxDecode, TenThousandBeaconsFillTheStoreAndTheCsv) {
    TempDir dir;
    LogOptions o;
    o.beacons = 10000;
    WriteBytes(dir.path() / "big.kss", GenerateLog(o).bytes);
    const auto run = Decode({"big.kss"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = CrLfLines(ReadBytes(dir.path() / "big.csv"));
    ASSERT_EQ(lines.size(), 10001u);
    for (const std::string& l : lines) ASSERT_EQ(std::count(l.begin(), l.end(), ';'), 93) << l;

    // The CSV of this log is pinned, so that work on the reader, the decoder
    // or the number text cannot change a byte of it unnoticed. Renew the
    // digest only for a deliberate change of the generator or the format.
    const std::string csv = ReadBytes(dir.path() / "big.csv");
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(csv.data(), static_cast<qsizetype>(csv.size())),
                                 QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(digest.toStdString(), "36cdb3dbf719a5523517bd5c412d712d2782104690f1880ae54a5cfcf82680de");
}

TEST(LogSummaryLine, NamesEveryProblem) {
    KissReadSummary s;
    s.frames = 1;
    s.timestampFrames = 1;
    s.cutOff = 1;
    s.skippedBytes = 12;
    s.error = Error{kErrorSubscriptOutOfRange, "Record store full (10000 records)"};
    EXPECT_EQ(LogSummaryLine("x.kss", s),
              "x.kss: 1 frame, 0 beacons decoded, 0 beacons of the other spacecraft, 1 timestamp frame, 3 problems "
              "(error: Record store full (10000 records); 1 frame cut off by the end of the file; 12 bytes outside any "
              "frame)");
}

}  // namespace
}  // namespace palux
