// The model that the window and the programs share, watched through its
// signals: file reads (order, failures and their messages, appended
// ranges, reset), the spacecraft switch, the store-less mode, pasted text,
// a device read in chunks under each rule for frames too long, and a live
// link from a real TCP server on 127.0.0.1.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "hex_dump.h"
#include "kiss_bytes.h"
#include "kiss_server.h"
#include "live_frames.h"
#include "model/reading_order.h"
#include "model/telemetry_model.h"

namespace palux::test {
namespace {

// Beacons of PALUX-1, A to D, and one of PALUX-2.
const QByteArray kA = BeaconFrameBytes(kSpacecraftJ, 1), kB = BeaconFrameBytes(kSpacecraftJ, 2),
                 kC = BeaconFrameBytes(kSpacecraftJ, 3), kD = BeaconFrameBytes(kSpacecraftJ, 4);
const QByteArray kOther = BeaconFrameBytes(kSpacecraftK, 5);

std::vector<std::string> StoredHex(const RecordStore& store) {
    std::vector<std::string> out;
    for (int n = 1; n <= store.RecordCount; ++n) out.push_back(store.Record(n).HexDump);
    return out;
}

std::vector<std::string> Hexes(std::initializer_list<QByteArray> frames) {
    std::vector<std::string> out;
    for (const QByteArray& f : frames) out.push_back(HexDumpOf(f));
    return out;
}

// The (first, last) pairs of a recordsAppended spy.
std::vector<std::pair<int, int>> Ranges(const QSignalSpy& spy) {
    std::vector<std::pair<int, int>> out;
    for (const QList<QVariant>& args : spy) out.emplace_back(args.at(0).toInt(), args.at(1).toInt());
    return out;
}

QStringList Texts(const QSignalSpy& spy, int argument = 0) {
    QStringList out;
    for (const QList<QVariant>& args : spy) out << args.at(argument).toString();
    return out;
}

class ModelTest : public ::testing::Test {
protected:
    QString Log(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        if (!WriteFileBytes(path, bytes)) ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }
    const RecordStore& Store() const { return state.decoder->Store; }

