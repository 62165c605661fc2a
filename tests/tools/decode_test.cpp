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
#include <charconv>
#include <memory>

#include "export/csv_writer.h"
#include "frame_builders.h"
#include "mklog/civil_time.h"
#include "mklog/log_generator.h"
#include "presentation/number_text.h"
#include "readers/kiss_reader.h"
#include "run_tool.h"
#include "timeseries/line_protocol.h"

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
        {{"--influx", "http://h/db", "--influx-v2", "http://h", "a.kss"}, "give either --influx or --influx-v2"},
        {{"--influx-v2", "http://h", "--influx-org", "ops", "a.kss"},
         "--influx-v2 needs --influx-org ORG and --influx-bucket BUCKET"},
        {{"--influx", "http://h/db", "--influx-bucket", "b", "a.kss"}, "--influx-bucket needs --influx-v2 URL"},
        {{"--influx-credentials", "feed.cred", "a.kss"}, "--influx-credentials needs --influx URL or --influx-v2 URL"},
        {{"--influx-v2", "h:8086", "--influx-org", "o", "--influx-bucket", "b", "a.kss"},
         "--influx-v2 needs an address http[s]://HOST[:PORT], not h:8086"},
        {{"--influx", "u:Pw-7quartz@h/db", "a.kss"}, "--influx needs an address http[s]://HOST[:PORT][/DB]\n"},
    };
    for (const UsageCase& c : cases) {
        const auto run = Decode(c.args, dir.path());
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.find("7quartz"), std::string::npos) << run.err;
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

