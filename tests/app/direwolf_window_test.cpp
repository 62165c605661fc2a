// The window receiving from a real software modem: beacons turned into AFSK
// audio by gen_packets and demodulated by Dire Wolf, which serves them as
// KISS over TCP and over its pseudo-terminal. The window's records, their
// times and its Write CSV File equal what palux-decode and File > Open give
// for the reception log afterwards, and the beacons equal those of the same
// frames read from a log file.
#include <memory>
#include <vector>

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include "configured_session.h"
#include "app/main_window.h"
#include "direwolf_modem.h"
#include "live_frames.h"
#include "window_controls.h"
#include "session/session.h"

using palux::test::Ui;

using namespace palux;
using namespace palux::test;

class DireWolfWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void kissOverTcp();
    void kissOverItsPseudoTerminal();

private:
    // Plays the audio into the connected window and checks what it shows
    // and writes against the reception log read afterwards.
    void ReceiveAndCompare();
    QString LogPath() const { return dir_->filePath(QStringLiteral("reception.kss")); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<DireWolfModem> modem_;
    std::unique_ptr<palux::Session> session_;
    LinkSettings link_;  // the Connect dialog's answer
    std::unique_ptr<MainWindow> window_;
    std::vector<QByteArray> frames_;
    QStringList messages_;
};

void DireWolfWindowTest::init() {
    const QString missing = DireWolfModem::MissingTool();
    if (!missing.isEmpty()) QSKIP(qPrintable(missing + " is not installed (scripts/setup.sh installs it)"));
    dir_ = std::make_unique<QTemporaryDir>();
    modem_ = std::make_unique<DireWolfModem>(dir_->path());
    frames_ = {BeaconFrameBytes(kSpacecraftJ, 21), BeaconFrameBytes(kSpacecraftJ, 22),
               BeaconFrameBytes(kSpacecraftK, 23), BeaconFrameBytes(kSpacecraftJ, 24)};
    const QString problem = modem_->MakeAudio(frames_);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The system's regional settings, as palux-decode has them.
    StartupOptions options;
    options.showCritical = [this](const QString& text) { messages_ << text; };
    options.linkChooser = [this](QWidget*, const LinkSettings&) { return std::optional<LinkSettings>(link_); };
    session_ = std::make_unique<palux::Session>();
    test::ConfigureIn(*session_, dir_->path());
    session_->SetLastLinkFile(dir_->filePath(QStringLiteral("link.ini")));
    LinkPlaces places;
    places.log = ReceptionLogPlace{QString(), LogPath()};
    session_->SetLinkPlaces(places);
    window_ = std::make_unique<MainWindow>(*session_, options);
    messages_.clear();
}

void DireWolfWindowTest::cleanup() {
    window_.reset();
    session_.reset();
    modem_.reset();
    dir_.reset();
}

void DireWolfWindowTest::kissOverTcp() {
    QVERIFY2(modem_->Start(false), modem_->Output().constData());
    LinkSettings link;
    link.port = modem_->KissPort();
    link_ = link;
    Ui(*window_).MenuConnect()->trigger();
    QVERIFY2(modem_->WaitForOutput("Attached to KISS TCP client"), modem_->Output().constData());
    ReceiveAndCompare();
}

void DireWolfWindowTest::kissOverItsPseudoTerminal() {
    QVERIFY2(modem_->Start(true), modem_->Output().constData());
    LinkSettings link;
    link.kind = LinkSettings::Kind::Serial;
    link.device = modem_->PseudoTerminal();
    QVERIFY2(!link.device.isEmpty(), modem_->Output().constData());
    link_ = link;
    Ui(*window_).MenuConnect()->trigger();
    QVERIFY2(QTest::qWaitFor([&] { return Ui(*window_).Text4()->text().startsWith("connected to"); }, 10000),
             qPrintable(Ui(*window_).Text4()->text()));
    ReceiveAndCompare();
}

void DireWolfWindowTest::ReceiveAndCompare() {
    modem_->Play();
    // Three beacons of PALUX-1; the one of PALUX-2 came before the last.
    const RecordStore& store = session_->Records();
    QVERIFY2(QTest::qWaitFor([&] { return store.RecordCount >= 3; }, 30000), modem_->Output().constData());
    QVERIFY(modem_->WaitForEnd());
    Ui(*window_).MenuDisconnect()->trigger();
    QCOMPARE(session_->CurrentFile(), LogPath());
    QCOMPARE(store.RecordCount, 3);

    // The records and their times, as File > Open gives them for the log.
    const std::vector<TelemetryRecord> fromLog = RecordsOfLog(LogPath().toStdString());
    QCOMPARE(fromLog.size(), std::size_t{3});
    for (int n = 1; n <= 3; ++n) {
        QVERIFY2(SameRecord(store.Record(n), fromLog[std::size_t(n - 1)]), qPrintable(QString::number(n)));
        QCOMPARE(store.Record(n).Time.size(), std::size_t{23});  // "yyyy-MM-dd HH:mm:ss.zzz", the local clock
    }

    // The beacons of the same frames read from a log file. Their headers
    // differ: gen_packets writes the addresses in its own form.
    const QString same = dir_->filePath(QStringLiteral("same.kss"));
    QVERIFY(WriteFileBytes(same, KissFrames(frames_)));
    const std::vector<TelemetryRecord> fromFrames = RecordsOfLog(same.toStdString());
    QCOMPARE(fromFrames.size(), std::size_t{3});
    for (int n = 1; n <= 3; ++n) QVERIFY(store.Record(n).Value == fromFrames[std::size_t(n - 1)].Value);

    // Write CSV File beside the reception log, byte for byte palux-decode's.
    Ui(*window_).WriteCSVFile()->trigger();
    const QByteArray windowCsv = FileBytes(dir_->filePath(QStringLiteral("reception.csv")));
    QCOMPARE(windowCsv.count('\n'), 4);
    QCOMPARE(windowCsv,
             DecodedCsv(QStringLiteral(PALUX_DECODE_EXE), LogPath(), dir_->filePath(QStringLiteral("decoded.csv"))));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
}

QTEST_MAIN(DireWolfWindowTest)
#include "direwolf_window_test.moc"
