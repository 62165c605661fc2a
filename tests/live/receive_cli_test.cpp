// palux-receive run as a user runs it, against a real TCP server: its lines,
// its CSV, its exit codes and signals; and palux-decode of the reception
// log afterwards gives the same CSV, byte for byte.

#include <csignal>
#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "export/csv_writer.h"
#include "influx_server.h"
#include "victoria_server.h"
#include "kiss_bytes.h"
#include "kiss_server.h"
#include "live_frames.h"
#include "receive_run.h"
#include "presentation/number_text.h"

namespace palux::test {
namespace {

// Gives n beacons of spacecraft J with consecutive seeds; Beacons(3, 5), for example, uses seeds
// 5, 6 and 7.
std::vector<QByteArray> Beacons(int n, int firstSeed = 1) {
    std::vector<QByteArray> frames;
    for (int k = 0; k < n; ++k) frames.push_back(BeaconFrameBytes(kSpacecraftJ, firstSeed + k));
    return frames;
}

// Builds the loopback host:port text that --tcp takes.
QString Tcp(quint16 port) { return QStringLiteral("127.0.0.1:%1").arg(port); }

// Each test gets a fresh temporary folder, and Path names a file inside it.
class ReceiveCli : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST_F(ReceiveCli, OnceDecodesBinaryTimestampsAndItsCsvEqualsTheLogsDecodedCsv) {
    ScriptedKissServer server;
    // Mixed in are a beacon of spacecraft K and a frame that is not a beacon. The latter's length
    // of 6 is given because it starts with a zero byte, where a C string would end.
    const std::vector<QByteArray> frames{BinaryTimestampFrame(1475689770123), BeaconFrameBytes(kSpacecraftJ, 1),
                                         BeaconFrameBytes(kSpacecraftK, 2), BinaryTimestampFrame(946684799999),
                                         BeaconFrameBytes(kSpacecraftJ, 3), QByteArray("\x00hello", 6),
                                         BeaconFrameBytes(kSpacecraftJ, 4)};
    server.Add({AwkwardPieces(KissFrames(frames))});
    ReceiveRun run({QStringLiteral("--tcp"), Tcp(server.Port()), QStringLiteral("--once"), QStringLiteral("--log"),
                    Path("r.kss"), QStringLiteral("--csv"), Path("r.csv")});
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.process.exitCode(), 0) << run.Err().toStdString();

    // Only beacons of PALUX-1 are printed, so the K beacon and the "hello" frame make no line.
    const QList<QByteArray> lines = run.Out().split('\n');
    ASSERT_EQ(lines.size(), 4);  // three beacons of PALUX-1, then the empty piece
    EXPECT_TRUE(lines[0].startsWith("2016-10-05 17:49:30.123  PALUX-1  record 1  battery ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("1999-12-31 23:59:59.999  PALUX-1  record 2  battery ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" V"));
    // The connection message goes to standard error, which leaves standard output with beacon
    // lines only.
    EXPECT_TRUE(run.Err().contains("connected to 127.0.0.1:"));

    const QByteArray csv = FileBytes(Path("r.csv"));
    // The expected heading comes from the same line writer in the C locale, so the two are
    // compared as exact bytes.
    EXPECT_TRUE(csv.startsWith(QByteArray::fromStdString(CsvLineWriter(QLocale::c()).Heading(FieldTableCaptions()))));
    // Four CRLFs: the heading plus one row for each of the three PALUX-1 beacons.
    EXPECT_EQ(csv.count("\r\n"), 4);
    // palux-decode of the reception log must give the same CSV file byte for byte.
    EXPECT_EQ(DecodedCsv(QStringLiteral(PALUX_DECODE_EXE), Path("r.kss"), Path("decoded.csv"), true), csv);
}

TEST_F(ReceiveCli, OnceWithoutAServerExitsOne) {
    // FreePort gives a port to connect to. The refused connection makes --once end with exit 1,
    // and the reason is shown.
    ReceiveRun run({QStringLiteral("--tcp"), Tcp(FreePort()), QStringLiteral("--once"), QStringLiteral("--log"),
                    Path("r.kss")});
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.process.exitCode(), 1);
    EXPECT_TRUE(run.Err().contains("Connection refused")) << run.Err().toStdString();
}