TEST(PaluxDecode, TenThousandBeaconsGiveThePinnedCsv) {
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

// The CSV that the store of the window's reader gives for a log: at most
// its first 10,000 records.
std::string StoreCsv(const std::filesystem::path& log) {
    auto state = std::make_unique<DecoderState>();
    NullReaderHost host;
    LoadKissFile(log.string(), *state, host);
    std::array<QString, kFieldCount> captions;
    for (std::size_t i = 0; i < captions.size(); ++i) captions[i] = QString::fromUtf8(kFieldTable[i].caption.data());
    return CsvBytes(state->Store, captions, QLocale::c());
}

TEST(PaluxDecode, FifteenThousandBeaconsGiveFifteenThousandRowsBeginningWithTheStoresCsv) {
    TempDir dir;
    LogOptions o;
    o.seed = 15;
    o.beacons = 15000;
    const GeneratedLog log = GenerateLog(o);
    WriteBytes(dir.path() / "long.kss", log.bytes);
    const auto run = Decode({"long.kss", "--tlm", "12345", "--csv", "long.csv"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string csv = ReadBytes(dir.path() / "long.csv");
    const std::vector<std::string> lines = CrLfLines(csv);
    ASSERT_EQ(lines.size(), 15001u);
    EXPECT_TRUE(lines.back().starts_with(log.beacons.back().time + ";"));

    const std::string store = StoreCsv(dir.path() / "long.kss");
    ASSERT_EQ(CrLfLines(store).size(), 10001u);
    EXPECT_TRUE(csv.starts_with(store));

    // A record beyond the store's 10,000 has its report too.
    const std::vector<std::string> report = CrLfLines(ReadBytes(dir.path() / "long.tlm"));
    ASSERT_GT(report.size(), 4u);
    const std::string number = std::to_string(static_cast<long>(log.beacons[12344].encoded[0]));
    EXPECT_NE(report[3].find(" " + number + " "), std::string::npos) << report[3];
}

// One station's log of beacons [first, last) of a pass: each after a
// timestamp frame of the moment it was heard, `delayMs` after the moment the
// beacon describes. Stations differ in the relay address of the frame
// header too, which lies in front of the payload tag.
std::vector<std::uint8_t> StationLog(const GeneratedLog& pass, std::size_t first, std::size_t last, int delayMs,
                                     char relay) {
    std::vector<std::uint8_t> out;
    for (std::size_t k = first; k < last; ++k) {
        const GeneratedBeacon& b = pass.beacons[k];
        AppendKissFrame(out, test::TimestampFrame(TimeText(b.unixMs + delayMs)));
        std::array<double, kFieldCount> encoded{};
        std::vector<std::uint8_t> frame = BeaconFrame(b.spacecraftId, b.intended, encoded);
        frame[15] = static_cast<std::uint8_t>(relay << 1);  // buffer index 16, the relay call's first letter
        AppendKissFrame(out, frame);
    }
    return out;
}

TEST(PaluxDecode, UniqueKeepsEachBeaconOfTwoStationsOnceAsFirstHeard) {
    TempDir dir;
    LogOptions o;
    o.seed = 42;
    o.beacons = 100;
    const GeneratedLog pass = GenerateLog(o);
    WriteBytes(dir.path() / "north.kss", StationLog(pass, 0, 70, 120, 'N'));
    WriteBytes(dir.path() / "south.kss", StationLog(pass, 30, 100, 480, 'S'));

    const auto both = Decode({"south.kss", "north.kss", "--csv", "-"}, dir.path());
    ASSERT_EQ(both.exitCode, 0) << both.err;
    EXPECT_EQ(CrLfLines(both.out).size(), 141u);

    const auto run = Decode({"south.kss", "north.kss", "--unique", "--csv", "-"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = CrLfLines(run.out);
    ASSERT_EQ(lines.size(), 101u);
    const QLocale c = QLocale::c();
    for (std::size_t r = 0; r < 100; ++r) {
        // North is read first: its 70 beacons, then the 30 only south heard.
        const GeneratedBeacon& b = pass.beacons[r];
        const std::vector<std::string> cells = Cells(lines[1 + r]);
        ASSERT_EQ(cells.size(), 93u);
        EXPECT_EQ(cells[0], TimeText(b.unixMs + (r < 70 ? 120 : 480))) << "row " << r;
        EXPECT_EQ(cells[1], TwoDecimalText(b.encoded[3], c).toStdString()) << "row " << r;
        EXPECT_EQ(cells[92], TwoDecimalText(b.encoded[94], c).toStdString()) << "row " << r;
    }
    EXPECT_NE(run.err.find("north.kss: 140 frames, 70 beacons decoded, 0 left out as read before, "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("south.kss: 140 frames, 70 beacons decoded, 40 left out as read before, "), std::string::npos)
        << run.err;

    // A log given twice adds nothing.
    const auto twice = Decode({"north.kss", "south.kss", "north.kss", "--unique", "--csv", "-"}, dir.path());
    EXPECT_EQ(twice.out, run.out);
}

// The station's beacons as the SatNOGS network keeps them: export lines
// "YYYY-MM-DD HH:MM:SS|HEX" (the frame after its command byte), newest first.
std::string NetworkExport(const GeneratedLog& pass, std::size_t first, std::size_t last, int delayMs, char relay) {
    std::string out;
    for (std::size_t k = last; k-- > first;) {
        const GeneratedBeacon& b = pass.beacons[k];
        std::array<double, kFieldCount> encoded{};
        std::vector<std::uint8_t> frame = BeaconFrame(b.spacecraftId, b.intended, encoded);
        frame[15] = static_cast<std::uint8_t>(relay << 1);
        std::string line = TimeText(b.unixMs + delayMs).substr(0, 19) + "|";
        for (std::size_t i = 1; i < frame.size(); ++i) {
            const auto hex = HexByte(frame[i]);
            line += hex[0];
            line += hex[1];
        }
        out += line + "\n";
    }
    return out;
}

// The same as a page of the telemetry API, newest first, hex in lower case.
std::string NetworkPage(const GeneratedLog& pass, std::size_t first, std::size_t last, int delayMs, char relay) {
    std::string results;
    for (std::size_t k = last; k-- > first;) {
        const GeneratedBeacon& b = pass.beacons[k];
        std::array<double, kFieldCount> encoded{};
        std::vector<std::uint8_t> frame = BeaconFrame(b.spacecraftId, b.intended, encoded);
        frame[15] = static_cast<std::uint8_t>(relay << 1);
        std::string hex;
        for (std::size_t i = 1; i < frame.size(); ++i) {
            const auto h = HexByte(frame[i]);
            hex += static_cast<char>(std::tolower(h[0]));
            hex += static_cast<char>(std::tolower(h[1]));
        }
        std::string time = TimeText(b.unixMs + delayMs);
        time[10] = 'T';
        results += (results.empty() ? "" : ",") + std::string(R"({"frame":")") + hex + R"(","timestamp":")" + time +
                   R"(Z","observer":"X","station_id":7,"norad_cat_id":99999,"app_source":"network"})";
    }
    return R"({"next":null,"previous":null,"results":[)" + results + "]}";
}

// A station's own KISS log and the network's files of the same pass: each
// beacon once, the first read kept, whichever form it came in.
TEST(PaluxDecode, UniqueWorksAcrossKissLogsAndNetworkFiles) {
    TempDir dir;
    LogOptions o;
    o.seed = 43;
    o.beacons = 100;
    const GeneratedLog pass = GenerateLog(o);
    WriteBytes(dir.path() / "a-station.kss", StationLog(pass, 0, 70, 120, 'N'));
    const std::string exported = NetworkExport(pass, 30, 90, 0, 'S') + "2016-10-05 18:00:00|0AB\n";
    WriteBytes(dir.path() / "b-network.txt", std::vector<std::uint8_t>(exported.begin(), exported.end()));
    const std::string page = NetworkPage(pass, 50, 100, 480, 'T');
    WriteBytes(dir.path() / "c-network", std::vector<std::uint8_t>(page.begin(), page.end()));

    const auto run = Decode({"c-network", "b-network.txt", "a-station.kss", "--unique", "--csv", "-"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = CrLfLines(run.out);
    ASSERT_EQ(lines.size(), 101u);
    const QLocale c = QLocale::c();
    for (std::size_t r = 0; r < 100; ++r) {
        const GeneratedBeacon& b = pass.beacons[r];
        const std::vector<std::string> cells = Cells(lines[1 + r]);
        ASSERT_EQ(cells.size(), 93u);
        const std::string time = r < 70 ? TimeText(b.unixMs + 120)
                                 : r < 90 ? TimeText(b.unixMs).substr(0, 19)
                                          : TimeText(b.unixMs + 480);
        EXPECT_EQ(cells[0], time) << "row " << r;
        EXPECT_EQ(cells[1], TwoDecimalText(b.encoded[3], c).toStdString()) << "row " << r;
        EXPECT_EQ(cells[92], TwoDecimalText(b.encoded[94], c).toStdString()) << "row " << r;
    }
    EXPECT_NE(run.err.find("b-network.txt: 60 frames, 60 beacons decoded, 40 left out as read before, 0 beacons of "
                           "the other spacecraft, 1 problem (1 line not readable, left out)\n"
                           "palux-decode: b-network.txt: line 61: odd number of hex digits (3)\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("c-network: 50 frames, 50 beacons decoded, 40 left out as read before, 0 beacons of the "
                           "other spacecraft, 0 problems\n"),
              std::string::npos)
        << run.err;
}

// Splits a line-protocol point into its field values and time.
struct Point {
    std::string series;
    std::vector<std::pair<std::string, double>> fields;
    std::int64_t time = 0;
};

Point ParsePoint(const std::string& line) {
    Point p;
    const std::size_t fieldsAt = line.find(' ', line.find("spacecraft=")) + 1;
    const std::size_t timeAt = line.rfind(' ') + 1;
    p.series = line.substr(0, fieldsAt - 1);
    std::from_chars(line.data() + timeAt, line.data() + line.size(), p.time);
    std::string key;
    for (std::size_t at = fieldsAt; at < timeAt;) {
        std::size_t eq = at;
        key.clear();
        for (; line[eq] != '='; ++eq) {
            if (line[eq] == '\\') ++eq;
            key += line[eq];
        }
        const std::size_t end = std::min(line.find(',', eq), timeAt - 1);
        double v = 0;
        std::from_chars(line.data() + eq + 1, line.data() + end, v);
        p.fields.emplace_back(key, v);
        at = end + 1;
    }
    return p;
}

TEST(PaluxDecode, InfluxOutWritesEveryTimedRecordAsAPointThatAgreesWithTheCsv) {
    TempDir dir;
    LogOptions o;
    o.seed = 3;
    o.beacons = 200;
    o.timestampShare = 0.8;  // beacons that share their reception time
    const GeneratedLog pass = GenerateLog(o);
    // Two beacons before any timestamp frame have no reception time.
    std::vector<std::uint8_t> bytes;
    for (std::size_t k = 0; k < 2; ++k) {
        std::array<double, kFieldCount> encoded{};
        AppendKissFrame(bytes, BeaconFrame(kSpacecraftJ, pass.beacons[k].intended, encoded));
    }
    bytes.insert(bytes.end(), pass.bytes.begin(), pass.bytes.end());
    WriteBytes(dir.path() / "pass.kss", bytes);

    const auto run = Decode({"pass.kss", "--influx-out", "-", "--csv", "pass.csv"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("palux-decode: 2 records without a reception time left out of the points\n"),
              std::string::npos) << run.err;
    const std::vector<std::string> csv = CrLfLines(ReadBytes(dir.path() / "pass.csv"));
    ASSERT_EQ(csv.size(), 203u);
    std::vector<std::string> points;
    for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
        points.push_back(run.out.substr(at, end - at));
    }
    ASSERT_EQ(points.size(), 200u);

    const QLocale c = QLocale::c();
    std::int64_t lastTime = 0;
    std::string lastText;
    int repeats = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const Point p = ParsePoint(points[k]);
        const std::vector<std::string> cells = Cells(csv[3 + k]);
        ASSERT_EQ(p.series, "palux_beacon,spacecraft=PALUX-1");
        ASSERT_EQ(p.fields.size(), static_cast<std::size_t>(kFieldCount));
        for (std::size_t f = 0; f < kFieldCount; ++f) {
            ASSERT_EQ(p.fields[f].first, kFieldTable[f].caption);
            ASSERT_EQ(p.fields[f].second, pass.beacons[k].encoded[f]) << "point " << k << " field " << f;
            if (f >= 3) {
                ASSERT_EQ(TwoDecimalText(p.fields[f].second, c).toStdString(), cells[f - 2]);
            }
        }
        // The reception time of the CSV, 1 ns later for each record before
        // it with the same time.
        const bool repeated = cells[0] == lastText;
        repeats += repeated;
        EXPECT_EQ(p.time, repeated ? lastTime + 1 : *ReceptionTimeNs(cells[0])) << cells[0];
        lastTime = p.time;
        lastText = cells[0];
    }
    EXPECT_GT(repeats, 10);
}

TEST(PaluxDecode, FileNamesThatAreNotUtf8KeepTheirBytes) {
    TempDir dir;
    const std::string latin1 = "caf\xE9";  // "café" in Latin-1, not UTF-8
    MakeLog(dir.path(), latin1 + ".kss", 5, "2016-01-01 10:00:00");
    const auto run = Decode({latin1 + ".kss"}, dir.path(), "LANG=C.UTF-8");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(CrLfLines(ReadBytes(dir.path() / (latin1 + ".csv"))).size(), 6u);
    EXPECT_NE(run.err.find(latin1 + ".csv has been written"), std::string::npos) << run.err;
    const auto named = Decode({latin1 + ".kss", "--csv", "\xE9t\xE9.csv", "--influx-out", "\xE9t\xE9.lp", "--tlm",
                               "2", "--tlm-path", "\xE9t\xE9.tlm"},
                              dir.path(), "LANG=C.UTF-8");
    ASSERT_EQ(named.exitCode, 0) << named.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{latin1 + ".csv", latin1 + ".kss", "\xE9t\xE9.csv", "\xE9t\xE9.lp",
                                               "\xE9t\xE9.tlm"}));
}

TEST(LogSummaryLine, NamesEveryProblem) {
    KissReadSummary s;
    s.frames = 1;
    s.timestampFrames = 1;
    s.cutOff = 1;
    s.skippedBytes = 12;
    s.beaconsDecoded = 3;
    s.cutShort = 2;
    s.error = Error{kErrorSubscriptOutOfRange, "Frame longer than 512 bytes at byte offset 7"};
    EXPECT_EQ(LogSummaryLine("x.kss", s),
              "x.kss: 1 frame, 3 beacons decoded, 0 beacons of the other spacecraft, 1 timestamp frame, 4 problems "
              "(error: Frame longer than 512 bytes at byte offset 7; 1 frame cut off by the end of the file; 12 bytes outside any "
              "frame; 2 beacons cut short (fields past the end left empty))");
}

}  // namespace
}  // namespace palux
