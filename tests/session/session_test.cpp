// The session driven by its commands and watched through its signals: a
// selection read in order with the wait cursor and a repaint before each
// file, a failed read as a typed error, the exports beside the current
// file (the report with the user's edited texts), the hex log, the
// spacecraft switch, and a live link from a real TCP server on 127.0.0.1
// that gives more beacons than the store holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "export/csv_writer.h"
#include "export/file_forms.h"
#include "export/tlm_report.h"
#include "hex_dump.h"
#include "kiss_bytes.h"
#include "kiss_server.h"
#include "live/last_link.h"
#include "live_frames.h"
#include "presentation/chart_series.h"
#include "session/session.h"

namespace palux::test {
namespace {

const QByteArray kA = BeaconFrameBytes(kSpacecraftJ, 1), kB = BeaconFrameBytes(kSpacecraftJ, 2),
                 kC = BeaconFrameBytes(kSpacecraftJ, 3);
const QByteArray kOther = BeaconFrameBytes(kSpacecraftK, 5);

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { session.SetForms(RegionalSettings{QLocale::c(), QLocale::c()}); }
    QString Log(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        if (!WriteFileBytes(path, bytes)) ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }
    QTemporaryDir dir;
    Session session;
};

// The order of the signals that matter to a window, by name.
class SignalOrder : public QObject {
public:
    explicit SignalOrder(Session& s) {
        connect(&s, &Session::busyChanged, this, [this](bool busy) { names << (busy ? "busy" : "idle"); });
        connect(&s, &Session::eventsDue, this, [this] { names << "events"; });
        connect(&s, &Session::readStarted, this, [this](int, const QString&) { names << "started"; });
        connect(&s, &Session::readFailed, this, [this](const ReadError&) { names << "failed"; });
        connect(&s, &Session::recordsLoaded, this, [this] { names << "loaded"; });
    }
    QStringList names;
};

// The network's files join a selection like any log: an API page listed
// newest first gives its beacons oldest first, and the result it cannot
// read is named on the status line.
TEST_F(SessionTest, OpenReadsNetworkFilesAndNamesWhatItLeftOut) {
    const auto result = [](const QByteArray& frame, const char* time) {
        return R"({"frame":")" + frame.mid(1).toHex() + R"(","timestamp":")" + time + R"(","station_id":7})";
    };
    const QString page = Log("page.json", R"({"next":null,"previous":null,"results":[)" +
                                              result(kB, "2026-06-01T08:00:14Z") + "," +
                                              result(kA, "2026-06-01T08:00:13.250Z") + R"(,{"frame":"00"}]})");
    const QString log = Log("z-station.kss", KissFrames({TextTimestampFrame("2026-06-01 09:00:00"), kC}));
    QSignalSpy status(&session, &Session::statusChanged);
    EXPECT_TRUE(session.Open({log, page}));
    const RecordStore& store = session.Decoder().Store;
    ASSERT_EQ(store.RecordCount, 3);
    EXPECT_EQ(store.Record(1).Time, "2026-06-01 08:00:13.250");
    EXPECT_EQ(store.Record(2).Time, "2026-06-01 08:00:14");
    EXPECT_EQ(store.Record(3).Time, "2026-06-01 09:00:00");
    EXPECT_EQ(store.Record(1).HexDump, HexDumpOf(kA));
    QStringList texts;
    for (const auto& call : status) texts << call[0].toString();
    EXPECT_TRUE(texts.contains("1 result of page.json could not be read and was left out (result 2: no timestamp)"))
        << texts.join("\n").toStdString();
}

// A link that asks to share without the station in conf.ini connects, and
// says why it does not share.
TEST_F(SessionTest, SharingNeedsTheStationFromConfIni) {
    ScriptedKissServer server;
    server.Add({{KissFrames({kA})}});
    LinkSettings link;
    link.port = server.Port();
    link.shareWithSatnogs = true;
    AppSettings conf;
    conf.callsign = "DL0ABC";
    conf.stationLatDeg = 48.15;
    session.Configure(conf, dir.path());
    LinkPlaces places;
    places.log = ReceptionLogPlace{QString(), dir.filePath("r.kss")};
    session.SetLinkPlaces(places);
    session.Connect(link);
    ASSERT_NE(session.Live(), nullptr);
    EXPECT_EQ(session.Sids(), nullptr);
    EXPECT_EQ(session.SidsProblem(), "not shared with SatNOGS: conf.ini has no STATION_LON=");
    session.Disconnect();
}

TEST_F(SessionTest, OpenReadsInOrderAndReportsAFailedReadAsATypedError) {
    const QString good = Log("b-good.kss", KissFrames({kA, kOther, kB}));
    const QString missing = dir.filePath("A-missing.kss");
    SignalOrder order(session);
    QSignalSpy failed(&session, &Session::readFailed);
    QSignalSpy reset(&session, &Session::recordsReset);
    QSignalSpy selection(&session, &Session::selectionChanged);

    EXPECT_TRUE(session.Open({good, missing}));

    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(session.Selection(), (QStringList{missing, good}));
    ASSERT_EQ(selection.size(), 1);
    // Each file: its start, a repaint, the wait cursor and a repaint; the
    // failed one gives the normal cursor back before its error.
    EXPECT_EQ(order.names, (QStringList{"started", "events", "busy", "events", "idle", "failed",
                                        "started", "events", "busy", "events", "loaded"}));
    ASSERT_EQ(failed.size(), 1);
    const ReadError error = failed[0][0].value<ReadError>();
    EXPECT_EQ(error.path, missing);
    EXPECT_EQ(error.code, 53);
    EXPECT_EQ(error.reason, "Cannot open \"" + missing + "\": No such file or directory");
    EXPECT_EQ(ReadErrorMessage(error), "The following error occured: \r\nError # 53\r\nCannot open \"" + missing +
                                           "\": No such file or directory");
    EXPECT_EQ(session.Records().RecordCount, 2);
    EXPECT_EQ(session.CurrentFile(), good);
    // Every data frame in the hex log, the other spacecraft's too.
    EXPECT_EQ(session.HexLogText().toStdString(),
              HexDumpOf(kA) + "\n" + HexDumpOf(kOther) + "\n" + HexDumpOf(kB) + "\n");
    session.Empty();
    EXPECT_TRUE(session.HexLogText().isEmpty());
    EXPECT_EQ(session.Records().RecordCount, 0);
}

TEST_F(SessionTest, SpacecraftSwitchReadsTheSelectionAgain) {
    const QString log = Log("a.kss", KissFrames({kA, kOther, kB}));
    session.Open({log});
    QSignalSpy reset(&session, &Session::recordsReset);
    EXPECT_TRUE(session.SwitchSpacecraft(kSpacecraftK));
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(session.Spacecraft(), kSpacecraftK);
    ASSERT_EQ(session.Records().RecordCount, 1);
    EXPECT_EQ(session.Records().Record(1).HexDump, HexDumpOf(kOther));
}

// The status line after a read says what the files held: beacons of the
// spacecraft chosen, those cut short, those of the other one, or that a
// file is no KISS log at all.
TEST_F(SessionTest, StatusLineSaysWhatTheReadFound) {
    const QByteArray cut = kB.left(100);  // ends inside the fields
    struct Case {
        const char* name;
        std::vector<QByteArray> files;
        std::uint8_t spacecraft;
        QString status;
    };
    const std::vector<Case> cases{
        {"OtherSpacecraftOnly", {KissFrames({kOther, kOther})}, kSpacecraftJ,
         "0 beacons of PALUX-1; 2 beacons of PALUX-2 (switch the spacecraft to see them)"},
        {"Both", {KissFrames({kA, kOther})}, kSpacecraftK,
         "1 beacon of PALUX-2; 1 beacon of PALUX-1 (switch the spacecraft to see them)"},
        {"CutShort", {KissFrames({kA, cut}), KissFrames({cut, kC})}, kSpacecraftJ,
         "4 beacons of PALUX-1 (2 cut short: fields past the end left empty)"},
        {"NotKiss", {QByteArray("Hello, this is no log\n")}, kSpacecraftJ, "The file holds no KISS frames"},
        {"NoneOfTwo", {QByteArray("x"), QByteArray()}, kSpacecraftJ, "The 2 files hold no KISS frames"},
    };
    for (const Case& c : cases) {
        QStringList paths;
        for (std::size_t k = 0; k < c.files.size(); ++k) {
            paths << Log(QStringLiteral("%1-%2.kss").arg(QLatin1String(c.name)).arg(k), c.files[k]);
        }
        Session s;
        s.SwitchSpacecraft(c.spacecraft);
        QSignalSpy status(&s, &Session::statusChanged);
        s.Open(paths);
        ASSERT_FALSE(status.isEmpty()) << c.name;
        EXPECT_EQ(status.last()[0].toString(), c.status) << c.name;
    }
    // The switch reads again and says what it found.
    session.Open({Log("switch.kss", KissFrames({kOther, kOther, kA}))});
    QSignalSpy status(&session, &Session::statusChanged);
    session.SwitchSpacecraft(kSpacecraftK);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last()[0].toString(), "2 beacons of PALUX-2; 1 beacon of PALUX-1 (switch the spacecraft to see them)");
}