TEST_F(ReceiveCli, UsageErrorsExitTwo) {
    // Every list must be refused as a usage error, with exit 2 and the help hint. They include no
    // arguments at all, TCP and serial given together, a missing port, port 70000 (beyond 65535)
    // and an unknown option.
    const QStringList cases[] = {
        {},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:8001"), QStringLiteral("--serial"), QStringLiteral("/dev/ttyS0")},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:70000")},
        {QStringLiteral("--serial"), QStringLiteral("/dev/ttyS0@fast")},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:8001"), QStringLiteral("--spacecraft"), QStringLiteral("3")},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:8001"), QStringLiteral("--bogus")},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:8001"), QStringLiteral("--influx"), QStringLiteral("127.0.0.1:8086")},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:8001"), QStringLiteral("--influx-v2"),
         QStringLiteral("http://127.0.0.1:8086"), QStringLiteral("--influx-org"), QStringLiteral("ops")},
        {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:8001"), QStringLiteral("--influx-credentials"),
         QStringLiteral("feed.cred")},
    };
    // Each case runs as a process of its own, and its arguments are named in any failure.
    for (const QStringList& args : cases) {
        ReceiveRun run(args);
        ASSERT_TRUE(run.Finish());
        EXPECT_EQ(run.process.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.Err().contains("Try 'palux-receive --help'")) << args.join(' ').toStdString();
    }
}

// An existing CSV is appended to only if its first line is exactly this program's heading; a file
// with another heading is refused and left unchanged.
TEST_F(ReceiveCli, CsvHeadingWrittenWhenNewOrEmptyAndAnotherHeadingRefused) {
    const QByteArray heading = QByteArray::fromStdString(CsvLineWriter(QLocale::c()).Heading(FieldTableCaptions()));
    struct Case {
        const char* name;
        std::optional<QByteArray> before;  // none: no file
        int exitCode;
    };
    // The last case expects exit 2; the others expect 0 and a file that ends with this run's rows.
    const Case cases[] = {
        {"new", std::nullopt, 0},
        {"empty", QByteArray(), 0},
        {"ours", heading + "earlier row\r\n", 0},
        {"ours with an unfinished row", heading + "earlier row\r\nhalf a r", 0},
        {"another heading", QByteArray("Time;Other;\r\n"), 2},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString csv = folder.filePath(QStringLiteral("r.csv"));
        // With no content given, no file is written, so the "new" case starts without one.
        if (c.before) {
            ASSERT_TRUE(WriteFileBytes(csv, *c.before));
        }
        ScriptedKissServer server;
        // Two beacons, so each case has rows to compare after the existing text.
        server.Add({AwkwardPieces(KissFrames(Beacons(2)))});
        ReceiveRun run({QStringLiteral("--tcp"), Tcp(server.Port()), QStringLiteral("--once"), QStringLiteral("--log"),
                        folder.filePath(QStringLiteral("r.kss")), QStringLiteral("--csv"), csv});
        ASSERT_TRUE(run.Finish()) << c.name;
        EXPECT_EQ(run.process.exitCode(), c.exitCode) << c.name;
        const QByteArray after = FileBytes(csv);
        // The refused file must be unchanged byte for byte, and the reason must be given.
        if (c.exitCode != 0) {
            EXPECT_EQ(after, *c.before) << c.name;
            EXPECT_TRUE(run.Err().contains("first line is not the heading")) << run.Err().toStdString();
            continue;
        }
        // The decoder's CSV of this run's log, with its heading cut off, gives the rows this run
        // should have appended.
        const QByteArray rows = DecodedCsv(QStringLiteral(PALUX_DECODE_EXE), folder.filePath(QStringLiteral("r.kss")),
                                           folder.filePath(QStringLiteral("d.csv")), true)
                                    .mid(heading.size());
        // For existing files of our own, the heading and the whole earlier row are kept and the
        // half row "half a r" is gone. A new or empty file gets the heading only.
        const QByteArray kept = c.before && !c.before->isEmpty() ? heading + "earlier row\r\n" : heading;
        EXPECT_EQ(after, kept + rows) << c.name;
    }
}