    QTemporaryDir dir;
    ReadingState state;
    TelemetryModel model{state};
};

TEST(ReadingOrder, WithoutRegardToCaseTiesByCodePoint) {
    const struct {
        QStringList given;
        QStringList read;
    } cases[] = {
        {{"/x/b.kss", "/x/A.kss", "/x/a2.kss", "/X/c.kss"}, {"/x/A.kss", "/x/a2.kss", "/x/b.kss", "/X/c.kss"}},
        // Equal but for case: upper case (lower code point) first, whatever the given order.
        {{"/x/b.kss", "/x/B.kss"}, {"/x/B.kss", "/x/b.kss"}},
        {{"/x/B.kss", "/x/b.kss"}, {"/x/B.kss", "/x/b.kss"}},
        {{"/logs/Zeta.kss", "/logs/alpha.kss", "/Logs/beta.kss"}, {"/logs/alpha.kss", "/Logs/beta.kss", "/logs/Zeta.kss"}},
        {{"/x/a.kss", "/x/a.kss"}, {"/x/a.kss", "/x/a.kss"}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadingOrder(c.given), c.read) << c.given.join(' ').toStdString();
}

TEST_F(ModelTest, ReadsTheSelectionInReadingOrder) {
    const QString b = Log("b.kss", KissFrames({TextTimestampFrame("2016-10-05 17:49:30"), kC, kOther}));
    const QString a = Log("A.kss", KissFrames({kA, kB}));
    QSignalSpy started(&model, &TelemetryModel::readStarted);
    QSignalSpy status(&model, &TelemetryModel::statusChanged);
    QSignalSpy appended(&model, &TelemetryModel::recordsAppended);
    QSignalSpy loaded(&model, &TelemetryModel::recordsLoaded);
    QSignalSpy read(&model, &TelemetryModel::fileRead);
    QSignalSpy selection(&model, &TelemetryModel::selectionChanged);
    QSignalSpy failed(&model, &TelemetryModel::readFailed);
    QSignalSpy hex(&model, &TelemetryModel::hexLine);
    QSignalSpy busy(&model, &TelemetryModel::busyChanged);

    model.SetSelection({b, a});
    EXPECT_TRUE(model.ReadSelection());

    EXPECT_EQ(state.List3, (QStringList{a, b}));
    ASSERT_EQ(selection.size(), 1);
    EXPECT_EQ(selection[0][0].toStringList(), (QStringList{a, b}));
    EXPECT_EQ(Texts(started, 1), (QStringList{a, b}));
    EXPECT_EQ(started[1][0].toInt(), 1);
    EXPECT_EQ(Texts(status), (QStringList{a, b}));
    EXPECT_EQ(Ranges(appended), (std::vector<std::pair<int, int>>{{1, 2}, {3, 3}}));
    EXPECT_EQ(loaded.size(), 2);  // after each file
    EXPECT_EQ(failed.size(), 0);
    EXPECT_EQ(hex.size(), 4);     // every data frame, the other spacecraft's too
    EXPECT_TRUE(busy.size() >= 2 && busy[0][0].toBool());
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[1][2].value<KissReadSummary>().otherSpacecraft, 1);
    EXPECT_EQ(StoredHex(Store()), Hexes({kA, kB, kC}));
    EXPECT_EQ(Store().Record(3).Time, "2016-10-05 17:49:30");
    EXPECT_EQ(state.CurrentFile, b);
}

TEST_F(ModelTest, FailedReadsAreReportedWithTheReadersMessage) {
    const QString good = Log("1-good.kss", KissFrames({kA}));
    const QString missing = dir.filePath("2-missing.kss");
    const QString tooLong = Log("3-long.kss", KissFrames({kB, QByteArray(600, 'x'), kC}));
    QSignalSpy failed(&model, &TelemetryModel::readFailed);
    QSignalSpy appended(&model, &TelemetryModel::recordsAppended);
    QSignalSpy loaded(&model, &TelemetryModel::recordsLoaded);

    model.SetSelection({tooLong, missing, good});
    EXPECT_FALSE(model.ReadSelection());

    ASSERT_EQ(failed.size(), 2);
    const auto missingError = failed[0][0].value<ReadError>();
    EXPECT_EQ(missingError.path, missing);
    EXPECT_EQ(missingError.code, 53);
    EXPECT_TRUE(missingError.reason.contains(missing)) << missingError.reason.toStdString();
    EXPECT_TRUE(ReadErrorMessage(missingError).startsWith("The following error occured: \r\nError # 53\r\n"))
        << ReadErrorMessage(missingError).toStdString();
    const auto longError = failed[1][0].value<ReadError>();
    EXPECT_EQ(longError.path, tooLong);
    EXPECT_EQ(longError.code, 9);
    EXPECT_TRUE(longError.reason.contains("longer than 512")) << longError.reason.toStdString();
    // B, read before the frame too long, stays and is shown: the good file's
    // refresh, then the one after the failed read that appended.
    EXPECT_EQ(Ranges(appended), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
    EXPECT_EQ(loaded.size(), 2);
    EXPECT_EQ(StoredHex(Store()), Hexes({kA, kB}));
    EXPECT_EQ(state.CurrentFile, tooLong);
}

TEST_F(ModelTest, SpacecraftSwitchReadsTheWholeSelectionAgain) {
    const QString one = Log("one.kss", KissFrames({kA, kOther}));
    const QString two = Log("two.kss", KissFrames({kB}));
    model.SetSelection({two, one});
    model.ReadSelection();
    ASSERT_EQ(Store().RecordCount, 2);
    QSignalSpy reset(&model, &TelemetryModel::recordsReset);
    QSignalSpy loaded(&model, &TelemetryModel::recordsLoaded);

    model.SetSpacecraft(kSpacecraftK);
    EXPECT_TRUE(model.Reread());
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(StoredHex(Store()), Hexes({kOther}));
    EXPECT_EQ(loaded.size(), 2);

    model.SetSpacecraft(kSpacecraftJ);
    EXPECT_TRUE(model.Reread());
    EXPECT_EQ(StoredHex(Store()), Hexes({kA, kB}));
}

TEST_F(ModelTest, SpacecraftSwitchBeforeAnyReadFailsAndRefreshes) {
    QSignalSpy failed(&model, &TelemetryModel::readFailed);
    QSignalSpy loaded(&model, &TelemetryModel::recordsLoaded);
    EXPECT_FALSE(model.Reread());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].value<ReadError>().code, 53);
    EXPECT_TRUE(ReadErrorMessage(failed[0][0].value<ReadError>()).startsWith("The following error occured: \r\nError # 53\r\n"));
    EXPECT_EQ(loaded.size(), 1);  // the display follows the empty store
}

TEST_F(ModelTest, ResetEmptiesTheStore) {
    model.ReadFiles({Log("a.kss", KissFrames({kA, kB}))});
    QSignalSpy reset(&model, &TelemetryModel::recordsReset);
    model.ResetRecords();
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(Store().RecordCount, 0);
}

// A sink that keeps the hex text of each beacon it is handed.
class HexSink : public BeaconSink {
public:
    std::optional<Error> TakeBeacon(const FrameState& frame, std::uint64_t) override {
        QByteArray bytes;
        for (int k = 1; k <= frame.FrameLength; ++k) bytes += static_cast<char>(frame.FrameBuffer(k));
        hex.push_back(HexDumpOf(bytes));
        return std::nullopt;
    }
    std::vector<std::string> hex;
};

TEST_F(ModelTest, WithoutAStoreEachBeaconGoesToTheSink) {
    // More beacons than a store holds: nothing limits a run without one.
    std::vector<QByteArray> frames;
    for (int k = 0; k < kStoreCapacity + 5; ++k) frames.push_back(k % 2 ? kA : kB);
    const QString big = Log("big.kss", KissFrames(frames));
    const QString other = Log("other.kss", KissFrames({kOther, kC}));
    HexSink sink;
    TelemetryModel storeless(&sink);
    storeless.SetSpacecraft(kSpacecraftK);
    QSignalSpy read(&storeless, &TelemetryModel::fileRead);
    QSignalSpy appended(&storeless, &TelemetryModel::recordsAppended);
    QSignalSpy failed(&storeless, &TelemetryModel::readFailed);

    EXPECT_TRUE(storeless.ReadFiles({other, big}));
    EXPECT_EQ(sink.hex, Hexes({kOther}));
    storeless.SetSpacecraft(kSpacecraftJ);
    sink.hex.clear();
    EXPECT_TRUE(storeless.ReadFiles({big}));
    EXPECT_EQ(sink.hex.size(), std::size_t(kStoreCapacity + 5));
    EXPECT_EQ(read.size(), 3);
    EXPECT_EQ(appended.size(), 0);
    EXPECT_EQ(failed.size(), 0);
    EXPECT_FALSE(storeless.KeepsRecords());
}

// The paste box's line of a beacon: its bytes from the payload tag on.
QByteArray PastedLine(const QByteArray& frame) { return frame.mid(24); }

TEST_F(ModelTest, PastedTextBecomesRecordsAndReportsItsLines) {
    ASSERT_TRUE(PastedLine(kA).startsWith("PALUXR"));
    QSignalSpy lines(&model, &TelemetryModel::lineListed);
    QSignalSpy status(&model, &TelemetryModel::statusChanged);
    QSignalSpy loaded(&model, &TelemetryModel::recordsLoaded);
    QSignalSpy pasted(&model, &TelemetryModel::recordsPasted);
    const QByteArray text = PastedLine(kA) + "\r\nnot a beacon\r\n" + "PALUXR" + QByteArray(600, 'y') + "\r\n" +
                            PastedLine(kB);
    model.ScanPaste(text.toStdString());

    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1][0].toInt(), 12);
    EXPECT_EQ(lines[2][0].toInt(), 606);
    // The problem as it is found, then how many beacons were pasted.
    EXPECT_EQ(Texts(status), (QStringList{"Pasted line 3 is longer than 488 characters; not decoded",
                                          "2 beacons pasted; Pasted line 3 is longer than 488 characters; not decoded"}));
    EXPECT_EQ(loaded.size(), 0);  // not a read: the view keeps its record and fields
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted[0][0].toInt(), 2);
    EXPECT_EQ(pasted[0][1].toInt(), 0);
    ASSERT_EQ(Store().RecordCount, 2);
    // A second scan replaces the records of the first.
    model.ScanPaste(PastedLine(kC).toStdString());
    EXPECT_EQ(Store().RecordCount, 1);
    EXPECT_EQ(pasted[1][0].toInt(), 1);
    EXPECT_EQ(pasted[1][1].toInt(), 2);
    EXPECT_EQ(Texts(status).last(), "1 beacon pasted");
}