// A pasted beacon was not received at the time of the last timestamp frame
// read: it has no reception time and stays off the time axis.
TEST_F(SessionTest, PastedBeaconHasNoReceptionTime) {
    session.Open({Log("timed.kss", KissFrames({TextTimestampFrame("2016-10-05 17:49:30"), kA}))});
    ASSERT_EQ(session.Records().RecordCount, 1);
    ASSERT_TRUE(session.Records().Record(1).ReceivedMs.has_value());
    session.ScanPaste(kB.mid(24).toStdString());  // the paste box's line of a beacon: from its tag on
    ASSERT_EQ(session.Records().RecordCount, 2);
    const TelemetryRecord& pasted = session.Records().Record(2);
    EXPECT_EQ(pasted.Time, "");
    EXPECT_FALSE(pasted.ReceivedMs.has_value());
    const SeriesData series = BuildSeries(session.Records(), {0}, AxisKind::Time);
    EXPECT_EQ(series.records, std::vector<int>{1});
    EXPECT_EQ(series.leftOut, 1);
}

TEST_F(SessionTest, ExportsNeedAnInputFile) {
    session.ScanPaste(kA.mid(24).toStdString());  // the beacon as a pasted line
    EXPECT_EQ(session.Records().RecordCount, 1);
    EXPECT_FALSE(session.WriteCsv());
    EXPECT_EQ(std::get<NothingWritten>(session.WriteReport(1, {})), NothingWritten::NoInputFile);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SessionTest, CsvOfAllRecordsBesideTheCurrentFile) {
    session.Open({Log("pass.1.kss", KissFrames({TextTimestampFrame("2016-10-05 17:49:30"), kA, kB, kC}))});
    const std::optional<WriteResult> written = session.WriteCsv();
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->ok) << written->reason;
    EXPECT_EQ(QString::fromStdString(written->path), dir.filePath("pass.csv"));
    EXPECT_EQ(FileBytes(dir.filePath("pass.csv")).toStdString(),
              CsvBytes(session.Records(), FieldTableCaptions(), session.Forms()));
}