// Runs once for each signal number given below.
class ReceiveStop : public ReceiveCli, public ::testing::WithParamInterface<int> {};

// Stopped by a signal in the middle of a burst: exit 0, and the log and
// the CSV hold the same whole beacons, a prefix of those sent.
TEST_P(ReceiveStop, SignalDuringABurstEndsCleanly) {
    ScriptedKissServer server;
    const std::vector<QByteArray> frames = Beacons(4000);
    const QByteArray bytes = KissFrames(frames);
    std::vector<QByteArray> pieces;
    // Sending the 4000 beacons in 1500-byte pieces spreads the burst over many writes, so a signal
    // can arrive in the middle of it.
    for (qsizetype at = 0; at < bytes.size(); at += 1500) pieces.push_back(bytes.mid(at, 1500));
    server.Add({pieces, false, 1});
    ReceiveRun run({QStringLiteral("--tcp"), Tcp(server.Port()), QStringLiteral("--log"), Path("r.kss"),
                    QStringLiteral("--csv"), Path("r.csv")});
    // The test waits for 200 printed lines before signalling, so the stop falls inside the burst.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.Out().count('\n') >= 200; }, 20000));
    // If the server had already sent everything, the stop would no longer be mid-burst and the
    // test would prove nothing.
    ASSERT_EQ(server.Finished(), 0) << "the burst ended before the signal";
    ::kill(static_cast<pid_t>(run.process.processId()), GetParam());
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0) << run.Err().toStdString();

    const QByteArray log = FileBytes(Path("r.kss"));
    // Ending on the KISS frame end byte 0xC0 means the log stops after a whole frame.
    EXPECT_TRUE(log.endsWith('\xC0'));
    const QByteArray csv = FileBytes(Path("r.csv"));
    EXPECT_EQ(DecodedCsv(QStringLiteral(PALUX_DECODE_EXE), Path("r.kss"), Path("decoded.csv"), true), csv);
    // Less 1 for the heading line.
    const qsizetype rows = csv.count("\r\n") - 1;
    // Every CSV row matches a printed line: nothing was written to one output and not to the
    // other.
    EXPECT_EQ(rows, run.Out().count('\n'));
    // Fewer rows than frames sent shows that the signal really stopped reception early.
    EXPECT_LT(rows, static_cast<qsizetype>(frames.size()));
    // The beacons logged are the first ones sent, each once.
    const auto logged = RecordsOfLog(Path("r.kss").toStdString());
    ASSERT_EQ(static_cast<qsizetype>(logged.size()), rows);
    // The first rows of the frames sent are written as a log of their own and decoded the same
    // way. Comparing values index by index shows that the log holds exactly those beacons, in
    // order and each once.
    ASSERT_TRUE(WriteFileBytes(Path("sent.kss"), KissFrames(std::vector<QByteArray>(frames.begin(), frames.begin() + rows))));
    const auto sent = RecordsOfLog(Path("sent.kss").toStdString());
    for (std::size_t k = 0; k < sent.size(); ++k) ASSERT_EQ(logged[k].Value, sent[k].Value) << k;
}

// The names make each instance readable in the output, such as
// Signals/ReceiveStop.SignalDuringABurstEndsCleanly/Sigterm.
INSTANTIATE_TEST_SUITE_P(Signals, ReceiveStop, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Sigterm" : "Sigint"; });

}  // namespace
}  // namespace palux::test