TEST_F(ModelTest, PasteReportsReachTheModelsSignals) {
    QSignalSpy lines(&model, &TelemetryModel::lineListed);
    QSignalSpy status(&model, &TelemetryModel::statusChanged);
    PasteHost& host = model.PasteReports();
    host.AddLineLength(218);
    host.ShowStatus("line 3 is too long (600 characters)");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][0].toInt(), 218);
    EXPECT_EQ(Texts(status), QStringList{"line 3 is too long (600 characters)"});
}

// A device read in chunks of every size, under each rule for a frame too
// long: the records, the reports and where the read stops do not depend on
// the cuts.
TEST_F(ModelTest, DeviceReadInChunksUnderEachRuleForFramesTooLong) {
    const QByteArray input = QByteArray("noise") + KissFrames({TextTimestampFrame("2016-10-05 17:49:30"), kA, kB}) +
                             KissFrame(QByteArray(600, 'x')) + KissFrames({kOther, kC});
    const struct {
        OverlongFrames rule;
        std::vector<std::string> records;
        int failures;
        int drops;
    } rules[] = {
        {OverlongFrames::Stop, Hexes({kA, kB}), 1, 0},
        {OverlongFrames::Drop, Hexes({kA, kB, kC}), 0, 1},
    };
    for (const auto& r : rules) {
        for (const qint64 chunk : {1, 2, 3, 7, 64, 512, 513, 4096, 1 << 20}) {
            SCOPED_TRACE(std::to_string(int(r.rule)) + " in chunks of " + std::to_string(chunk));
            ReadingState fresh;
            TelemetryModel m(fresh);
            QSignalSpy failed(&m, &TelemetryModel::readFailed);
            QSignalSpy dropped(&m, &TelemetryModel::frameDropped);
            QSignalSpy loaded(&m, &TelemetryModel::recordsLoaded);
            QSignalSpy appended(&m, &TelemetryModel::recordsAppended);
            QSignalSpy hex(&m, &TelemetryModel::hexLine);
            QBuffer buffer;
            buffer.setData(input);
            ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));

            const KissReadSummary summary = m.ReadDevice(buffer, QStringLiteral("buffer"), r.rule, chunk);

            EXPECT_EQ(StoredHex(fresh.decoder->Store), r.records);
            EXPECT_EQ(fresh.decoder->Store.Record(1).Time, "2016-10-05 17:49:30");
            EXPECT_EQ(failed.size(), r.failures);
            if (r.failures > 0) {
                const auto error = failed[0][0].value<ReadError>();
                EXPECT_EQ(error.path, "buffer");
                EXPECT_TRUE(error.reason.contains("longer than 512 bytes"));
                EXPECT_TRUE(error.reason.endsWith(" in \"buffer\""));
            }
            EXPECT_EQ(dropped.size(), r.drops);
            EXPECT_EQ(summary.droppedFrames, r.drops);
            EXPECT_EQ(summary.skippedBytes, 5);
            EXPECT_EQ(loaded.size(), 1);  // the refresh, or the one after a failed read that appended
            EXPECT_EQ(Ranges(appended), (std::vector<std::pair<int, int>>{{1, int(r.records.size())}}));
            EXPECT_EQ(hex.size(), r.rule == OverlongFrames::Stop ? 2 : 4);
        }
    }
}

