// End to end with a real software modem: beacons turned into AFSK audio by
// gen_packets, demodulated by Dire Wolf (reading the audio from standard
// input), served as KISS over TCP and over Dire Wolf's pseudo-terminal, and
// received by palux-receive --once. The beacons decoded live equal those of
// the same frames read from a log file, and palux-decode of the reception
// log gives palux-receive's CSV byte for byte.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "kiss_server.h"
#include "live_frames.h"

namespace palux::test {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kInfoStart = 24;  // the information field after command byte, addresses, control and protocol

// A frame in the monitor form gen_packets reads: "SRC>DEST,VIA:info", with
// bytes that would upset the text form written as <0xNN>.
QByteArray MonitorLine(const QByteArray& frame, std::uint8_t spacecraftId) {
    QByteArray line = spacecraftId == kSpacecraftJ ? "PALUX1>CQ,RELAY-1:" : "PALUX2>CQ,RELAY-1:";
    for (const char c : frame.mid(kInfoStart)) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || b == '<') {
            line += QStringLiteral("<0x%1>").arg(b, 2, 16, QLatin1Char('0')).toLatin1();
        } else {
            line += c;
        }
    }
    return line;
}

// The samples of a WAV file (after its "data" chunk header).
QByteArray WavSamples(const QByteArray& wav) {
    const qsizetype data = wav.indexOf("data");
    return data < 0 ? QByteArray() : wav.mid(data + 8);
}

QByteArray Silence(double seconds) { return QByteArray(static_cast<qsizetype>(seconds * kSampleRate) * 2, '\0'); }

class DireWolf : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"direwolf", "gen_packets"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs it)";
            }
        }
        frames = {BeaconFrameBytes(kSpacecraftJ, 11), BeaconFrameBytes(kSpacecraftJ, 12),
                  BeaconFrameBytes(kSpacecraftK, 13), BeaconFrameBytes(kSpacecraftJ, 14)};
        audio = Silence(0.5);
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const QString text = dir.filePath(QStringLiteral("p%1.txt").arg(k));
            const QString wav = dir.filePath(QStringLiteral("p%1.wav").arg(k));
            // One packet per file: gen_packets keeps the line end of all but the last line.
            ASSERT_TRUE(WriteFileBytes(text, MonitorLine(frames[k], static_cast<std::uint8_t>(frames[k].at(31)))));
            QProcess gen;
            gen.start(QStringLiteral("gen_packets"), {QStringLiteral("-r"), QString::number(kSampleRate),
                                                      QStringLiteral("-o"), wav, text});
            ASSERT_TRUE(gen.waitForFinished(20000));
            ASSERT_EQ(gen.exitCode(), 0) << gen.readAll().toStdString();
            audio += WavSamples(FileBytes(wav)) + Silence(0.2);
        }
        audio += Silence(1.0);  // time for the last frame to reach the client before the end of input
    }

    // Starts Dire Wolf on its own config, reading audio from standard input.
    bool StartDireWolf(bool pseudoTerminal) {
        kissPort = FreePort();
        const QString conf = dir.filePath(QStringLiteral("direwolf.conf"));
        if (!WriteFileBytes(conf, QStringLiteral("ADEVICE - null\nARATE %1\nCHANNEL 0\nMODEM 1200\nKISSPORT %2\nAGWPORT 0\n")
                             .arg(kSampleRate)
                             .arg(kissPort)
                             .toLatin1())) {
            return false;
        }
        direwolf.setProcessChannelMode(QProcess::MergedChannels);
        direwolf.setWorkingDirectory(dir.path());
        QStringList args{QStringLiteral("-c"), conf, QStringLiteral("-r"), QString::number(kSampleRate),
                         QStringLiteral("-t"), QStringLiteral("0"), QStringLiteral("-q"), QStringLiteral("hd")};
        if (pseudoTerminal) args << QStringLiteral("-p");
        args << QStringLiteral("-");
        direwolf.start(QStringLiteral("direwolf"), args);
        return direwolf.waitForStarted(5000) &&
               WaitForOutput(pseudoTerminal ? "Virtual KISS TNC is available on" : "Ready to accept KISS TCP client");
    }

    bool WaitForOutput(const char* text) {
        return QTest::qWaitFor(
            [&] {
                output += direwolf.readAll();
                return output.contains(text);
            },
            20000);
    }

    QString PseudoTerminal() const {
        const auto m = QRegularExpression(QStringLiteral("Virtual KISS TNC is available on (\\S+)")).match(QString::fromLatin1(output));
        return m.hasMatch() ? m.captured(1) : QString();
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
        direwolf.write(audio);
        direwolf.closeWriteChannel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return receive.state() == QProcess::NotRunning; }, 60000))
            << output.toStdString();
        receiveErr += receive.readAllStandardError();
        EXPECT_EQ(receive.exitCode(), 0) << receiveErr.toStdString();
        direwolf.waitForFinished(10000);
    }

    void CheckAgainstTheSameFramesFromALogFile() {
        const auto live = RecordsOfLog(dir.filePath(QStringLiteral("r.kss")).toStdString());
        ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("same.kss")), KissFrames(frames)));
        const auto fromFile = RecordsOfLog(dir.filePath(QStringLiteral("same.kss")).toStdString());
        ASSERT_EQ(fromFile.size(), 3u);
        ASSERT_EQ(live.size(), fromFile.size()) << output.toStdString();
        for (std::size_t k = 0; k < live.size(); ++k) EXPECT_EQ(live[k].Value, fromFile[k].Value) << k;
        EXPECT_EQ(receive.readAllStandardOutput().count('\n'), 3);

        QProcess decode;
        decode.start(QStringLiteral(PALUX_DECODE_EXE), {QStringLiteral("--csv"), dir.filePath(QStringLiteral("d.csv")),
                                                        dir.filePath(QStringLiteral("r.kss"))});
        ASSERT_TRUE(decode.waitForFinished(30000));
        EXPECT_EQ(FileBytes(dir.filePath(QStringLiteral("d.csv"))), FileBytes(dir.filePath(QStringLiteral("r.csv"))));
    }

    void TearDown() override {
        for (QProcess* p : {&receive, &direwolf}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    QTemporaryDir dir;
    std::vector<QByteArray> frames;
    QByteArray audio;
    quint16 kissPort = 0;
    QProcess direwolf;
    QByteArray output;
    QProcess receive;
    QByteArray receiveErr;
};

TEST_F(DireWolf, KissOverTcp) {
    ASSERT_TRUE(StartDireWolf(false)) << output.toStdString();
    StartReceive({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(kissPort)});
    ASSERT_TRUE(WaitForOutput("Attached to KISS TCP client")) << output.toStdString();
    PlayAndFinish();
    CheckAgainstTheSameFramesFromALogFile();
}

TEST_F(DireWolf, KissOverItsPseudoTerminal) {
    ASSERT_TRUE(StartDireWolf(true)) << output.toStdString();
    const QString pty = PseudoTerminal();
    ASSERT_FALSE(pty.isEmpty()) << output.toStdString();
    StartReceive({QStringLiteral("--serial"), pty});
    PlayAndFinish();
    CheckAgainstTheSameFramesFromALogFile();
}

}  // namespace
}  // namespace palux::test