namespace palux::test {
namespace {

// Without --log, the day's file goes into conf.ini's LOG_PATH (conf.ini
// beside the program, else the user's), else into the user's data folder.
// A value conf.ini cannot take is named in a warning.
TEST_F(ReceiveCli, DefaultLogFolderFromConfIniElseUserDataFolder) {
    // A copy in the test folder makes "conf.ini beside the program" a file this test controls.
    const QString program = Path("palux-receive");
    ASSERT_TRUE(QFile::copy(QStringLiteral(PALUX_RECEIVE_EXE), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The user's conf.ini lives under the XDG_CONFIG_HOME that is set for the process below.
    const QString userConfIni = Path("config home/palux-decoder/conf.ini");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(userConfIni).path()));
    struct Case {
        const char* name;
        QByteArray confIni;      // beside the program; empty: none
        QByteArray userConfIni;  // in $XDG_CONFIG_HOME/palux-decoder; empty: none
        QString folder;
        QString warning;  // on standard error; empty: none
    };
    // A lower-case key, spaces around '=', CRLF line ends and another key before it: the expected
    // folder shows that LOG_PATH is still found.
    const QByteArray besideLogs = "IMAGE_PATH=pictures\r\nlog_path = " + Path("station logs").toUtf8() + "\r\n";
    // STALE_MINUTES=soon is on the file's second line, and the expected warning names that line.
    const QByteArray userLogs = "LOG_PATH=" + Path("user logs").toUtf8() + "\nSTALE_MINUTES=soon\n";
    const Case cases[] = {
        {"LOG_PATH", besideLogs, QByteArray(), Path("station logs"), QString()},
        {"the user's conf.ini", QByteArray(), userLogs, Path("user logs"),
         userConfIni + " line 2: STALE_MINUTES=soon is ignored: it needs whole minutes from 1 to 1440"},
        {"the one beside the program first", besideLogs, userLogs, Path("station logs"), QString()},
        {"no conf.ini", QByteArray(), QByteArray(), Path("data home/palux-decoder"), QString()},
    };
    for (const Case& c : cases) {
        // Both files are removed before each case, so no conf.ini carries over from the case
        // before.
        QFile::remove(Path("conf.ini"));
        QFile::remove(userConfIni);
        if (!c.confIni.isEmpty()) {
            ASSERT_TRUE(WriteFileBytes(Path("conf.ini"), c.confIni));
        }
        if (!c.userConfIni.isEmpty()) {
            ASSERT_TRUE(WriteFileBytes(userConfIni, c.userConfIni));
        }
        ScriptedKissServer server;
        server.Add({{KissFrames({BeaconFrameBytes(kSpacecraftJ, 1)})}});
        QProcess run;
        // Both XDG folders point into the test folder, so the user's real folders are never
        // touched, and the fallback becomes "data home/palux-decoder".
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), Path("data home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config home"));
        run.setProcessEnvironment(env);
        // No --log, so the program has to choose the folder of the day's file itself.
        run.start(program, {QStringLiteral("--tcp"), Tcp(server.Port()), QStringLiteral("--once")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, 20000)) << c.name;
        const QString err = QString::fromLocal8Bit(run.readAllStandardError());
        EXPECT_EQ(run.exitCode(), 0) << c.name << err.toStdString();
        // A warning must appear exactly when one is expected, and in no other case.
        EXPECT_EQ(err.contains(QStringLiteral("is ignored")), !c.warning.isEmpty()) << c.name << err.toStdString();
        if (!c.warning.isEmpty()) {
            EXPECT_TRUE(err.contains(QStringLiteral("palux-receive: ") + c.warning)) << c.name << err.toStdString();
        }
        const QStringList logs = QDir(c.folder).entryList({QStringLiteral("palux-*.kss")}, QDir::Files);
        ASSERT_EQ(logs.size(), 1) << c.name;
        // The name must be palux- followed by eight digits that begin with 20, then .kss.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^palux-20\\d{6}\\.kss$")).match(logs[0]).hasMatch());
        EXPECT_EQ(RecordsOfLog(QDir(c.folder).filePath(logs[0]).toStdString()).size(), 1u) << c.name;
        // Cases 1 and 3 share the "station logs" folder, so removing the file lets each case find
        // exactly one log of its own.
        QDir(c.folder).remove(logs[0]);
    }
}

}  // namespace
}  // namespace palux::test

