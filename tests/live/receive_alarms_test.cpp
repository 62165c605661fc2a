// palux-receive --limits: its event lines against palux-decode --alarms of
// its own reception log, the alarm command started without a shell and
// without holding reception back, and the events as points in a real influxd.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <tuple>
#include <vector>

#include "influx_server.h"
#include "kiss_bytes.h"
#include "kiss_server.h"
#include "live_frames.h"
#include "receive_run.h"

namespace palux::test {
namespace {

// Sat Curr of the test beacons runs from 0 to about 1000 mA with the seed: these
// limits give events in every direction.
const QByteArray kLimits =
    "# test limits\n"
    "field,red_low,yellow_low,yellow_high,red_high,persistence\n"
    "Sat Curr,200,400,600,800,1\n"
    "Lithium Curr,,,500,900,2\n";

QString Tcp(quint16 port) { return QStringLiteral("127.0.0.1:%1").arg(port); }

// Beacons of PALUX-1, each after a timestamp frame of its own, one second apart.
QByteArray TimedBeacons(int n, std::int64_t firstMs = 1475689770123) {
    // Beacon k (seed k + 1) follows a binary timestamp of firstMs + 1000·k, so the third beacon
    // gets firstMs + 2000; the 1000LL keeps that product in 64 bits before it is added.
    std::vector<QByteArray> frames;
    for (int k = 0; k < n; ++k) {
        frames.push_back(BinaryTimestampFrame(firstMs + 1000LL * k));
        frames.push_back(BeaconFrameBytes(kSpacecraftJ, k + 1));
    }
    // All the frames go out as one KISS byte stream, timestamp and beacon alternating.
    return KissFrames(frames);
}

// time, field, state, value of an event line or an alarms CSV line.
using Event = std::tuple<std::string, std::string, std::string, std::string>;

// Turns palux-receive's standard output into the same tuples as the decoder's alarms CSV, so the
// two can be compared whole, order included.
std::vector<Event> EventsOfLines(const QByteArray& out) {
    std::vector<Event> events;
    for (const QByteArray& line : out.split('\n')) {
        // Beacon lines carry " record " and are skipped, as is the empty piece that follows the
        // last line end.
        if (line.isEmpty() || line.contains(" record ")) continue;  // beacon lines
        // "date time  PALUX-1  Battery Volt  STATE  value  ..."
        const QList<QByteArray> cells = line.split('\t').first().replace("  ", "\t").split('\t');
        // Anything with fewer than five cells is not an event line and is left out.
        if (cells.size() < 5) continue;
        // Cell 1, the spacecraft, is not kept, so the tuple holds time, field, state and value.
        events.emplace_back(cells[0].toStdString(), cells[2].toStdString(), cells[3].toStdString(),
                            cells[4].toStdString());
    }
    return events;
}

// Each test gets a fresh temporary folder, and Path names a file inside it.
class ReceiveAlarms : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// Events printed live must equal, one for one and in order, those that palux-decode --alarms finds
// in the reception log of the same run.
TEST_F(ReceiveAlarms, EventLinesAreThoseOfTheDecoderOnTheReceptionLog) {
    ASSERT_TRUE(WriteFileBytes(Path("l.csv"), kLimits));
    ScriptedKissServer server;
    server.Add({AwkwardPieces(TimedBeacons(60))});
    // --once lets the run end by itself, so Finish can wait for it and the log is complete before
    // it is decoded.
    ReceiveRun run({QStringLiteral("--tcp"), Tcp(server.Port()), QStringLiteral("--once"), QStringLiteral("--log"),
                    Path("r.kss"), QStringLiteral("--limits"), Path("l.csv")});
    ASSERT_TRUE(run.Finish());
    ASSERT_EQ(run.process.exitCode(), 0) << run.Err().toStdString();
    const std::vector<Event> received = EventsOfLines(run.Out());

    QProcess decode;
    // The "-" output argument sends the alarms CSV to standard output, which is read back below.
    decode.start(QStringLiteral(PALUX_DECODE_EXE),
                 {QStringLiteral("--limits"), Path("l.csv"), QStringLiteral("--alarms"), QStringLiteral("-"), Path("r.kss")});
    ASSERT_TRUE(decode.waitForFinished(20000));
    ASSERT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
    std::vector<Event> decoded;
    const QList<QByteArray> lines = decode.readAllStandardOutput().split('\n');
    // Starts at 1 to skip the CSV heading. Only lines of exactly five comma cells count. Cell 1 is
    // dropped, just as EventsOfLines drops the spacecraft, so both sides have the same tuple
    // shape.
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const QList<QByteArray> c = lines[k].trimmed().split(',');
        if (c.size() == 5) decoded.emplace_back(c[0].toStdString(), c[2].toStdString(), c[3].toStdString(), c[4].toStdString());
    }
    // Requiring more than 20 events keeps the equality below from passing on two empty lists.
    EXPECT_GT(decoded.size(), 20u) << run.Out().toStdString();
    EXPECT_EQ(received, decoded);
    // The limit crossed, in the line.
    EXPECT_TRUE(run.Out().contains("  RED_LOW  ")) << run.Out().toStdString();
    EXPECT_TRUE(run.Out().contains("  below red_low 200\n"));
    EXPECT_TRUE(run.Out().contains("  above yellow_high 600\n"));
    EXPECT_TRUE(run.Out().contains("  GREEN  "));
    EXPECT_TRUE(run.Out().contains("  within limits\n"));
}

TEST_F(ReceiveAlarms, RefusedLimitsFileAndUsageErrorsExitTwo) {
    // This limits row gives red_low 9 above yellow_low 1. The program must refuse it, naming the
    // file and its second line.
    ASSERT_TRUE(WriteFileBytes(Path("bad.csv"), "field,red_low,yellow_low,yellow_high,red_high,persistence\nBattery Volt,9,1,,,\n"));
    ReceiveRun refused({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:1"), QStringLiteral("--limits"), Path("bad.csv")});
    ASSERT_TRUE(refused.Finish());
    EXPECT_EQ(refused.process.exitCode(), 2);
    EXPECT_TRUE(refused.Err().contains(QFile::encodeName(Path("bad.csv")) + ":2: limits out of order"))
        << refused.Err().toStdString();
    EXPECT_FALSE(refused.Err().contains("connect")) << refused.Err().toStdString();

    // --alarm-command without --limits is a usage error, so it also exits with 2.
    ReceiveRun usage({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:1"), QStringLiteral("--alarm-command"),
                      QStringLiteral("/bin/true")});
    ASSERT_TRUE(usage.Finish());
    EXPECT_EQ(usage.process.exitCode(), 2);
    EXPECT_TRUE(usage.Err().contains("--alarm-command needs --limits FILE")) << usage.Err().toStdString();
}

// The command gets five separate arguments, a reception time full of shell
// syntax among them, and reception does not wait for it: palux-receive has
// read every beacon and ended while the commands still run.
TEST_F(ReceiveAlarms, AlarmCommandStartsWithoutAShellAndWithoutWaiting) {
    // With only red_high at -1, every record of the run is RED_HIGH, so the state changes once and
    // the command should start once.
    ASSERT_TRUE(WriteFileBytes(Path("l.csv"), "field,red_low,yellow_low,yellow_high,red_high,persistence\n"
                                              "Battery Volt,,,,-1,\n"));  // every record RED_HIGH: one event
    const QString script = Path("alarm.sh");
    // The script first writes each argument on its own line to partial.PID and then renames it to
    // args.PID, so the test never reads a half-written list. It saves its blocked-signal mask,
    // sleeps 20 s, and only then creates done.PID.
    ASSERT_TRUE(WriteFileBytes(script, "#!/bin/sh\n"
                                       "out=\"" + QFile::encodeName(dir.path()) + "/args.$$\"\n"
                                       "tmp=\"" + QFile::encodeName(dir.path()) + "/partial.$$\"\n"
                                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$tmp\"\n"
                                       "grep '^SigBlk' /proc/$$/status > \"" + QFile::encodeName(dir.path()) + "/sigblk\"\n"
                                       "mv \"$tmp\" \"$out\"\n"
                                       "sleep 20\n"
                                       "touch \"" + QFile::encodeName(dir.path()) + "/done.$$\"\n"));
    // Owner-only read, write and execute lets the script be started directly by its path.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Command substitution, backticks and a pipe: if any shell parsed this text, files named pwned
    // or pwned2 would appear.
    const std::string hostile = "$(touch pwned); `touch pwned2` | x";
    // As a text timestamp frame, the hostile text becomes the first beacon's reception time, and
    // so the command's first argument. With the 40 beacons after it, that makes 41 records.
    std::vector<QByteArray> frames{TextTimestampFrame(hostile), BeaconFrameBytes(kSpacecraftJ, 1)};
    for (int k = 0; k < 40; ++k) frames.push_back(BeaconFrameBytes(kSpacecraftJ, k + 2));

    ScriptedKissServer server;
    server.Add({{KissFrames(frames)}});
    // Timing starts before the launch, so the measured span covers the whole run of palux-receive.
    const auto started = std::chrono::steady_clock::now();
    ReceiveRun run({QStringLiteral("--tcp"), Tcp(server.Port()), QStringLiteral("--once"), QStringLiteral("--log"),
                    Path("r.kss"), QStringLiteral("--limits"), Path("l.csv"), QStringLiteral("--alarm-command"), script});
    ASSERT_TRUE(run.Finish());
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.process.exitCode(), 0) << run.Err().toStdString();
    EXPECT_EQ(run.Out().count(" record "), 41);
    EXPECT_LT(took, std::chrono::seconds(15));  // the command sleeps 20 s

    QDir folder(dir.path());
    // The command may still be writing its argument list after palux-receive has ended, so the
    // test waits up to 10 s for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !folder.entryList({QStringLiteral("args.*")}, QDir::Files).isEmpty(); },
                                10000));
    const QStringList args = folder.entryList({QStringLiteral("args.*")}, QDir::Files);
    // Exactly one args file means the command was started exactly once.
    ASSERT_EQ(args.size(), 1);
    EXPECT_TRUE(folder.entryList({QStringLiteral("done.*")}, QDir::Files).isEmpty());  // still running
    const QList<QByteArray> lines = FileBytes(folder.filePath(args[0])).split('\n');
    ASSERT_EQ(lines.size(), 6);  // five arguments and the empty piece
    EXPECT_EQ(lines[0].toStdString(), hostile);
    EXPECT_EQ(lines[1], "PALUX-1");
    EXPECT_EQ(lines[2], "Battery Volt");
    EXPECT_EQ(lines[3], "RED_HIGH");
    // The fifth argument, the value, must appear as the same text in the printed event line.
    EXPECT_TRUE(run.Out().contains("  RED_HIGH  " + lines[4] + "  above red_high -1\n")) << run.Out().toStdString();
    // Started with no signal blocked, so SIGTERM and Ctrl+C reach it.
    EXPECT_EQ(FileBytes(Path("sigblk")), "SigBlk:\t0000000000000000\n");
    // pwned is looked for both in the test folder and in the test's current folder, whichever of
    // the two the command started in.
    EXPECT_FALSE(QFile::exists(Path("pwned")));
    EXPECT_FALSE(QFile::exists(Path("pwned2")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

// A command that cannot start is reported, but reception still ends normally with all 30 records
// and exit 0.
TEST_F(ReceiveAlarms, MissingAlarmCommandIsReportedAndReceptionGoesOn) {
    ASSERT_TRUE(WriteFileBytes(Path("l.csv"), kLimits));
    ScriptedKissServer server;
    server.Add({{TimedBeacons(30)}});
    ReceiveRun run({QStringLiteral("--tcp"), Tcp(server.Port()), QStringLiteral("--once"), QStringLiteral("--log"),
                    Path("r.kss"), QStringLiteral("--limits"), Path("l.csv"), QStringLiteral("--alarm-command"),
                    Path("no-such-program")});
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_EQ(run.Out().count(" record "), 30);
    // Exactly one message: the failure is reported once, not once for each event.
    EXPECT_EQ(run.Err().count("cannot start the alarm command"), 1) << run.Err().toStdString();
    EXPECT_TRUE(run.Err().contains("No such file or directory"));
}

// The events as points of palux_alarm in a real influxd.
TEST_F(ReceiveAlarms, EventsGoToInfluxAsAlarmPoints) {
    // The test needs the influxd binary at kInfluxd, and it stops at once if that is absent.
    ASSERT_TRUE(QFile::exists(kInfluxd)) << kInfluxd << " is missing: run scripts/setup.sh";
    InfluxServer influx;
    ASSERT_TRUE(influx.WaitUntilUp()) << influx.Output().toStdString();
    // The database named in the address given to --influx below has to exist before points are
    // written to it.
    influx.Query(QStringLiteral("CREATE DATABASE palux"));
    ASSERT_TRUE(WriteFileBytes(Path("l.csv"), kLimits));
    ScriptedKissServer server;
    server.Add({{TimedBeacons(60)}});
    ReceiveRun run({QStringLiteral("--tcp"), Tcp(server.Port()), QStringLiteral("--once"), QStringLiteral("--log"),
                    Path("r.kss"), QStringLiteral("--limits"), Path("l.csv"), QStringLiteral("--influx"),
                    QString::fromStdString(influx.Address("palux"))});
    ASSERT_TRUE(run.Finish());
    ASSERT_EQ(run.process.exitCode(), 0) << run.Err().toStdString();
    const std::vector<Event> printed = EventsOfLines(run.Out());
    // More than 10 events makes the point-by-point comparison below cover many states and fields.
    ASSERT_GT(printed.size(), 10u);

    const QJsonArray series = influx.Query(
        QStringLiteral("SELECT \"state\", \"value\", \"field\", \"spacecraft\" FROM palux_alarm"));
    ASSERT_EQ(series.size(), 1) << influx.Output().toStdString();
    const QJsonArray rows = series[0].toObject()["values"].toArray();
    // One stored point for each printed event, no more and no less.
    ASSERT_EQ(static_cast<std::size_t>(rows.size()), printed.size());
    // The database orders by time; the lines come in record order, and within
    // one record in the order of the limits file.
    for (qsizetype k = 0; k < rows.size(); ++k) {
        // Cell 0 of a row is the time, and cells 1 to 4 follow the SELECT order: state, value,
        // field, spacecraft.
        const QJsonArray row = rows[k].toArray();
        const auto& [time, field, state, value] = printed[static_cast<std::size_t>(k)];
        EXPECT_EQ(row[1].toString().toStdString(), state) << k;
        // The stored double and the printed text may differ by rounding at the second decimal,
        // hence a tolerance of 0.005.
        EXPECT_NEAR(row[2].toDouble(), std::stod(value), 0.005) << k;
        EXPECT_EQ(row[3].toString().toStdString(), field) << k;
        EXPECT_EQ(row[4].toString(), QStringLiteral("PALUX-1"));
        // "2016-10-05T17:49:30.123Z" against "2016-10-05 17:49:30.123"
        QString t = row[0].toString();
        t.replace('T', ' ').chop(1);
        EXPECT_EQ(t.toStdString(), time) << k;
    }
    // The tags are tags: one series per field.
    QJsonArray expectedTags;
    // The std::set both sorts and deduplicates the field names, giving the order in which SHOW TAG
    // VALUES lists the field values, with the spacecraft after them.
    std::set<std::string> fields;
    for (const auto& e : printed) fields.insert(std::get<1>(e));
    for (const std::string& f : fields) expectedTags.append(QJsonArray({"field", QString::fromStdString(f)}));
    expectedTags.append(QJsonArray({"spacecraft", "PALUX-1"}));
    const QJsonArray tags =
        influx.Query(QStringLiteral("SHOW TAG VALUES FROM palux_alarm WITH KEY IN (\"field\", \"spacecraft\")"));
    ASSERT_EQ(tags.size(), 1);
    // Only tags are listed by SHOW TAG VALUES, so this fails if field or spacecraft was stored as
    // an ordinary field.
    EXPECT_EQ(tags[0].toObject()["values"].toArray(), expectedTags) << QJsonDocument(tags).toJson().toStdString();
}

}  // namespace
}  // namespace palux::test
