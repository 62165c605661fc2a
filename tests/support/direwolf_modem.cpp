/*
 * Turns frames into modem audio with gen_packets and feeds that audio to a direwolf process, which
 * offers the decoded frames on a KISS port. MakeAudio builds one sample buffer from every frame,
 * with silence around each one. Start writes a configuration file, launches direwolf with its
 * input on stdin and waits for its ready line. Play then writes the buffer and closes stdin.
 * Output gathers the process's merged output, and WaitForOutput, PseudoTerminal and the ready
 * check all read it. The calls go in this order: MakeAudio, Start, Play, then WaitForEnd.
 */
#include "direwolf_modem.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "decoding/decoder_state.h"
#include "free_port.h"
#include "live_frames.h"

namespace palux::test {
namespace {

constexpr int kSampleRate = 48000;
constexpr int kInfoStart = 24;  // the information field after command byte, addresses, control and protocol
constexpr int kSpacecraftIndex = 31;  // element of the frame that holds the spacecraft id

// A frame in the monitor form gen_packets reads: "SRC>DEST,VIA:info", with
// bytes that would upset the text form written as <0xNN>.
QByteArray MonitorLine(const QByteArray& frame) {
    // The source call depends on the spacecraft byte: kSpacecraftJ gives PALUX1, and any other
    // value gives PALUX2.
    QByteArray line = static_cast<std::uint8_t>(frame.at(kSpacecraftIndex)) == kSpacecraftJ ? "PALUX1>CQ,RELAY-1:"
                                                                                          : "PALUX2>CQ,RELAY-1:";
    for (const char c : frame.mid(kInfoStart)) {
        const auto b = static_cast<unsigned char>(c);
        // Control bytes, DEL and '<' itself are escaped. For example, 0x0A becomes "<0x0a>", which
        // keeps the line to one packet.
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
    // Skips the four letters "data" and the four-byte chunk size that follows them.
    const qsizetype data = wav.indexOf("data");
    return data < 0 ? QByteArray() : wav.mid(data + 8);
}

// Two zero bytes for each sample. For example, 0.5 s at 48000 Hz is 24000 samples, or 48000 bytes.
QByteArray Silence(double seconds) { return QByteArray(static_cast<qsizetype>(seconds * kSampleRate) * 2, '\0'); }

}  // namespace

DireWolfModem::DireWolfModem(QString folder) : folder_(std::move(folder)) {}

DireWolfModem::~DireWolfModem() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Returns the first tool that is not on PATH, or an empty string when both are found.
QString DireWolfModem::MissingTool() {
    for (const QString& tool : {QStringLiteral("direwolf"), QStringLiteral("gen_packets")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) return tool;
    }
    return QString();
}

QString DireWolfModem::MakeAudio(const std::vector<QByteArray>& frames) {
    const QDir dir(folder_);
    audio_ = Silence(0.5);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const QString text = dir.filePath(QStringLiteral("p%1.txt").arg(k));
        const QString wav = dir.filePath(QStringLiteral("p%1.wav").arg(k));
        // One packet per file: gen_packets keeps the line end of all but the last line.
        if (!WriteFileBytes(text, MonitorLine(frames[k]))) return QStringLiteral("cannot write ") + text;
        QProcess gen;
        gen.setProcessChannelMode(QProcess::MergedChannels);
        gen.start(QStringLiteral("gen_packets"),
                  {QStringLiteral("-r"), QString::number(kSampleRate), QStringLiteral("-o"), wav, text});
        // A timeout or a non-zero exit stops the build, and the error text carries the tool's
        // merged output.
        if (!gen.waitForFinished(20000) || gen.exitCode() != 0) {
            return QStringLiteral("gen_packets failed: ") + QString::fromLocal8Bit(gen.readAll());
        }
        audio_ += WavSamples(FileBytes(wav)) + Silence(0.2);
    }
    audio_ += Silence(1.0);  // time for the last frame to reach the client before the end of input
    return QString();
}

bool DireWolfModem::Start(bool pseudoTerminal) {
    // The KISS port is taken from FreePort before the configuration is written, and `kissPort_`
    // keeps it for the client.
    kissPort_ = FreePort();
    const QString conf = QDir(folder_).filePath(QStringLiteral("direwolf.conf"));
    if (!WriteFileBytes(conf, QStringLiteral("ADEVICE - null\nARATE %1\nCHANNEL 0\nMODEM 1200\nKISSPORT %2\nAGWPORT 0\n")
                                  .arg(kSampleRate)
                                  .arg(kissPort_)
                                  .toLatin1())) {
        output_ += "cannot write " + conf.toLocal8Bit();
        return false;
    }
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setWorkingDirectory(folder_);
    QStringList args{QStringLiteral("-c"), conf, QStringLiteral("-r"), QString::number(kSampleRate),
                     QStringLiteral("-t"), QStringLiteral("0"), QStringLiteral("-q"), QStringLiteral("hd")};
    if (pseudoTerminal) args << QStringLiteral("-p");
    // The final "-" argument gives direwolf its audio on stdin, which Play writes to.
    args << QStringLiteral("-");
    process_.start(QStringLiteral("direwolf"), args);
    // The ready line differs by mode: with -p, direwolf announces a pseudo-terminal instead of a
    // TCP listener.
    return process_.waitForStarted(5000) &&
           WaitForOutput(pseudoTerminal ? "Virtual KISS TNC is available on" : "Ready to accept KISS TCP client");
}

// Each poll calls Output, which pulls in whatever the process has written since the last call.
bool DireWolfModem::WaitForOutput(const char* text, int ms) {
    return QTest::qWaitFor([&] { return Output().contains(text); }, ms);
}

// Works only on output gathered so far, so it stays empty until Output or a wait has seen the
// announcing line.
QString DireWolfModem::PseudoTerminal() const {
    const auto m =
        QRegularExpression(QStringLiteral("Virtual KISS TNC is available on (\\S+)")).match(QString::fromLatin1(output_));
    return m.hasMatch() ? m.captured(1) : QString();
}

// Closing the write channel ends direwolf's input, which lets the process finish after the audio.
void DireWolfModem::Play() {
    process_.write(audio_);
    process_.closeWriteChannel();
}

bool DireWolfModem::WaitForEnd(int ms) {
    return QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, ms);
}

const QByteArray& DireWolfModem::Output() {
    output_ += process_.readAll();
    return output_;
}

}  // namespace palux::test