namespace palux::test {
namespace {

// The number of points of each spacecraft in the database.
std::map<std::string, long> PointsPerSpacecraft(InfluxServer& server) {
    // Counts points per spacecraft tag. Cell 0 of each value row is the time and cell 1 the count.
    // A spacecraft with no points is not in the map, and operator[] on it gives 0.
    std::map<std::string, long> counts;
    for (const QJsonValue& series :
         server.Query(QStringLiteral("SELECT count(\"Message Number\") FROM palux_beacon GROUP BY spacecraft"))) {
        const QJsonObject s = series.toObject();
        counts[s["tags"].toObject()["spacecraft"].toString().toStdString()] =
            static_cast<long>(s["values"].toArray()[0].toArray()[1].toDouble());
    }
    return counts;
}

// palux-receive --influx while the database is stopped and started again:
// the points of the beacons received meanwhile are kept and sent once it is
// back, so every beacon is in the database once.
TEST_F(ReceiveCli, InfluxPointsSurviveARestartOfTheDatabase) {
    ASSERT_TRUE(QFile::exists(kInfluxd)) << kInfluxd << " is missing: run scripts/setup.sh";
    InfluxServer influx;
    ASSERT_TRUE(influx.WaitUntilUp()) << influx.Output().toStdString();
    influx.Query(QStringLiteral("CREATE DATABASE palux"));

    // The test's own listening socket keeps one connection open across the database restart, and
    // bytes arrive only when send writes them.
    QTcpServer tnc;
    ASSERT_TRUE(tnc.listen(QHostAddress::LocalHost, 0));
    ReceiveRun run({QStringLiteral("--tcp"), Tcp(tnc.serverPort()), QStringLiteral("--log"), Path("r.kss"),
                    QStringLiteral("--csv"), Path("r.csv"), QStringLiteral("--influx"),
                    QString::fromStdString(influx.Address("palux"))});
    // The test waits for palux-receive to connect before taking the socket.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tnc.hasPendingConnections(); }, 10000)) << run.Err().toStdString();
    QTcpSocket* link = tnc.nextPendingConnection();

    // Beacons of both spacecraft, each after a timestamp frame of its own;
    // palux-receive decodes those of PALUX-1 only.
    long sentOfFirst = 0;
    int seed = 0;
    // Every third seed (seed % 3 == 2) is spacecraft K. Each send(30) therefore adds 20 J beacons
    // to sentOfFirst, and three calls give the 60 checked at the end.
    const auto send = [&](int n) {
        std::vector<QByteArray> frames;
        for (int k = 0; k < n; ++k, ++seed) {
            const std::uint8_t id = seed % 3 == 2 ? kSpacecraftK : kSpacecraftJ;
            sentOfFirst += id == kSpacecraftJ;
            // Timestamps one second apart per seed give each point a distinct time, so no point
            // replaces another in the database.
            frames.push_back(BinaryTimestampFrame(1475689770123 + 1000LL * seed));
            frames.push_back(BeaconFrameBytes(id, seed + 1));
        }
        link->write(KissFrames(frames));
    };
    const auto printed = [&] { return run.Out().count('\n'); };

    send(30);
    // The first 20 points are stored before the database goes down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PointsPerSpacecraft(influx)["PALUX-1"] == sentOfFirst; }, 10000));

    influx.Stop();
    send(30);
    // The printed lines keep pace with the beacons sent while the database is down: reception does
    // not wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printed() == sentOfFirst; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.Err().contains("cannot write to InfluxDB at "); }, 10000))
        << run.Err().toStdString();
    // influxd may still answer while it shuts down ("HTTP 500: write failed").
    EXPECT_TRUE(run.Err().contains("; the points are kept (at most 20000) and sent again"))
        << run.Err().toStdString();

    influx.Start();
    ASSERT_TRUE(influx.WaitUntilUp()) << influx.Output().toStdString();
    send(30);
    // After the restart, the points kept while the database was down and those of the last 30
    // beacons together must reach exactly 60.
    ASSERT_TRUE(QTest::qWaitFor([&] { return PointsPerSpacecraft(influx)["PALUX-1"] == sentOfFirst; }, 15000))
        << run.Err().toStdString();

    ::kill(static_cast<pid_t>(run.process.processId()), SIGTERM);
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.process.exitCode(), 0) << run.Err().toStdString();
    // Sending again must be announced once the database is back.
    EXPECT_TRUE(run.Err().contains("writing to InfluxDB at " + QByteArray::fromStdString(influx.Address("palux")) +
                                   " again")) << run.Err().toStdString();
    // The closing totals: every PALUX-1 point written, and none given up.
    EXPECT_TRUE(run.Err().contains(QStringLiteral("InfluxDB at %1: %2 points written, 0 could not be sent\n")
                                       .arg(QString::fromStdString(influx.Address("palux")))
                                       .arg(sentOfFirst)
                                       .toUtf8()))
        << run.Err().toStdString();

