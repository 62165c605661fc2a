// The receiving core against a real TCP server that sends scripted KISS
// bytes in awkward pieces, closes and comes back; the reception log read
// back afterwards gives exactly the records received live.

#include <QDir>
#include <QFile>

#include "kiss_bytes.h"
#include "kiss_server.h"
#include "live_fixture.h"
#include "live_frames.h"
#include "privileges.h"

namespace palux::test {
namespace {

const QByteArray kA = BeaconFrameBytes(kSpacecraftJ, 1);
const QByteArray kB = BeaconFrameBytes(kSpacecraftJ, 2);
const QByteArray kC = BeaconFrameBytes(kSpacecraftJ, 3);
const QByteArray kD = BeaconFrameBytes(kSpacecraftJ, 4);
const QByteArray kOther = BeaconFrameBytes(kSpacecraftK, 5);
constexpr std::int64_t kT1 = 1475689770123;  // 2016-10-05 17:49:30.123
constexpr std::int64_t kT2 = 946684799999;   // 1999-12-31 23:59:59.999

std::string Hex(const QByteArray& frame) { return (frame.toHex(' ').toUpper() + ' ').toStdString(); }

std::vector<std::string> HexDumps(const std::vector<TelemetryRecord>& records) {
    std::vector<std::string> out;
    for (const TelemetryRecord& r : records) out.push_back(r.HexDump);
    return out;
}

LinkSettings Tcp(quint16 port) {
    LinkSettings link;
    link.port = port;
    return link;
}

class LiveTcp : public LiveFixture {};

TEST_F(LiveTcp, PeerClosingMidFrameAndComingBack) {
    ScriptedKissServer server;
    const QByteArray cut = KissFrame(kC).left(120);  // the connection ends inside C
    server.Add({AwkwardPieces(KissFrames({BinaryTimestampFrame(kT1), kA, kOther, BinaryTimestampFrame(kT2), kB}) + cut)});
    server.Add({AwkwardPieces(KissFrames({kC, kD}), 3)});
    Make(Tcp(server.Port()));
    receiver->Start();
    ASSERT_TRUE(WaitFor([&] { return beacons.size() >= 4 && server.Finished() == 2; }));
    receiver->Stop();

    EXPECT_EQ(HexDumps(beacons), (std::vector<std::string>{Hex(kA), Hex(kB), Hex(kC), Hex(kD)}));
    EXPECT_EQ(beacons[0].Time, "2016-10-05 17:49:30.123");
    EXPECT_EQ(beacons[1].Time, "1999-12-31 23:59:59.999");
    EXPECT_EQ(beacons[2].Time.substr(0, 20), "2026-06-13 12:00:00.");  // no time from the peer: the clock's
    EXPECT_EQ(hexLines.size(), 5u);  // A, the other spacecraft's beacon, B, C, D; not the cut C
    EXPECT_GE(Count(LinkState::WaitingToRetry), 1);
    EXPECT_EQ(states.at(2).reason, QStringLiteral("the peer closed the connection"));
    EXPECT_EQ(receiver->Counts().beacons, 4);
    EXPECT_GE(receiver->Counts().reconnects, 1);

    EXPECT_TRUE(SameRecords(RecordsOfLog(LogPath().toStdString()), beacons));
    const QByteArray log = FileBytes(LogPath());
    EXPECT_TRUE(log.endsWith('\xC0'));
    EXPECT_EQ(log.count(KissFrame(kC)), 1);  // the cut C never reached the log, the whole one did
}

TEST_F(LiveTcp, ServerDownAtStartThenUp) {
    ScriptedKissServer server;
    server.StopListening();
    server.Add({AwkwardPieces(KissFrames({kA}))});
    Make(Tcp(server.Port()));
    receiver->Start();
    ASSERT_TRUE(WaitFor([&] { return Count(LinkState::WaitingToRetry) >= 4; }));
    std::vector<int> delays;
    for (const LinkStatus& s : states) {
        if (s.state == LinkState::WaitingToRetry) delays.push_back(s.retryInMs);
    }
    EXPECT_EQ(std::vector<int>(delays.begin(), delays.begin() + 4), (std::vector<int>{20, 40, 80, 80}));
    EXPECT_FALSE(states.at(1).reason.isEmpty());  // e.g. "Connection refused"

    ASSERT_TRUE(server.Listen());
    ASSERT_TRUE(WaitFor([&] { return beacons.size() == 1 && server.Finished() == 1; }));
    // After a good connection the delays start again from the first.
    const int before = Count(LinkState::WaitingToRetry);
    ASSERT_TRUE(WaitFor([&] { return Count(LinkState::WaitingToRetry) > before; }));
    EXPECT_EQ(states.back().retryInMs, 20);
    receiver->Stop();
    EXPECT_EQ(HexDumps(RecordsOfLog(LogPath().toStdString())), (std::vector<std::string>{Hex(kA)}));
}

TEST_F(LiveTcp, HundredKilobyteFrameWithoutFendThenGoodFrames) {
    ScriptedKissServer server;
    const QByteArray junk = QByteArray(1, '\xC0') + QByteArray(100 * 1024, 'x');
    std::vector<QByteArray> pieces{junk.left(70000), junk.mid(70000)};
    for (const QByteArray& p : AwkwardPieces(KissFrames({kA, kB}))) pieces.push_back(p);
    server.Add({pieces});
    Make(Tcp(server.Port()), false);
    bool over = false;
    QObject::connect(receiver.get(), &LiveReceiver::finished, [&] { over = true; });
    receiver->Start();
    ASSERT_TRUE(WaitFor([&] { return over; }));

    EXPECT_EQ(HexDumps(beacons), (std::vector<std::string>{Hex(kA), Hex(kB)}));
    EXPECT_EQ(receiver->Counts().droppedFrames, 1);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_TRUE(drops[0].contains(QStringLiteral("longer than 512 bytes"))) << drops[0].toStdString();
    EXPECT_EQ(receiver->Counts().bytes, junk.size() + KissFrames({kA, kB}).size());
    EXPECT_TRUE(SameRecords(RecordsOfLog(LogPath().toStdString()), beacons));
}

TEST_F(LiveTcp, SpacecraftSwitchTakesEffectForTheNextFrames) {
    ScriptedKissServer server;
    server.Add({{KissFrames({kA, kOther})}, false});
    server.Add({{KissFrames({kB, kOther})}});
    Make(Tcp(server.Port()));
    receiver->SetSpacecraft(kSpacecraftK);
    receiver->Start();
    ASSERT_TRUE(WaitFor([&] { return beacons.size() == 1 && server.Finished() == 1; }));
    receiver->SetSpacecraft(kSpacecraftJ);
    receiver->Stop();
    receiver->Start();
    ASSERT_TRUE(WaitFor([&] { return beacons.size() == 2 && server.Finished() == 2; }));
    receiver->Stop();
    EXPECT_EQ(HexDumps(beacons), (std::vector<std::string>{Hex(kOther), Hex(kB)}));
    EXPECT_EQ(hexLines.size(), 4u);  // every data frame is logged, whichever spacecraft
}

// The receiver keeps no store: each beacon is handed on from the piece it
// arrived in, and its frame is in the reception log on disk by then, in a
// burst well beyond a store's 10,000 records.
TEST_F(LiveTcp, EachBeaconIsInTheLogWhenItIsReportedAndNoneIsHeldBack) {
    constexpr int kBeacons = 10050;
    std::vector<QByteArray> frames;
    for (int k = 0; k < kBeacons; ++k) frames.push_back(BeaconFrameBytes(kSpacecraftJ, k));
    ScriptedKissServer server;
    server.Add({{KissFrames(frames)}});
    Make(Tcp(server.Port()), false);
    int reported = 0;
    int notYetLogged = 0;
    QObject::connect(receiver.get(), &LiveReceiver::beaconDecoded, [&](const TelemetryRecord&) {
        const int k = reported++;
        // Every 500th: reading the growing log back each time would be slow.
        if (k % 500 != 0 && k != kBeacons - 1) return;
        // The frames repeat every 101 beacons: this one's copies so far are
        // all in the log.
        QFile log(LogPath());
        const qsizetype copies = k / 101 + 1;
        if (!log.open(QIODevice::ReadOnly) || log.readAll().count(KissFrames({frames[k]})) < copies) ++notYetLogged;
    });
    receiver->Start();
    ASSERT_TRUE(WaitFor([&] { return server.Finished() == 1 && reported == kBeacons; }, 30000)) << reported;
    receiver->Stop();
    EXPECT_EQ(notYetLogged, 0);
    EXPECT_EQ(receiver->Counts().beacons, kBeacons);
}

class LogFault : public LiveFixture, public ::testing::WithParamInterface<const char*> {};

// A reception log that cannot be written (read-only folder, full disk) is
// reported once with its path and reason, and reception goes on; what the
// log holds afterwards reads back without a partial beacon.
TEST_P(LogFault, ReportedOnceAndReceptionGoesOn) {
    const QString problem = reliability::UsePrivateMounts();
    if (!problem.isEmpty()) GTEST_SKIP() << "no private mounts: " << problem.toStdString();
    const QString folder = dir.filePath(QStringLiteral("logs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    reliability::ScratchFileSystem fs(folder, 64 * 1024);
    ASSERT_TRUE(fs.Mounted()) << fs.Problem().toStdString();
    const bool readOnly = QByteArray(GetParam()) == "ReadOnlyFolder";
    ASSERT_TRUE(readOnly ? fs.MakeReadOnly() : fs.FillUp(QStringLiteral("filler"))) << fs.Problem().toStdString();

    ScriptedKissServer server;
    server.Add({AwkwardPieces(KissFrames({kA, kB, kC}))});
    const QString logPath = folder + QStringLiteral("/reception.kss");
    Make(Tcp(server.Port()), false, logPath);
    bool over = false;
    QObject::connect(receiver.get(), &LiveReceiver::finished, [&] { over = true; });
    receiver->Start();
    ASSERT_TRUE(WaitFor([&] { return over; }));
    receiver->Stop();

    EXPECT_EQ(HexDumps(beacons), (std::vector<std::string>{Hex(kA), Hex(kB), Hex(kC)}));  // reception went on
    ASSERT_EQ(logFailures.size(), 1u);  // reported once, not per frame
    EXPECT_EQ(logFailures[0].first, logPath);
    EXPECT_EQ(logFailures[0].second.isEmpty(), false);
    const auto logged = HexDumps(RecordsOfLog(logPath.toStdString()));
    EXPECT_TRUE(std::equal(logged.begin(), logged.end(), HexDumps(beacons).begin()));
}

INSTANTIATE_TEST_SUITE_P(Faults, LogFault, ::testing::Values("ReadOnlyFolder", "FullDisk"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace palux::test
