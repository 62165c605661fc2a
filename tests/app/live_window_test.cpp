// The window connected to a KISS TNC: a real TCP server in the test sends
// beacons (some with gr-satellites' binary timestamps); the window's records
// and its Write CSV File equal what palux-decode gives for the reception log
// afterwards. The display follows the newest record only while the scroll
// bar stands at the last one; a full store stops adding but not logging;
// Disconnect and closing the window leave the log complete.
#include <memory>
#include <optional>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "configured_session.h"
#include "tcp_peer.h"
#include "db_stand_in.h"
#include "app/connect_dialog.h"
#include "live/last_link.h"
#include "app/main_window.h"
#include "chart/series_chart.h"
#include "kiss_bytes.h"
#include "live/live_receiver.h"
#include "live_frames.h"
#include "presentation/record_display.h"
#include "window_controls.h"
#include "session/session.h"

using palux::test::Ui;

using namespace palux;
using namespace palux::test;

namespace {

using Peer = palux::test::TcpPeer;

std::vector<QByteArray> Beacons(std::uint8_t spacecraft, int firstSeed, int count) {
    std::vector<QByteArray> frames;
    for (int k = 0; k < count; ++k) frames.push_back(BeaconFrameBytes(spacecraft, firstSeed + k));
    return frames;
}

// Beacons of PALUX-1, each after gr-satellites' timestamp frame of its own
// second, so that every record shows another time.
QByteArray TimedBeacons(int firstSeed, int count) {
    std::vector<QByteArray> frames;
    for (int k = firstSeed; k < firstSeed + count; ++k) {
        frames.push_back(BinaryTimestampFrame(1781352000000 + 1000LL * k));
        frames.push_back(BeaconFrameBytes(kSpacecraftJ, k));
    }
    return KissFrames(frames);
}

}  // namespace

class LiveWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordsAndCsvEqualThoseOfTheLog();
    void followsNewestOnlyAtTheLastRecord();
    void fullStoreKeepsTheNewestAndLogsAll();
    void disconnectAndCloseLeaveTheLogComplete();
    void spacecraftSwitchReadsTheLogAgain();
    void dialogRemembersTheLastLink();
    void sharesFramesWithSatnogsWhileConnected();
    void pasteWhileConnectedReplacesAndKeepsTheView();

private:
    // Connects the window to the peer and waits for the connection.
    void Connect();
    bool WaitForBeacons(qint64 n) {
        return QTest::qWaitFor([&] { return session_->Live() && session_->Live()->Counts().beacons >= n; }, 30000);
    }
    bool WaitForShown(int count) {
        return QTest::qWaitFor([&] { return Ui(*window_).HScroll1()->maximum() == count; }, 10000);
    }
    QString LogPath() const { return dir_->filePath(QStringLiteral("reception.kss")); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<palux::Session> session_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<Peer> peer_;
    QStringList messages_;
    // Answers File > Connect to TNC...
    std::function<std::optional<LinkSettings>(QWidget*, const LinkSettings&)> chooseLink_;
    // Connects to `link` as the user does, through the menu and the dialog.
    void ConnectTo(const LinkSettings& link) {
        chooseLink_ = [link](QWidget*, const LinkSettings&) { return std::optional<LinkSettings>(link); };
        Ui(*window_).MenuConnect()->trigger();
    }
};

void LiveWindowTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    StartupOptions options;
    options.showCritical = [this](const QString& text) { messages_ << text; };
    options.linkChooser = [this](QWidget* parent, const LinkSettings& last) { return chooseLink_(parent, last); };
    session_ = std::make_unique<palux::Session>();
    test::ConfigureIn(*session_, dir_->path());
    session_->SetLastLinkFile(dir_->filePath(QStringLiteral("link.ini")));
    LinkPlaces places;
    places.log = ReceptionLogPlace{QString(), LogPath()};
    session_->SetLinkPlaces(places);
    window_ = std::make_unique<MainWindow>(*session_, options);
    messages_.clear();
    peer_ = std::make_unique<Peer>();
}

void LiveWindowTest::cleanup() {
    window_.reset();
    session_.reset();
    peer_.reset();
    dir_.reset();
}

void LiveWindowTest::Connect() {
    LinkSettings link;
    link.port = peer_->Port();
    ConnectTo(link);
    QVERIFY(peer_->WaitForClient());
    QVERIFY(Ui(*window_).MenuDisconnect()->isEnabled());
}