    const auto counts = PointsPerSpacecraft(influx);
    // The map has no entry for spacecraft K: its beacons give no points at all.
    EXPECT_EQ(counts, (std::map<std::string, long>{{"PALUX-1", sentOfFirst}}));
    EXPECT_EQ(sentOfFirst, 60);

    // Each point's battery voltage as the CSV line of its beacon shows it.
    constexpr std::size_t kBattery = 93;
    const QJsonArray series = influx.Query(QStringLiteral("SELECT \"Battery Volt\" FROM palux_beacon"));
    // A single series: all points share the same tags.
    ASSERT_EQ(series.size(), 1);
    const QJsonArray values = series[0].toObject()["values"].toArray();
    const QList<QByteArray> rows = FileBytes(Path("r.csv")).split('\n');
    ASSERT_EQ(values.size(), sentOfFirst);
    // Rows are in the order of reception, as are the points, which are sorted by their rising
    // times, so row k + 1 belongs to point k.
    ASSERT_EQ(rows.size(), sentOfFirst + 2);  // the heading, and the empty piece after the last line end
    for (qsizetype k = 0; k < values.size(); ++k) {
        const QList<QByteArray> cells = rows[k + 1].split(';');
        // More than kBattery - 2 cells means that index 91 exists before it is read.
        ASSERT_GT(cells.size(), static_cast<qsizetype>(kBattery - 2));
        // The stored double is formatted as the CSV shows it, with two decimals in the C locale,
        // and compared as text.
        EXPECT_EQ(TwoDecimalText(values[k].toArray()[1].toDouble(), QLocale::c()).toUtf8(), cells[kBattery - 2])
            << "point " << k;
    }
}

}  // namespace
}  // namespace palux::test

