// palux-receive --sids against a real KISS TCP server and our own stand-in
// for the SatNOGS database (tests/support/db_stand_in.h; the database
// itself cannot run here): every beacon of either spacecraft is submitted
// with the fields the database takes, a failed POST is sent again, and a
// server that is away holds back neither reception nor the reception log.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "db_stand_in.h"
#include "kiss_server.h"
#include "live_frames.h"

namespace palux::test {
namespace {

// Milliseconds since the Unix epoch; Frames adds 1000 and 2000 to it, which is why the expected
// timestamps step by exactly one second.
constexpr std::int64_t kJune1 = 1780300813297;  // 2026-06-01 08:00:13.297 UTC

class ReceiveSids : public ::testing::Test {
protected:
    // Every file a test writes goes under this fixture's temporary folder and disappears with it.
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Runs palux-receive --once with conf.ini in $XDG_CONFIG_HOME; the exit code.
    int Run(const QByteArray& confIni, const QStringList& args) {
        const QString conf = Path("config/palux-decoder/conf.ini");
        // mkpath creates config and palux-decoder first, since the file cannot be written into a
        // folder that does not exist.
        QDir().mkpath(QFileInfo(conf).path());
        WriteFileBytes(conf, confIni);
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Pointing XDG_CONFIG_HOME at the temporary config folder makes the receiver read the
        // conf.ini just written rather than the user's own.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Path("config"));
        env.insert(QStringLiteral("PALUX_SIDS_BACKOFF_MS"), QStringLiteral("50"));
        run.setProcessEnvironment(env);
        run.start(QStringLiteral(PALUX_RECEIVE_EXE),
                  QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(server.Port()),
                              QStringLiteral("--once"), QStringLiteral("--log"), Path("r.kss")} + args);
        EXPECT_TRUE(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, 30000));
        // Kept so the tests can match messages and print stderr when an assertion fails.
        err = QString::fromLocal8Bit(run.readAllStandardError());
        return run.exitCode();
    }

    QTemporaryDir dir;
    ScriptedKissServer server;
    QString err;
};

// Holds the five keys --sids needs; the refusal test removes them one at a time, and the negative
// longitude is expected back as a W value with four decimals.
const QByteArray kConf =
    "CALLSIGN=DL0ABC\nSTATION_LAT=48.15\nSTATION_LON=-11.57\nNORAD_ID_PALUX1=99991\nNORAD_ID_PALUX2=99992\n";

// Timestamp frames set the time of the beacon that follows them; the six-byte frame starting with
// a zero byte is not submitted, as the three expected posts show.
std::vector<QByteArray> Frames() {
    return {BinaryTimestampFrame(kJune1),        BeaconFrameBytes(kSpacecraftJ, 1),
            BinaryTimestampFrame(kJune1 + 1000), BeaconFrameBytes(kSpacecraftK, 2),
            QByteArray("\x00hello", 6),          BinaryTimestampFrame(kJune1 + 2000),
            BeaconFrameBytes(kSpacecraftJ, 3)};
}

TEST_F(ReceiveSids, SubmitsEveryBeaconOfEitherSpacecraftWithTheDatabasesFields) {
    DbStandIn db;
    db.QueueAnswer({500, "", {}});  // the first POST fails and is sent again
    // The stream reaches the receiver split by AwkwardPieces, so frames arrive across several
    // reads.
    server.Add({AwkwardPieces(KissFrames(Frames()))});
    const QString url = db.Url() + "/api/telemetry/";
    ASSERT_EQ(Run(kConf, {QStringLiteral("--sids"), url}), 0) << err.toStdString();
    const auto posts = db.Posts();
    // Four posts: the failed first one, its resend, then the other two beacons.
    ASSERT_EQ(posts.size(), 4u) << err.toStdString();
    // The frame field is the upper-case hex of the frame without its first byte, e.g. bytes 00 ab
    // cd give "ABCD".
    const auto hexOf = [](const QByteArray& frame) { return QString::fromLatin1(frame.mid(1).toHex().toUpper()); };
    const std::vector<std::pair<QString, QString>> expected[] = {
        {{"noradID", "99991"}, {"source", "DL0ABC"}, {"timestamp", "2026-06-01T08:00:13.297Z"},
         {"frame", hexOf(BeaconFrameBytes(kSpacecraftJ, 1))}, {"locator", "longLat"}, {"longitude", "11.5700W"},
         {"latitude", "48.1500N"}},
        {{"noradID", "99992"}, {"source", "DL0ABC"}, {"timestamp", "2026-06-01T08:00:14.297Z"},
         {"frame", hexOf(BeaconFrameBytes(kSpacecraftK, 2))}, {"locator", "longLat"}, {"longitude", "11.5700W"},
         {"latitude", "48.1500N"}},
        {{"noradID", "99991"}, {"source", "DL0ABC"}, {"timestamp", "2026-06-01T08:00:15.297Z"},
         {"frame", hexOf(BeaconFrameBytes(kSpacecraftJ, 3))}, {"locator", "longLat"}, {"longitude", "11.5700W"},
         {"latitude", "48.1500N"}},
    };
    // The resend carries the same body as the failed post, so posts 1 to 3 are checked against the
    // three beacons in order.
    EXPECT_EQ(posts[0].body, posts[1].body);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(FormFields(posts[k + 1].body), expected[k]) << k;
    // The summary counts frames, not POSTs: three submitted although four requests were made.
    EXPECT_TRUE(err.contains(QStringLiteral("palux-receive: SatNOGS at %1: 3 frames submitted, 0 could not be\n").arg(url)))
        << err.toStdString();
}

TEST_F(ReceiveSids, AServerAwayHoldsBackNeitherReceptionNorTheLog) {
    DbStandIn db;
    // With the database refusing, no POST is recorded, yet the run must still exit with 0.
    db.SetRefusing(true);
    server.Add({{KissFrames(Frames())}});
    ASSERT_EQ(Run(kConf, {QStringLiteral("--sids"), db.Url() + "/api/telemetry/"}), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral(": 0 frames submitted, 3 could not be (last: "))) << err.toStdString();
    EXPECT_EQ(RecordsOfLog(Path("r.kss").toStdString()).size(), 2u);  // the log holds every frame
    EXPECT_TRUE(db.Posts().empty());
}

TEST_F(ReceiveSids, RefusesToStartWithoutTheStationOrTheNoradIds) {
    // Each case cuts one text out of kConf; for STATION_LAT only the key and equals sign go,
    // leaving a bare 48.15 line, so the key itself is what is missing.
    const std::pair<const char*, const char*> cases[] = {
        {"CALLSIGN=DL0ABC\n", "CALLSIGN"},
        {"STATION_LAT=", "STATION_LAT"},
        {"STATION_LON=-11.57\n", "STATION_LON"},
        {"NORAD_ID_PALUX2=99992\n", "NORAD_ID_PALUX2"},
    };
    for (const auto& [line, key] : cases) {
        QByteArray conf = kConf;
        conf.replace(line, "");
        // Fails the case if the text to cut was not found, so a mistyped case cannot pass by
        // running the full config.
        ASSERT_NE(conf, kConf) << key;
        // A missing key must stop the run with exit code 2 and a message naming that key.
        EXPECT_EQ(Run(conf, {QStringLiteral("--sids")}), 2) << key;
        EXPECT_TRUE(err.contains(QStringLiteral("palux-receive: --sids needs %1= in conf.ini").arg(key)))
            << err.toStdString();
    }
}

}  // namespace
}  // namespace palux::test