void LiveWindowTest::recordsAndCsvEqualThoseOfTheLog() {
    Connect();
    // Beacons with the peer's binary time, one without (the local clock),
    // and one of the other spacecraft, in awkward pieces.
    const std::vector<QByteArray> j = Beacons(kSpacecraftJ, 1, 4);
    const QByteArray stream = KissFrames({BinaryTimestampFrame(1781352000123), j[0], BinaryTimestampFrame(1781352001456),
                                          j[1], BeaconFrameBytes(kSpacecraftK, 9), j[2],
                                          BinaryTimestampFrame(1781352002789), j[3]});
    for (const QByteArray& piece : AwkwardPieces(stream, 3)) peer_->Write(piece);
    QVERIFY(WaitForBeacons(4));
    QVERIFY(WaitForShown(4));
    Ui(*window_).MenuDisconnect()->trigger();

    QCOMPARE(session_->CurrentFile(), LogPath());
    const RecordStore& store = session_->Decoder().Store;
    const std::vector<TelemetryRecord> fromLog = RecordsOfLog(LogPath().toStdString());
    QCOMPARE(store.RecordCount, 4);
    QCOMPARE(fromLog.size(), std::size_t{4});
    for (int n = 1; n <= 4; ++n) QVERIFY2(SameRecord(store.Record(n), fromLog[std::size_t(n - 1)]), qPrintable(QString::number(n)));
    QCOMPARE(QByteArray::fromStdString(store.Record(1).Time), QByteArray("2026-06-13 12:00:00.123"));
    QCOMPARE(QByteArray::fromStdString(store.Record(2).Time), QByteArray("2026-06-13 12:00:01.456"));
    QCOMPARE(QByteArray::fromStdString(store.Record(4).Time), QByteArray("2026-06-13 12:00:02.789"));

    // Write CSV File beside the reception log, as for a file.
    Ui(*window_).WriteCSVFile()->trigger();
    const QByteArray windowCsv = FileBytes(dir_->filePath(QStringLiteral("reception.csv")));
    QVERIFY(!windowCsv.isEmpty());
    QCOMPARE(windowCsv,
             DecodedCsv(QStringLiteral(PALUX_DECODE_EXE), LogPath(), dir_->filePath(QStringLiteral("decoded.csv"))));
    QVERIFY(messages_.isEmpty());
}

void LiveWindowTest::followsNewestOnlyAtTheLastRecord() {
    Connect();
    QScrollBar* bar = Ui(*window_).HScroll1();
    peer_->Write(TimedBeacons(1, 3));
    QVERIFY(WaitForShown(3));
    QCOMPARE(bar->value(), 3);  // the scroll bar stood at the last record
    QCOMPARE(Ui(*window_).Text2()->text(), QString("#3 / 3"));
    QVERIFY(Ui(*window_).Label4()->text().contains("12:00:03"));
    const QString third = Ui(*window_).Label4()->text();

    peer_->Write(TimedBeacons(4, 2));
    QVERIFY(WaitForShown(5));
    QCOMPARE(bar->value(), 5);
    QCOMPARE(Ui(*window_).Text2()->text(), QString("#5 / 5"));
    QVERIFY(Ui(*window_).Label4()->text() != third);

    // The user goes back to record 3: new beacons leave it shown.
    bar->setValue(3);
    const QString battery = Ui(*window_).Text1()[93]->text();  // Battery Volt
    peer_->Write(TimedBeacons(6, 2));
    QVERIFY(WaitForShown(7));
    QCOMPARE(bar->value(), 3);
    QCOMPARE(Ui(*window_).Text2()->text(), QString("#3 / 7"));
    QCOMPARE(Ui(*window_).Label4()->text(), third);
    QCOMPARE(Ui(*window_).Text1()[93]->text(), battery);

    // Back at the last record, it follows again.
    bar->setValue(7);
    peer_->Write(TimedBeacons(8, 1));
    QVERIFY(WaitForShown(8));
    QCOMPARE(bar->value(), 8);
    QVERIFY(Ui(*window_).Text4()->text().contains("connected to 127.0.0.1:"));
    QVERIFY(Ui(*window_).Text4()->text().contains("8 beacons"));
    // One hex line per data frame.
    QCOMPARE(session_->HexLogText().count('\n'), 8);
}