// A live link through the model: the beacons of the selected spacecraft go
// into the store as they arrive, the hex lines and the link's changes are
// reported, and the reception log becomes the current file, read back to
// the same records.
TEST_F(ModelTest, LiveLinkFromARealTcpServer) {
    ScriptedKissServer server;
    ASSERT_TRUE(server.Listening());
    server.Add({AwkwardPieces(KissFrames({BinaryTimestampFrame(1475689770123), kA, kOther, kB}) +
                              KissFrame(kC).left(100))});
    QSignalSpy appended(&model, &TelemetryModel::recordsAppended);
    QSignalSpy hex(&model, &TelemetryModel::hexLine);
    QSignalSpy changed(&model, &TelemetryModel::linkChanged);
    QSignalSpy stopped(&model, &TelemetryModel::linkStopped);
    model.ReadFiles({Log("before.kss", KissFrames({kD}))});
    ASSERT_EQ(Store().RecordCount, 1);

    LiveOptions options;
    options.link.port = server.Port();
    options.reconnect = false;
    options.log.fixedPath = dir.filePath("reception.kss");
    QSignalSpy reset(&model, &TelemetryModel::recordsReset);
    LiveReceiver& live = model.MakeLink(options);
    EXPECT_EQ(reset.size(), 1);
    EXPECT_TRUE(state.List3.isEmpty());
    EXPECT_EQ(model.Live(), &live);
    QSignalSpy finished(&live, &LiveReceiver::finished);
    live.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 10000));

    EXPECT_EQ(StoredHex(Store()), Hexes({kA, kB}));
    EXPECT_EQ(Store().Record(1).Time, "2016-10-05 17:49:30.123");
    EXPECT_EQ(Ranges(appended), (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {2, 2}}));
    EXPECT_EQ(hex.size(), 1 + 3);  // before.kss, then A, the other spacecraft's beacon, B; not the cut C
    EXPECT_GE(changed.size(), 2);
    EXPECT_EQ(state.CurrentFile, dir.filePath("reception.kss"));

    model.Disconnect();
    EXPECT_EQ(stopped.size(), 1);
    EXPECT_EQ(model.Live(), nullptr);
    const std::vector<TelemetryRecord> fromLog = RecordsOfLog(dir.filePath("reception.kss").toStdString());
    ASSERT_EQ(fromLog.size(), 2u);
    EXPECT_EQ(fromLog[0].HexDump, Store().Record(1).HexDump);
    EXPECT_EQ(fromLog[1].Time, Store().Record(2).Time);

    // The spacecraft switch reads the reception log again while connected.
    server.Add({{KissFrame(kD)}});
    LiveReceiver& again = model.MakeLink(options);
    again.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Store().RecordCount == 1; }, 10000));
    EXPECT_EQ(state.CurrentFile, dir.filePath("reception.kss"));
    model.SetSpacecraft(kSpacecraftK);
    EXPECT_TRUE(model.Reread());
    EXPECT_EQ(StoredHex(Store()), Hexes({kOther}));
    model.Disconnect();
}