TEST_F(SessionTest, ReportOfARecordWithTheUsersEditedTexts) {
    session.Open({Log("pass.kss", KissFrames({TextTimestampFrame("2016-10-05 17:49:30"), kA, kB}))});
    EditedTexts edited;
    edited[4] = QStringLiteral("typed");
    const ExportOutcome outcome = session.WriteReport(2, edited);
    const auto* written = std::get_if<WriteResult>(&outcome);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written->ok) << written->reason;

    FieldRowTexts rows = ReportRowsOf(&session.Records().Record(2), FileRegionalSettings(session.Forms()));
    EXPECT_EQ(rows.names[0], "Message Number");
    EXPECT_FALSE(rows.values[0].isEmpty());
    rows.values[4] = QStringLiteral("typed");
    EXPECT_EQ(FileBytes(dir.filePath("pass.tlm")).toStdString(), TlmReportBytes(rows));
    EXPECT_NE(ReportRowsOf(&session.Records().Record(1), session.Forms()).values[0], rows.values[0]);

    // No record shown, or none by that number: nothing is written, and the
    // report written before stays.
    const QByteArray before = FileBytes(dir.filePath("pass.tlm"));
    for (int none : {0, 3, -1}) {
        const ExportOutcome refused = session.WriteReport(none, edited);
        ASSERT_TRUE(std::holds_alternative<NothingWritten>(refused)) << none;
        EXPECT_EQ(std::get<NothingWritten>(refused), NothingWritten::NoRecord);
    }
    EXPECT_EQ(FileBytes(dir.filePath("pass.tlm")), before);
}

// Beacons of the selected spacecraft in a log, however many.
long LogBeaconCount(const QString& path) {
    class Counter : public BeaconSink {
    public:
        std::optional<Error> TakeBeacon(const FrameState&, std::uint64_t) override {
            ++count;
            return std::nullopt;
        }
        bool WantsHex() const override { return false; }
        long count = 0;
    } counter;
    FrameState frame;
    NullReaderHost host;
    LoadKissFile(path.toStdString(), frame, host, counter);
    return counter.count;
}