// Pasting while connected replaces what was pasted before (the link's
// beacons between stay), keeps the chosen field and the chart's fields,
// follows the newest record as the view did, and says how many were pasted.
void LiveWindowTest::pasteWhileConnectedReplacesAndKeepsTheView() {
    constexpr int kVolt = 93, kMyVolt = 20;
    Connect();
    QScrollBar* bar = Ui(*window_).HScroll1();
    peer_->Write(TimedBeacons(1, 3));
    QVERIFY(WaitForShown(3));
    QTest::mouseClick(Ui(*window_).Option1()[kVolt], Qt::LeftButton);
    QTest::mouseClick(Ui(*window_).Option1()[kMyVolt], Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(Ui(*window_).ChartView()->Series().fields, (std::vector<int>{kVolt, kMyVolt}));
    const QString title = Ui(*window_).Frame1()->title();

    // The paste box's line of a beacon: from its tag on.
    const auto line = [](int seed) { return Cp1252Text(BeaconFrameBytes(kSpacecraftJ, seed).mid(24).toStdString()); };
    Ui(*window_).Text5()->setPlainText(line(100));
    const RecordStore& store = session_->Decoder().Store;
    QCOMPARE(store.RecordCount, 4);
    QCOMPARE(bar->value(), 4);  // it followed the newest
    QCOMPARE(Ui(*window_).SelectedField(), kVolt);
    QVERIFY(Ui(*window_).Option1()[kVolt]->isChecked());
    QCOMPARE(Ui(*window_).ChartView()->Series().fields, (std::vector<int>{kVolt, kMyVolt}));
    QCOMPARE(Ui(*window_).Frame1()->title(), title);

    peer_->Write(TimedBeacons(4, 2));
    QVERIFY(WaitForShown(6));
    bar->setValue(2);  // the user looks at an older record
    Ui(*window_).Text5()->setPlainText(line(100) + "\r\n" + line(101));
    QCOMPARE(store.RecordCount, 7);  // 5 received, 2 pasted: the first paste gave way
    QCOMPARE(session_->PastedCount(), 2);
    for (int n = 1; n <= 5; ++n) QVERIFY2(!store.Record(n).Pasted, qPrintable(QString::number(n)));
    QVERIFY(QByteArray::fromStdString(store.Record(4).Time).contains("12:00:04"));  // received after the first paste
    QCOMPARE(bar->value(), 2);  // not following: the record stays
    QCOMPARE(Ui(*window_).ChartView()->Series().fields, (std::vector<int>{kVolt, kMyVolt}));
    QVERIFY2(Ui(*window_).Text4()->text().contains("2 beacons pasted"), qPrintable(Ui(*window_).Text4()->text()));
    // The link's next refresh keeps saying so.
    peer_->Write(TimedBeacons(6, 1));
    QVERIFY(WaitForShown(8));
    QVERIFY2(Ui(*window_).Text4()->text().contains("2 beacons pasted"), qPrintable(Ui(*window_).Text4()->text()));
    QVERIFY(messages_.isEmpty());
}

void LiveWindowTest::fullStoreKeepsTheNewestAndLogsAll() {
    Connect();
    const int total = kStoreCapacity + 50;
    peer_->Write(KissFrames(Beacons(kSpacecraftJ, 1, total)));
    QVERIFY(WaitForBeacons(total));
    QVERIFY(QTest::qWaitFor(
        [&] { return Ui(*window_).Text4()->text().startsWith("Showing the newest 10,000 of 10,050 beacons received; "); },
        5000));
    QVERIFY(Ui(*window_).Text4()->text().contains("connected to 127.0.0.1:"));
    QCOMPARE(session_->Decoder().Store.RecordCount, kStoreCapacity);
    QCOMPARE(Ui(*window_).HScroll1()->maximum(), kStoreCapacity);
    QVERIFY2(Ui(*window_).Text2()->text().endsWith(" / 10000"), qPrintable(Ui(*window_).Text2()->text()));
    // The hex log holds as many lines as the store records.
    QCOMPARE(session_->HexLogText().count('\n'), kStoreCapacity);

    // Record 1 is the 51st beacon: the log read as File > Open reads it
    // holds the first 10,000.
    const std::vector<TelemetryRecord> fromLog = RecordsOfLog(LogPath().toStdString());
    QCOMPARE(fromLog.size(), std::size_t(kStoreCapacity));
    QVERIFY(SameRecord(session_->Decoder().Store.Record(1), fromLog[50]));
    QScrollBar* bar = Ui(*window_).HScroll1();
    bar->setValue(100);  // the 150th beacon
    QCOMPARE(Ui(*window_).Text2()->text(), QString("#100 / 10000"));
    const QString number = Ui(*window_).Text1()[0]->text();
    QCOMPARE(number, *FieldDisplayText(0, fromLog[149].Value[0], session_->Forms()));

    // Five more: the shown record stays shown, five places further down.
    peer_->Write(KissFrames(Beacons(kSpacecraftJ, total + 1, 5)));
    QVERIFY(QTest::qWaitFor([&] { return Ui(*window_).Text4()->text().contains("of 10,055 beacons received"); }, 10000));
    QCOMPARE(bar->value(), 95);
    QCOMPARE(Ui(*window_).Text2()->text(), QString("#95 / 10000"));
    QCOMPARE(Ui(*window_).Text1()[0]->text(), number);
    QVERIFY(SameRecord(session_->Decoder().Store.Record(95), fromLog[149]));

    Ui(*window_).MenuDisconnect()->trigger();
    // Every beacon is in the log: palux-decode streams without a store.
    const QByteArray csv =
        DecodedCsv(QStringLiteral(PALUX_DECODE_EXE), LogPath(), dir_->filePath(QStringLiteral("all.csv")));
    QCOMPARE(csv.count('\n'), total + 5 + 1);
    QVERIFY(messages_.isEmpty());
}

void LiveWindowTest::disconnectAndCloseLeaveTheLogComplete() {
    for (const bool close : {false, true}) {
        if (close) init();
        Connect();
        const QByteArray stream = KissFrames(Beacons(kSpacecraftJ, 1, 50));
        peer_->Write(stream);
        // Disconnect as soon as the bytes are there, before the display caught up.
        QVERIFY(QTest::qWaitFor([&] { return session_->Live()->Counts().bytes == stream.size(); }, 10000));
        if (close) {
            window_->close();
        } else {
            Ui(*window_).MenuDisconnect()->trigger();
        }
        QVERIFY(session_->Live() == nullptr);
        QVERIFY(!Ui(*window_).MenuDisconnect()->isEnabled());
        QVERIFY2(Ui(*window_).Text4()->text().startsWith("disconnected"), qPrintable(Ui(*window_).Text4()->text()));
        QCOMPARE(RecordsOfLog(LogPath().toStdString()).size(), std::size_t{50});
        QCOMPARE(session_->Decoder().Store.RecordCount, 50);
        if (!close) cleanup();
    }
}

void LiveWindowTest::spacecraftSwitchReadsTheLogAgain() {
    Connect();
    std::vector<QByteArray> mixed;
    for (int k = 0; k < 6; ++k) mixed.push_back(BeaconFrameBytes(k % 2 == 0 ? kSpacecraftJ : kSpacecraftK, k + 1));
    peer_->Write(KissFrames(mixed));
    QVERIFY(WaitForShown(3));
    Ui(*window_).Check2()->click();  // PALUX-2 from now on
    QCOMPARE(session_->Decoder().Store.RecordCount, 3);
    // New beacons of PALUX-2 join those read from the log.
    peer_->Write(KissFrames({BeaconFrameBytes(kSpacecraftK, 20), BeaconFrameBytes(kSpacecraftJ, 21)}));
    QVERIFY(QTest::qWaitFor([&] { return session_->Decoder().Store.RecordCount == 4; }, 10000));
    Ui(*window_).MenuDisconnect()->trigger();
    const std::vector<TelemetryRecord> fromLog = RecordsOfLog(LogPath().toStdString(), kSpacecraftK);
    QCOMPARE(fromLog.size(), std::size_t{4});
    for (int n = 1; n <= 4; ++n) QVERIFY(SameRecord(session_->Decoder().Store.Record(n), fromLog[std::size_t(n - 1)]));
    QVERIFY(messages_.isEmpty());
}

// "Share frames with SatNOGS": every beacon of either spacecraft goes to our
// own stand-in for the SatNOGS database (which cannot run here) while
// connected, and the status line counts them.
void LiveWindowTest::sharesFramesWithSatnogsWhileConnected() {
    DbStandIn db;
    AppSettings conf;
    conf.callsign = "DL0ABC";
    conf.stationLatDeg = -33.45;
    conf.stationLonDeg = 151.2;
    conf.spacecraft[0].noradId = 99991;
    conf.spacecraft[1].noradId = 99992;
    session_->Configure(conf, dir_->path());
    LinkPlaces places = session_->Places();
    places.sidsUrl = db.Url() + QStringLiteral("/api/telemetry/");
    session_->SetLinkPlaces(places);

    LinkSettings link;
    link.port = peer_->Port();
    link.shareWithSatnogs = true;
    ConnectTo(link);
    QVERIFY(peer_->WaitForClient());
    peer_->Write(TimedBeacons(1, 3) + KissFrames({BinaryTimestampFrame(1781352009000), BeaconFrameBytes(kSpacecraftK, 9)}));
    QVERIFY(WaitForShown(3));
    QTRY_COMPARE(session_->Sids()->Counts().submitted, 4L);
    QTRY_VERIFY2(Ui(*window_).Text4()->text().endsWith("; shared with SatNOGS: 4 submitted, 0 unsent"),
                 qPrintable(Ui(*window_).Text4()->text()));
    const auto posts = db.Posts();
    QCOMPARE(posts.size(), std::size_t{4});
    const auto last = FormFields(posts[3].body);
    QCOMPARE(last[0].second, QString("99992"));
    QCOMPARE(last[2].second, QString("2026-06-13T12:00:09.000Z"));
    QCOMPARE(last[3].second, QString::fromLatin1(BeaconFrameBytes(kSpacecraftK, 9).mid(1).toHex().toUpper()));
    QCOMPARE(last[5].second, QString("151.2000E"));
    QCOMPARE(last[6].second, QString("33.4500S"));
    Ui(*window_).MenuDisconnect()->trigger();

    // Without a callsign in conf.ini the link connects but does not share, and says why.
    conf.callsign.reset();
    session_->Configure(conf, dir_->path());
    ConnectTo(link);
    QTRY_VERIFY2(Ui(*window_).Text4()->text().endsWith("; not shared with SatNOGS: conf.ini has no CALLSIGN="),
                 qPrintable(Ui(*window_).Text4()->text()));
    Ui(*window_).MenuDisconnect()->trigger();

    // The dialog's check box, remembered with the last link.
    ConnectDialog dialog(link);
    QCheckBox* share = dialog.findChild<QCheckBox*>(QStringLiteral("shareWithSatnogs"));
    QVERIFY(share != nullptr);
    QCOMPARE(share->text(), QString("Share frames with SatNOGS"));
    QVERIFY(share->isChecked());
    QVERIFY(dialog.Link().shareWithSatnogs);
    share->setChecked(false);
    QVERIFY(!dialog.Link().shareWithSatnogs);
    const QString ini = dir_->filePath(QStringLiteral("share.ini"));
    SaveLastLink(ini, link);
    QVERIFY(LoadLastLink(ini).shareWithSatnogs);
    SaveLastLink(ini, LinkSettings{});
    QVERIFY(!LoadLastLink(ini).shareWithSatnogs);
}

void LiveWindowTest::dialogRemembersTheLastLink() {
    // First time: Dire Wolf's default.
    std::vector<LinkSettings> offered;
    std::optional<LinkSettings> answer;
    chooseLink_ = ([&](QWidget*, const LinkSettings& last) {
        offered.push_back(last);
        return answer;
    });
    Ui(*window_).MenuConnect()->trigger();  // cancelled
    QCOMPARE(offered.back().kind, LinkSettings::Kind::Tcp);
    QCOMPARE(offered.back().host, QString("127.0.0.1"));
    QCOMPARE(offered.back().port, quint16(8001));
    QVERIFY(session_->Live() == nullptr);

    answer = LinkSettings{};
    answer->port = peer_->Port();
    Ui(*window_).MenuConnect()->trigger();
    QVERIFY(session_->Live() != nullptr);
    QVERIFY(peer_->WaitForClient());
    Ui(*window_).MenuDisconnect()->trigger();
    answer.reset();
    Ui(*window_).MenuConnect()->trigger();
    QCOMPARE(offered.back().port, peer_->Port());

    // The dialog's fields, and a serial choice kept across runs.
    LinkSettings serial;
    serial.kind = LinkSettings::Kind::Serial;
    serial.device = QStringLiteral("/dev/ttyUSB0");
    serial.baud = 19200;
    ConnectDialog dialog(serial);
    QVERIFY(dialog.SerialChoice()->isChecked());
    QVERIFY(!dialog.Host()->isEnabled());
    QCOMPARE(dialog.Link().device, serial.device);
    QCOMPARE(dialog.Link().baud, 19200);
    dialog.TcpChoice()->setChecked(true);
    QVERIFY(dialog.Port()->isEnabled());
    QCOMPARE(dialog.Link().kind, LinkSettings::Kind::Tcp);
    const QString ini = dir_->filePath(QStringLiteral("other.ini"));
    SaveLastLink(ini, serial);
    const LinkSettings back = LoadLastLink(ini);
    QCOMPARE(back.kind, LinkSettings::Kind::Serial);
    QCOMPARE(back.device, serial.device);
    QCOMPARE(back.baud, 19200);
}

QTEST_MAIN(LiveWindowTest)
#include "live_window_test.moc"