// palux-receive's model: no store, no sink; the link's beacons go out by
// its own signals only, with no hex text made for nobody.
TEST_F(ModelTest, LiveLinkWithoutAStore) {
    ScriptedKissServer server;
    ASSERT_TRUE(server.Listening());
    std::vector<QByteArray> frames;
    for (int k = 0; k < kStoreCapacity + 3; ++k) frames.push_back(kA);
    server.Add({{KissFrames(frames)}});
    TelemetryModel storeless(nullptr);
    EXPECT_FALSE(storeless.KeepsRecords());
    QSignalSpy appended(&storeless, &TelemetryModel::recordsAppended);
    QSignalSpy hex(&storeless, &TelemetryModel::hexLine);
    LiveOptions options;
    options.link.port = server.Port();
    options.reconnect = false;
    options.log.fixedPath = dir.filePath("reception.kss");
    LiveReceiver& live = storeless.MakeLink(options);
    int beacons = 0;
    QObject::connect(&live, &LiveReceiver::beaconDecoded, [&] { ++beacons; });
    QSignalSpy finished(&live, &LiveReceiver::finished);
    live.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 20000));
    live.Stop();
    EXPECT_EQ(beacons, kStoreCapacity + 3);
    EXPECT_EQ(appended.size(), 0);
    EXPECT_EQ(hex.size(), 0);
    EXPECT_EQ(storeless.LiveReceived(), 0);
}

}  // namespace
}  // namespace palux::test
