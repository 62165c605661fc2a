// End to end with a real software modem: beacons turned into AFSK audio by
// gen_packets, demodulated by Dire Wolf (reading the audio from standard
// input), served as KISS over TCP and over Dire Wolf's pseudo-terminal, and
// received by palux-receive --once. The beacons decoded live equal those of
// the same frames read from a log file, and palux-decode of the reception
// log gives palux-receive's CSV byte for byte.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "direwolf_modem.h"
#include "live_frames.h"

namespace palux::test {
namespace {

class DireWolf : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = DireWolfModem::MissingTool();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString() << " is not installed (scripts/setup.sh installs it)";
        frames = {BeaconFrameBytes(kSpacecraftJ, 11), BeaconFrameBytes(kSpacecraftJ, 12),
                  BeaconFrameBytes(kSpacecraftK, 13), BeaconFrameBytes(kSpacecraftJ, 14)};
        const QString problem = modem.MakeAudio(frames);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }

    void StartReceive(const QStringList& link) {
        receive.setProcessEnvironment([] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("LANG"));
            env.remove(QStringLiteral("LC_ALL"));
            env.remove(QStringLiteral("LC_NUMERIC"));
            return env;
        }());
        receive.start(QStringLiteral(PALUX_RECEIVE_EXE), link + QStringList{QStringLiteral("--once"), QStringLiteral("--log"),
                                                                          dir.filePath(QStringLiteral("r.kss")),
                                                                          QStringLiteral("--csv"),
                                                                          dir.filePath(QStringLiteral("r.csv"))});
        ASSERT_TRUE(receive.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                receiveErr += receive.readAllStandardError();
                return receiveErr.contains("connected to");
            },
            20000))
            << receiveErr.toStdString();
    }

    // Plays the audio into Dire Wolf, which ends at the end of its input;
    // palux-receive ends with the connection.
    void PlayAndFinish() {
        modem.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return receive.state() == QProcess::NotRunning; }, 60000))
            << modem.Output().toStdString();
        receiveErr += receive.readAllStandardError();
        EXPECT_EQ(receive.exitCode(), 0) << receiveErr.toStdString();
        modem.WaitForEnd(10000);
    }

    void CheckAgainstTheSameFramesFromALogFile() {
        const auto live = RecordsOfLog(dir.filePath(QStringLiteral("r.kss")).toStdString());
        ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("same.kss")), KissFrames(frames)));
        const auto fromFile = RecordsOfLog(dir.filePath(QStringLiteral("same.kss")).toStdString());
        ASSERT_EQ(fromFile.size(), 3u);
        ASSERT_EQ(live.size(), fromFile.size()) << modem.Output().toStdString();
        for (std::size_t k = 0; k < live.size(); ++k) EXPECT_EQ(live[k].Value, fromFile[k].Value) << k;
        EXPECT_EQ(receive.readAllStandardOutput().count('\n'), 3);

        EXPECT_EQ(DecodedCsv(QStringLiteral(PALUX_DECODE_EXE), dir.filePath(QStringLiteral("r.kss")),
                             dir.filePath(QStringLiteral("d.csv"))),
                  FileBytes(dir.filePath(QStringLiteral("r.csv"))));
    }

    void TearDown() override {
        if (receive.state() != QProcess::NotRunning) {
            receive.kill();
            receive.waitForFinished(5000);
        }
    }

    QTemporaryDir dir;
    DireWolfModem modem{dir.path()};
    std::vector<QByteArray> frames;
    QProcess receive;
    QByteArray receiveErr;
};

TEST_F(DireWolf, KissOverTcp) {
    ASSERT_TRUE(modem.Start(false)) << modem.Output().toStdString();
    StartReceive({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(modem.KissPort())});
    ASSERT_TRUE(modem.WaitForOutput("Attached to KISS TCP client")) << modem.Output().toStdString();
    PlayAndFinish();
    CheckAgainstTheSameFramesFromALogFile();
}

TEST_F(DireWolf, KissOverItsPseudoTerminal) {
    ASSERT_TRUE(modem.Start(true)) << modem.Output().toStdString();
    const QString pty = modem.PseudoTerminal();
    ASSERT_FALSE(pty.isEmpty()) << modem.Output().toStdString();
    StartReceive({QStringLiteral("--serial"), pty});
    PlayAndFinish();
    CheckAgainstTheSameFramesFromALogFile();
}

}  // namespace
}  // namespace palux::test
