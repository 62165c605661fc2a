// palux-decode --influx against a real InfluxDB 1.x server (influxd from the
// Debian package), started by each test on 127.0.0.1 with its data in a
// temporary folder and stopped at the end.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <map>

#include "decoding/decoder_state.h"
#include "influx_server.h"
#include "mklog/log_generator.h"
#include "presentation/number_text.h"
#include "run_tool.h"
#include "timeseries/line_protocol.h"

namespace palux {
namespace {

using test::RunTool;
using test::TempDir;
using test::WriteBytes;
using test::InfluxServer;
using test::kInfluxd;

// Runs palux-decode --influx against an InfluxDB 1.x server that the fixture starts for each test,
// using a generated log in a temporary folder. The first test writes a log of both spacecraft in
// three runs. It checks the point counts for each spacecraft, and reads three points back to
// compare each field with the generator's value and with the CSV text. The second test checks the
// messages when the database does not exist and when the server is stopped, and checks that the
// CSV output is still written.
class InfluxDecode : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kInfluxd)) << kInfluxd << " is missing: run scripts/setup.sh";
        ASSERT_TRUE(server_.WaitUntilUp()) << server_.Output().toStdString();
    }

    test::ToolRun Decode(const std::vector<std::string>& args, const std::string& env = "") {
        // Unlike the feed tests, no credential variables are cleared, because this server runs
        // without authentication.
        return RunTool(PALUX_DECODE_EXE, args, dir_.path(), "PALUX_INFLUX_BACKOFF_MS=20 " + env);
    }

    InfluxServer server_;
    TempDir dir_;
};

TEST_F(InfluxDecode, WritesEveryBeaconOfBothSpacecraftOnceAndExactly) {
    server_.Query("CREATE DATABASE palux");
    LogOptions o;
    o.seed = 11;
    o.beacons = 7500;  // two batches of PALUX-1
    o.spacecraft = SpacecraftChoice::Both;
    o.secondShare = 0.3;
    o.timestampShare = 0.9;
    const GeneratedLog log = GenerateLog(o);
    WriteBytes(dir_.path() / "pass.kss", log.bytes);

    const std::string address = server_.Address("palux");
    // Running PALUX-1 a second time must leave the counts unchanged, because its points repeat the
    // same series and times and so replace the stored ones.
    for (const char* spacecraft : {"1", "2", "1"}) {  // the second round of PALUX-1 must add nothing
        {
            const auto run = Decode({"--spacecraft", spacecraft, "--influx", address, "pass.kss"});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(run.err.find(address + ": "), std::string::npos) << run.err;
            // Only --influx was given, so no CSV file may appear as a side effect.
            EXPECT_FALSE(std::filesystem::exists(dir_.path() / "pass.csv"));
        }
    }
    const QJsonArray counts =
        server_.Query("SELECT count(\"Message Number\") FROM palux_beacon GROUP BY spacecraft");
    std::map<std::string, long> perSpacecraft;
    for (const QJsonValue& series : counts) {
        const QJsonObject s = series.toObject();
        perSpacecraft[s["tags"].toObject()["spacecraft"].toString().toStdString()] =
            static_cast<long>(s["values"].toArray()[0].toArray()[1].toDouble());
    }
    EXPECT_EQ(perSpacecraft["PALUX-1"], log.counts.beacons[0]);
    EXPECT_EQ(perSpacecraft["PALUX-2"], log.counts.beacons[1]);

    // A few points read back: every value exactly as decoded, and as the CSV
    // writes it.
    const auto csvRun = Decode({"--spacecraft", "2", "--csv", "-", "pass.kss"});
    ASSERT_EQ(csvRun.exitCode, 0);
    const std::vector<std::string> csv = test::CrLfLines(csvRun.out);
    std::vector<const GeneratedBeacon*> second;
    for (const GeneratedBeacon& b : log.beacons) {
        if (b.spacecraftId == kSpacecraftK) second.push_back(&b);
    }
    ASSERT_EQ(csv.size(), second.size() + 1);
    PointClock clock;
    std::vector<std::int64_t> times;
    // The clock is stateful, so every PALUX-2 beacon is passed through it in order; this gives the
    // same point times the tool used. The result is dereferenced on the assumption that each of
    // these beacons has a time.
    for (const GeneratedBeacon* b : second) times.push_back(*clock.Next(b->time));
    // The first, middle and last beacon are checked; for 9 beacons that is 0, 4 and 8.
    for (const std::size_t k : {std::size_t{0}, second.size() / 2, second.size() - 1}) {
        const QJsonArray series = server_.Query(
            QString("SELECT * FROM palux_beacon WHERE spacecraft = 'PALUX-2' AND time = %1").arg(times[k]));
        ASSERT_EQ(series.size(), 1) << "point " << k;
        const QJsonArray columns = series[0].toObject()["columns"].toArray();
        const QJsonArray row = series[0].toObject()["values"].toArray()[0].toArray();
        std::size_t compared = 0;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const std::string column = columns[c].toString().toStdString();
            for (std::size_t f = 0; f < kFieldCount; ++f) {
                if (column != kFieldTable[f].caption) continue;
                ++compared;
                // Exact equality is required: the stored double must be the generator's value,
                // with no rounding.
                EXPECT_EQ(row[c].toDouble(), second[k]->encoded[f]) << column;
                if (f < 3) continue;
                const std::string line = csv[1 + k];
                std::size_t at = 0;
                // Fields 0 to 2 are compared only with the server. Field f is CSV column f-2,
                // reached by skipping f-2 semicolons; for example, f=5 skips 3 and lands on column
                // 3.
                for (std::size_t skip = 0; skip < f - 2; ++skip) at = line.find(';', at) + 1;
                // With the C locale, the two-decimal text matches the CSV's decimal point.
                EXPECT_EQ(TwoDecimalText(row[c].toDouble(), QLocale::c()).toStdString(),
                          line.substr(at, line.find(';', at) - at)) << column;
            }
        }
        // Each field in the table must appear once among the returned columns.
        EXPECT_EQ(compared, static_cast<std::size_t>(kFieldCount));
    }
}

TEST_F(InfluxDecode, AServerThatIsDownOrRefusesGivesExitOneWithItsMessage) {
    LogOptions o;
    o.beacons = 30;
    WriteBytes(dir_.path() / "pass.kss", GenerateLog(o).bytes);

    // No such database: the server's own words, and no retry.
    const auto missing = Decode({"--influx", server_.Address("nowhere"), "pass.kss"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("palux-decode: cannot write to InfluxDB at " + server_.Address("nowhere") +
                               ": HTTP 404: database not found: \"nowhere\" (0 points written before)"),
              std::string::npos) << missing.err;

    // Stopped: the request is tried five times, then given up.
    server_.Stop();
    // The CSV output is requested so the test can check that it is still written after the feed
    // gives up.
    const auto down = Decode({"--influx", server_.Address("palux"), "--csv", "pass.csv", "pass.kss"});
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_NE(down.err.find("palux-decode: cannot write to InfluxDB at " + server_.Address("palux") +
                            ": Connection refused (after 5 attempts)"), std::string::npos) << down.err;
    EXPECT_NE(down.err.find("pass.csv has been written"), std::string::npos) << down.err;
}

}  // namespace
}  // namespace palux
