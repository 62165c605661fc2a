#pragma once

#include <vector>

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace palux::test {

// A real Dire Wolf modem of a test's own: gen_packets turns frames into
// AFSK audio, and Dire Wolf, started on a small config in `folder` with a
// free KISS TCP port (and, when asked, its virtual KISS TNC on a
// pseudo-terminal), demodulates that audio from its standard input. It ends
// at the end of its input.
class DireWolfModem {
public:
    explicit DireWolfModem(QString folder);
    ~DireWolfModem();
    DireWolfModem(const DireWolfModem&) = delete;
    DireWolfModem& operator=(const DireWolfModem&) = delete;

    // The first of direwolf and gen_packets that is not installed; empty
    // when both are.
    static QString MissingTool();

    // Turns the frames (command byte first, as the log generator makes
    // them) into audio, one packet after another with silence between.
    // Empty when done, else what went wrong.
    QString MakeAudio(const std::vector<QByteArray>& frames);

    // Starts Dire Wolf and waits until it serves KISS over TCP (with
    // `pseudoTerminal`, until its pseudo-terminal is ready too). False when
    // it did not; Output() tells why.
    bool Start(bool pseudoTerminal);
    // Waits until Dire Wolf has printed `text`.
    bool WaitForOutput(const char* text, int ms = 20000);
    quint16 KissPort() const { return kissPort_; }
    // The pseudo-terminal Dire Wolf made (-p), as it printed it.
    QString PseudoTerminal() const;
    // Plays the audio and ends the input.
    void Play();
    bool WaitForEnd(int ms = 60000);
    // Everything Dire Wolf printed so far.
    const QByteArray& Output();

private:
    QString folder_;
    QByteArray audio_;
    quint16 kissPort_ = 0;
    QProcess process_;
    QByteArray output_;
};

}  // namespace palux::test