// Distinct beacons: the seed gives each its own values.
std::vector<QByteArray> Beacons(int count) {
    std::vector<QByteArray> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) frames.push_back(BeaconFrameBytes(kSpacecraftJ, k));
    return frames;
}

TEST_F(SessionTest, LiveLinkKeepsTheNewest10000AndAsManyHexLines) {
    const int sent = kStoreCapacity + 50;
    const std::vector<QByteArray> frames = Beacons(sent);
    ScriptedKissServer server;
    ASSERT_TRUE(server.Listening());
    server.Add({{KissFrames(frames)}});
    LinkPlaces places;
    places.log = ReceptionLogPlace{QString(), dir.filePath("reception.kss")};
    places.timings.firstDelayMs = 60000;  // one connection is enough
    session.SetLinkPlaces(places);
    QSignalSpy left(&session, &Session::recordsLeft);
    QSignalSpy reset(&session, &Session::recordsReset);

    LinkSettings link;
    link.port = server.Port();
    session.Connect(link);
    EXPECT_EQ(reset.size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.LiveReceived() == sent; }, 60000)) << session.LiveReceived();

    const RecordStore& store = session.Records();
    EXPECT_EQ(store.RecordCount, kStoreCapacity);
    EXPECT_EQ(session.LiveLeft(), 50);
    int leftTotal = 0;
    for (const auto& args : left) leftTotal += args.at(0).toInt();
    EXPECT_EQ(leftTotal, 50);
    EXPECT_EQ(store.Record(1).HexDump, HexDumpOf(frames[50]));
    EXPECT_EQ(store.Record(kStoreCapacity).HexDump, HexDumpOf(frames.back()));
    EXPECT_EQ(session.Hex().Lines(), std::size_t(kStoreCapacity));
    EXPECT_EQ(session.CurrentFile(), dir.filePath("reception.kss"));

    session.Disconnect();
    // The reception log keeps every frame.
    EXPECT_EQ(RecordsOfLog(dir.filePath("reception.kss").toStdString()).size(), std::size_t(kStoreCapacity));
    EXPECT_EQ(LogBeaconCount(dir.filePath("reception.kss")), sent);
}

// conf.ini's settings come in once; the picture folder and the reception
// logs' folder follow them, and a link that was connected is offered again
// by the next session on the same file, as after a restart.
TEST_F(SessionTest, ConfigureTakesTheSettingsAndTheLastLinkOutlivesTheSession) {
    AppSettings settings;
    settings.logPath = "/srv/palux logs/";
    session.Configure(settings, dir.path());
    EXPECT_EQ(session.PictureFolder(), dir.path() + "/");  // no IMAGE_PATH: the writable program folder
    EXPECT_EQ(session.Places().confLogPath, settings.logPath);
    settings.imagePath = "/pictures/";
    session.Configure(settings, dir.path());
    EXPECT_EQ(session.PictureFolder(), QString("/pictures/"));

    EXPECT_EQ(session.LastLink().port, LinkSettings{}.port);  // nowhere to keep it: the defaults
    const QString ini = dir.filePath("link.ini");
    session.SetLastLinkFile(ini);
    EXPECT_EQ(session.LastLink().host, LinkSettings{}.host);  // no file yet
    ScriptedKissServer server;
    ASSERT_TRUE(server.Listening());
    LinkPlaces places;
    places.log = ReceptionLogPlace{QString(), dir.filePath("reception.kss")};
    session.SetLinkPlaces(places);
    LinkSettings link;
    link.port = server.Port();
    session.Connect(link);
    session.Disconnect();

    Session next;
    next.SetLastLinkFile(ini);
    EXPECT_EQ(next.LastLink().kind, LinkSettings::Kind::Tcp);
    EXPECT_EQ(next.LastLink().port, server.Port());
    // A serial link, and a file that holds values no link can use.
    LinkSettings serial;
    serial.kind = LinkSettings::Kind::Serial;
    serial.device = "/dev/ttyUSB0";
    serial.baud = 19200;
    SaveLastLink(ini, serial);
    EXPECT_EQ(next.LastLink().device, serial.device);
    EXPECT_EQ(next.LastLink().baud, 19200);
    ASSERT_TRUE(WriteFileBytes(ini, "[link]\nkind=serial\nport=0\nbaud=-5\n"));
    EXPECT_EQ(next.LastLink().port, LinkSettings{}.port);
    EXPECT_EQ(next.LastLink().baud, LinkSettings{}.baud);
}

}  // namespace
}  // namespace palux::test