namespace palux::test {
namespace {

// palux-receive --influx-v2 into a VictoriaMetrics that asks for a user
// (given by a credentials file), stopped and started again meanwhile: the
// points of the beacons received while it was down are kept and sent once
// it is back, so every beacon is in it once.
TEST_F(ReceiveCli, VictoriaMetricsStoppedAndStartedAgainEndsWithEveryBeaconOnce) {
    ASSERT_TRUE(QFile::exists(kVictoriaMetrics)) << kVictoriaMetrics << " is missing: run scripts/setup.sh";
    // The same password goes to the server and into the credentials file, and the check near the
    // end makes sure that part of it never shows on standard error.
    const QString password = QStringLiteral("Pw-7quartz-Walrus-91");
    VictoriaServer server(QStringLiteral("station"), password);
    ASSERT_TRUE(server.WaitUntilUp()) << server.Output().toStdString();
    ASSERT_TRUE(WriteFileBytes(Path("feed.cred"), "username=station\npassword=" + password.toUtf8() + "\n"));
    // The credentials file is made readable and writable by its owner only.
    ASSERT_TRUE(QFile::setPermissions(Path("feed.cred"), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Gathers the timestamps of every exported series of the Message Number metric and sorts them,
    // so they can be compared with sentTimes.
    const auto stored = [&] {
        std::vector<qint64> times;
        for (const auto& series : server.Export(QStringLiteral("palux_beacon_Message Number"))) {
            times.insert(times.end(), series.times.begin(), series.times.end());
        }
        std::sort(times.begin(), times.end());
        return times;
    };

    QTcpServer tnc;
    ASSERT_TRUE(tnc.listen(QHostAddress::LocalHost, 0));
    const QString url = QString::fromStdString(server.Url());
    ReceiveRun run({QStringLiteral("--tcp"), Tcp(tnc.serverPort()), QStringLiteral("--log"), Path("r.kss"),
                    QStringLiteral("--influx-v2"), url, QStringLiteral("--influx-org"), QStringLiteral("ops"),
                    QStringLiteral("--influx-bucket"), QStringLiteral("palux"), QStringLiteral("--influx-credentials"),
                    Path("feed.cred")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tnc.hasPendingConnections(); }, 10000)) << run.Err().toStdString();
    QTcpSocket* link = tnc.nextPendingConnection();

    // Beacons of both spacecraft; palux-receive decodes those of PALUX-1 only.
    std::vector<qint64> sentTimes;
    int seed = 0;
    // The same mix as above: seed % 3 == 2 is spacecraft K, and only the times of J beacons go
    // into sentTimes.
    const auto send = [&](int n) {
        std::vector<QByteArray> frames;
        for (int k = 0; k < n; ++k, ++seed) {
            const std::uint8_t id = seed % 3 == 2 ? kSpacecraftK : kSpacecraftJ;
            const qint64 ms = 1475689770123 + 1000LL * seed;
            if (id == kSpacecraftJ) sentTimes.push_back(ms);
            frames.push_back(BinaryTimestampFrame(ms));
            frames.push_back(BeaconFrameBytes(id, seed + 1));
        }
        link->write(KissFrames(frames));
    };
    const auto printed = [&] { return static_cast<std::size_t>(run.Out().count('\n')); };

    send(30);
    // The first 20 J beacons are stored before the server is stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().size() == sentTimes.size(); }, 10000)) << run.Err().toStdString();

    server.Stop();
    send(30);
    // Reception goes on while the server is down: a line is printed for each J beacon sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printed() == sentTimes.size(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.Err().contains("cannot write to InfluxDB at "); }, 10000))
        << run.Err().toStdString();

    server.Start();
    ASSERT_TRUE(server.WaitUntilUp()) << server.Output().toStdString();
    send(30);
    // The wait uses >= so that a stored duplicate ends the wait too, and the exact comparison
    // after the run then catches it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored().size() >= sentTimes.size(); }, 15000)) << run.Err().toStdString();

    ::kill(static_cast<pid_t>(run.process.processId()), SIGTERM);
    ASSERT_TRUE(run.Finish());
    EXPECT_EQ(run.process.exitCode(), 0) << run.Err().toStdString();
    EXPECT_TRUE(run.Err().contains(QStringLiteral("InfluxDB at %1: %2 points written, 0 could not be sent\n")
                                       .arg(url)
                                       .arg(sentTimes.size())
                                       .toUtf8()))
        << run.Err().toStdString();
    // The credentials file's password must never reach standard error.
    EXPECT_FALSE(run.Err().contains("7quartz")) << run.Err().toStdString();
    // sentTimes rises with the seed, so it is already sorted. Equality with the sorted stored
    // times fails on any duplicate point or any missing one.
    EXPECT_EQ(stored(), sentTimes);  // each once, none left out
    EXPECT_EQ(sentTimes.size(), 60u);
}

}  // namespace
}  // namespace palux::test
