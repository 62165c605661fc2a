// The serial path against a real pseudo-terminal pair made by socat; the
// pair taken away and made again is the device that disappears and comes
// back.

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>

#include "live_fixture.h"
#include "live_frames.h"

namespace palux::test {
namespace {

// socat joining two raw pseudo-terminals, linked as `tnc` (the TNC's end,
// which the test writes) and `port` (the one the receiver opens).
class PtyPair {
public:
    PtyPair(const QString& tnc, const QString& port) : tnc_(tnc), port_(port) {}
    ~PtyPair() { Remove(); }

    bool Make() {
        process_.start(QStringLiteral("socat"),
                       {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0,link=") + tnc_,
                        QStringLiteral("pty,raw,echo=0,link=") + port_});
        if (!process_.waitForStarted(5000)) return false;
        return QTest::qWaitFor([&] { return QFile::exists(tnc_) && QFile::exists(port_); }, 5000);
    }
    void Remove() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        process_.waitForFinished(5000);
    }
    // Writes from the TNC's end in awkward pieces.
    bool Send(const QByteArray& bytes) {
        const int fd = ::open(tnc_.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = true;
        for (const QByteArray& piece : AwkwardPieces(bytes)) {
            ok = ok && ::write(fd, piece.constData(), static_cast<std::size_t>(piece.size())) == piece.size();
        }
        ::close(fd);
        return ok;
    }

private:
    QString tnc_;
    QString port_;
    QProcess process_;
};

class LiveSerial : public LiveFixture {};

TEST_F(LiveSerial, DeviceRemovedAndRecreated) {
    PtyPair pair(dir.filePath(QStringLiteral("tnc")), dir.filePath(QStringLiteral("port")));
    ASSERT_TRUE(pair.Make());
    LinkSettings link;
    link.kind = LinkSettings::Kind::Serial;
    link.device = dir.filePath(QStringLiteral("port"));
    Make(link);
    receiver->Start();
    ASSERT_TRUE(WaitFor([&] { return Count(LinkState::Connected) == 1; }));

    const QByteArray a = BeaconFrameBytes(kSpacecraftJ, 1);
    const QByteArray b = BeaconFrameBytes(kSpacecraftJ, 2);
    const QByteArray c = BeaconFrameBytes(kSpacecraftJ, 3);
    ASSERT_TRUE(pair.Send(KissFrames({BinaryTimestampFrame(1475689770123), a, b})));
    ASSERT_TRUE(WaitFor([&] { return beacons.size() == 2; }));

    pair.Remove();  // the device disappears
    ASSERT_TRUE(WaitFor([&] { return Count(LinkState::WaitingToRetry) >= 3; }));  // and stays away a while
    ASSERT_TRUE(pair.Make());
    ASSERT_TRUE(WaitFor([&] { return Count(LinkState::Connected) == 2; }));
    ASSERT_TRUE(pair.Send(KissFrames({c})));
    ASSERT_TRUE(WaitFor([&] { return beacons.size() == 3; }));
    receiver->Stop();

    EXPECT_EQ(beacons[0].Time, "2016-10-05 17:49:30.123");
    EXPECT_EQ(beacons[2].Value, RecordsOfLog(LogPath().toStdString()).at(2).Value);
    EXPECT_TRUE(SameRecords(RecordsOfLog(LogPath().toStdString()), beacons));
}

}  // namespace
}  // namespace palux::test
