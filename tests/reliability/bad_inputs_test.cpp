// Damaged, odd and hostile inputs given to the real window: log files,
// lines pasted into the paste box, conf.ini, and output files that cannot be
// written. Every case checks that the user is told what went wrong and
// where, that the window goes on working afterwards, and that nothing the
// user already had is lost: records read before stay, an existing output
// file keeps its bytes, and the store never holds more than 10,000 records.
#include <functional>
#include <memory>
#include <vector>

#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "configured_session.h"
#include "app/main_window.h"
#include "bad_input_files.h"
#include "live_frames.h"
#include "decoding/decoder_state.h"
#include "mklog/log_generator.h"
#include "privileges.h"
#include "window_controls.h"
#include "session/session.h"

using palux::test::Ui;

using palux::MainWindow;
using namespace palux::reliability;
using palux::test::FileBytes;
using palux::test::WriteFileBytes;

namespace {

constexpr int kStoreCapacity = palux::kStoreCapacity;
constexpr qsizetype kFiftyMegabytes = 50 * 1024 * 1024;

// The good log read before each bad input: one timestamp, three beacons.
const QByteArray kGoodTime = "23.05.2016 10:40:01";
const QList<int> kGoodNumbers{101, 202, 303};

QByteArray GoodLog(const QList<int>& numbers = kGoodNumbers) {
    QByteArray log = Kiss(StampFrame(kGoodTime));
    for (int n : numbers) log += Kiss(BeaconFrame(n));
    return log;
}

QByteArray Repeated(char byte, int count) { return QByteArray(count, byte); }

// A frame of `length` bytes whose bytes past the beacon are all FEND and
// FESC, so that its escaped form is far longer than the frame.
QByteArray BeaconFullOfEscapes(int messageNumber, int length) {
    QByteArray frame = BeaconFrame(messageNumber, length);
    for (int i = 218; i < length; ++i) frame[i] = char(i % 2 == 0 ? 0xC0 : 0xDB);
    return frame;
}

// A paste box line: "PALUXR", the payload of a beacon whose Message Number
// is `messageNumber`, and 24 characters past its last field.
// Padded with "Z" to `length` characters when that is longer.
QString PayloadLine(int messageNumber, int length = 0) {
    return palux::test::Cp1252Text(
        palux::test::PastedLine(palux::test::PayloadOf(palux::test::ToBytes(BeaconFrame(messageNumber))), length));
}

QStringList ListItems(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

// The message numbers (field 0) of records 1..RecordCount.
QList<int> StoredNumbers(const palux::RecordStore& store) {
    QList<int> numbers;
    for (int r = 1; r <= store.RecordCount; ++r) numbers << static_cast<int>(store.Record(r).Value[0]);
    return numbers;
}

// What of the decoder's state lies beside the frame buffer; a write past
// the buffer would change it.
struct StateBesideBuffer {
    std::size_t slotCount;
    int recordCount;
    std::string frameTime, frameHex;
    int frameLength;
    int spacecraftId;
    bool operator==(const StateBesideBuffer&) const = default;
};

StateBesideBuffer BesideBuffer(const palux::DecoderState& s) {
    return {s.Store.Records.size(), s.Store.RecordCount, s.FrameTime, s.FrameHex, s.FrameLength, s.SpacecraftId};
}

bool StartsWithErrorHeading(const QString& message) {
    return message.startsWith(QStringLiteral("The following error occured: \r\nError # "));
}

// ---------------------------------------------------------------------------
// Log cases

enum class LogSetup {
    Bytes,       // the bad file holds `bytes`
    Missing,     // no file of that name
    Folder,      // a folder of that name
    Unreadable,  // holds `bytes`, but may not be read
};

struct LogCase {
    const char* name;
    LogSetup setup;
    QByteArray bytes;
    const char* reason;  // part of the error message; nullptr: read without error
    QList<int> added;    // message numbers of the records the bad file adds
    std::function<void(MainWindow&, palux::Session&)> extraCheck = {};
};

const QByteArray kHighTime = "\xC9t\xE9 23.05.2016 \x80\xFF";  // "Été 23.05.2016 €ÿ" in Windows-1252

std::vector<LogCase> LogCases() {
    const QByteArray twoBeacons = Kiss(BeaconFrame(401)) + Kiss(BeaconFrame(402));
    const QByteArray noise = "no frame here\r\n" + Repeated(0x55, 300) + Repeated(char(0xDB), 3) + Repeated(0x00, 10);
    return {
        {"missing file", LogSetup::Missing, {}, "No such file or directory", {}},
        {"file without read permission", LogSetup::Unreadable, GoodLog({401}), "Permission denied", {}},
        {"folder given as a log", LogSetup::Folder, {}, "it is a folder", {}},
        {"empty file", LogSetup::Bytes, {}, nullptr, {}},
        {"file without FEND", LogSetup::Bytes, noise + BeaconFrame(401) + noise, nullptr, {}},
        {"only FENDs", LogSetup::Bytes, Repeated(char(0xC0), 5000), nullptr, {}},
        {"noise before the first FEND", LogSetup::Bytes, noise + twoBeacons, nullptr, {401, 402}},
        {"2047 bytes 0x55 in one frame", LogSetup::Bytes,
         twoBeacons + char(0xC0) + Repeated(0x55, 2047) + char(0xC0) + Kiss(BeaconFrame(403)),
         "Frame longer than 512 bytes", {401, 402}},
        {"frame of exactly 512 bytes", LogSetup::Bytes, Kiss(BeaconFrame(401, 512)) + Kiss(BeaconFrame(402)), nullptr,
         {401, 402}},
        {"frame of 512 bytes, 806 escaped", LogSetup::Bytes,
         Kiss(BeaconFullOfEscapes(401, 512)) + Kiss(BeaconFrame(402)), nullptr, {401, 402}},
        {"frame of 513 bytes", LogSetup::Bytes,
         Kiss(BeaconFrame(401)) + Kiss(BeaconFrame(402, 513)) + Kiss(BeaconFrame(403)),
         "Frame longer than 512 bytes", {401}},
        {"frame of 513 bytes from escapes", LogSetup::Bytes,
         Kiss(BeaconFrame(401)) + Kiss(BeaconFullOfEscapes(402, 513)) + Kiss(BeaconFrame(403)),
         "Frame longer than 512 bytes", {401}},
        {"frame cut off at the end", LogSetup::Bytes,
         Kiss(BeaconFrame(401)) + char(0xC0) + Escaped(BeaconFrame(402)), nullptr, {401},
         [](MainWindow&, palux::Session& session) {
             // Logged, though not decoded.
             const QStringList lines = session.HexLogText().split('\n', Qt::SkipEmptyParts);
             QVERIFY(!lines.isEmpty());
             QVERIFY(lines.last().startsWith(QStringLiteral("00 41 41 ")));
             QCOMPARE(lines.last().size(), 218 * 3);
         }},
        {"FESC as the last byte", LogSetup::Bytes,
         Kiss(BeaconFrame(401)) + char(0xC0) + Escaped(BeaconFrame(402)) + char(0xDB), nullptr, {401}},
        {"FESC before the closing FEND", LogSetup::Bytes,
         Kiss(BeaconFrame(401)) + char(0xC0) + Escaped(BeaconFrame(402)) + char(0xDB) + char(0xC0), nullptr,
         {401, 402}},
        {"timestamp with bytes above 127", LogSetup::Bytes, Kiss(StampFrame(kHighTime)) + Kiss(BeaconFrame(401)),
         nullptr, {401},
         [](MainWindow& w, palux::Session&) {
             Ui(w).HScroll1()->setValue(4);
             QCOMPARE(Ui(w).Label4()->text(), QString::fromUtf8("Été 23.05.2016 €ÿ UTC"));
             QCOMPARE(Ui(w).Text1()[0]->text(), QStringLiteral("401"));
         }},
    };
}

// ---------------------------------------------------------------------------
// Output cases

enum class OutputPlace {
    ReadOnlyFolder,  // the folder beside the log may not be written
    ReadOnlyFile,    // a read-only file of the output's name is there
    FolderInTheWay,  // a folder of the output's name is there
    FullDisk,        // the file system of the folder is full
};

const QByteArray kOldOutput = "the output written before\r\n";

}  // namespace

class BadInputsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void logs_data();
    void logs();
    void fullStore();
    void randomLogs_data();
    void randomLogs();
    void pastedLines_data();
    void pastedLines();
    void confIni_data();
    void confIni();
    void outputFiles_data();
    void outputFiles();

private:
    void MakeWindow(const QString& programFolder);
    MainWindow& Window() { return *window_; }
    palux::Session& Sess() { return *session_; }
    // Writes the good log as `name` in the test folder and returns its path.
    QString WriteGoodLog(const QString& name);
    // Checks that records 1..3 are the good log's.
    void CheckGoodRecordsKept();
    // Goes on using the window: opens a good log in a folder of its own,
    // sees its records, writes a CSV file beside it. No message may come.
    void CheckStillUsable();
    bool root_ = false;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<palux::Session> session_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<ScratchFileSystem> scratch_;
    QStringList messages_;
    QStringList modeChanged_;  // paths whose mode a case took away
};

void BadInputsTest::initTestCase() {
    root_ = ::geteuid() == 0;
    if (root_) {
        // Whatever this test mounts stays with it, even if it dies.
        const QString problem = UsePrivateMounts();
        if (!problem.isEmpty()) qWarning("mounts will be made in the shared namespace: %s", qPrintable(problem));
    }
}

void BadInputsTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    messages_.clear();
    modeChanged_.clear();
}

void BadInputsTest::cleanup() {
    window_.reset();
    session_.reset();
    scratch_.reset();
    for (const QString& path : std::as_const(modeChanged_)) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    dir_.reset();
}

void BadInputsTest::MakeWindow(const QString& programFolder) {
    window_.reset();
    session_ = std::make_unique<palux::Session>();
    session_->SetForms(QLocale::c());
    palux::test::ConfigureIn(*session_, programFolder);
    palux::StartupOptions withMessages;
    withMessages.showCritical = [this](const QString& text) { messages_ << text; };
    window_ = std::make_unique<MainWindow>(*session_, withMessages);
}

QString BadInputsTest::WriteGoodLog(const QString& name) {
    const QString path = dir_->filePath(name);
    if (!WriteFileBytes(path, GoodLog())) qFatal("cannot write %s", qPrintable(path));
    return path;
}

void BadInputsTest::CheckGoodRecordsKept() {
    const palux::RecordStore& store = Sess().Decoder().Store;
    QVERIFY(store.RecordCount >= 3);
    QVERIFY(store.RecordCount <= kStoreCapacity);
    QCOMPARE(StoredNumbers(store).mid(0, 3), kGoodNumbers);
    for (int r = 1; r <= 3; ++r) QCOMPARE(QByteArray::fromStdString(store.Record(r).Time), kGoodTime);
}

void BadInputsTest::CheckStillUsable() {
    const int messagesBefore = static_cast<int>(messages_.size());
    const QString folder = dir_->filePath("still-usable");
    QVERIFY(QDir().mkpath(folder));
    const QString log = folder + "/after.kss";
    QVERIFY(WriteFileBytes(log, GoodLog({601, 602})));

    Sess().Open({log});
    QCOMPARE(messages_.size(), messagesBefore);
    QCOMPARE(StoredNumbers(Sess().Decoder().Store), (QList<int>{601, 602}));
    QCOMPARE(Ui(Window()).HScroll1()->maximum(), 2);
    QCOMPARE(Ui(Window()).Text2()->text(), QStringLiteral("#1 / 2"));
    QCOMPARE(Ui(Window()).Text1()[0]->text(), QStringLiteral("601"));
    Ui(Window()).HScroll1()->setValue(2);
    QCOMPARE(Ui(Window()).Text1()[0]->text(), QStringLiteral("602"));
    // The spacecraft switch reads the file again: none of its beacons are
    // PALUX-2's, and switching back brings them back.
    Ui(Window()).Check2()->click();
    QCOMPARE(Sess().Decoder().Store.RecordCount, 0);
    QCOMPARE(Ui(Window()).Text2()->text(), QStringLiteral("#0 / 0"));
    Ui(Window()).Check2()->click();
    QCOMPARE(StoredNumbers(Sess().Decoder().Store), (QList<int>{601, 602}));
    QCOMPARE(messages_.size(), messagesBefore);

    Ui(Window()).WriteCSVFile()->trigger();
    QCOMPARE(Ui(Window()).Text4()->text(), folder + "/after.csv has been written");
    QCOMPARE(FileBytes(folder + "/after.csv").count('\n'), 3);
}

// ---------------------------------------------------------------------------
// Logs: a good log and then the bad one, in one selection.

void BadInputsTest::logs_data() {
    QTest::addColumn<int>("index");
    const std::vector<LogCase> cases = LogCases();
    for (std::size_t i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].name) << static_cast<int>(i);
}

void BadInputsTest::logs() {
    QFETCH(int, index);
    const LogCase c = LogCases()[static_cast<std::size_t>(index)];
    MakeWindow(dir_->path());
    const QString good = WriteGoodLog("a-good.kss");
    const QString bad = dir_->filePath("b-bad.kss");  // read after the good one
    switch (c.setup) {
        case LogSetup::Bytes:
            QVERIFY(WriteFileBytes(bad, c.bytes));
            break;
        case LogSetup::Missing:
            break;
        case LogSetup::Folder:
            QVERIFY(QDir().mkpath(bad + "/inside"));
            break;
        case LogSetup::Unreadable:
            QVERIFY(WriteFileBytes(bad, c.bytes));
            QVERIFY(QFile::setPermissions(bad, {}));
            modeChanged_ << bad;
            break;
    }

    {
        // Root reads any file; this thread gives that up while it reads.
        std::unique_ptr<PermissionBitsObeyed> obeyed;
        if (c.setup == LogSetup::Unreadable && root_) {
            obeyed = std::make_unique<PermissionBitsObeyed>();
            if (!obeyed->Active()) QSKIP(qPrintable("running as root and cannot give up reading any file: " + obeyed->Problem()));
        }
        Sess().Open({bad, good});
    }

    if (c.reason != nullptr) {
        QCOMPARE(messages_.size(), 1);
        const QString& message = messages_.front();
        QVERIFY2(StartsWithErrorHeading(message), qPrintable(message));
        QVERIFY2(message.contains("\"" + bad + "\""), qPrintable(message));
        QVERIFY2(message.contains(QString::fromLatin1(c.reason)), qPrintable(message));
    } else {
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
        // The refresh after the bad file ran: the scroll bar reaches every record.
        QCOMPARE(Ui(Window()).HScroll1()->maximum(), Sess().Decoder().Store.RecordCount);
    }
    // The status line says what the read found in both files together.
    QVERIFY2(Ui(Window()).Text4()->text().startsWith(QString::number(Sess().Decoder().Store.RecordCount) + " beacon"),
             qPrintable(Ui(Window()).Text4()->text()));
    QCOMPARE(StoredNumbers(Sess().Decoder().Store), kGoodNumbers + c.added);
    CheckGoodRecordsKept();
    if (c.extraCheck) {
        c.extraCheck(Window(), Sess());
        if (QTest::currentTestFailed()) return;
    }

    CheckStillUsable();
}

// 10,001 beacons: records 1 to 10,000 are kept whole, the 10,001st is refused
// with a message, and the window goes on.
void BadInputsTest::fullStore() {
    MakeWindow(dir_->path());
    palux::LogOptions options;
    options.seed = 7;
    options.beacons = kStoreCapacity + 1;
    options.otherFrames = 0;
    const palux::GeneratedLog generated = palux::GenerateLog(options);
    QCOMPARE(generated.counts.beacons[0], long{kStoreCapacity + 1});
    const QString big = dir_->filePath("big.kss");
    QVERIFY(WriteFileBytes(big, QByteArray(reinterpret_cast<const char*>(generated.bytes.data()),
                                      static_cast<qsizetype>(generated.bytes.size()))));

    Sess().Open({big});

    QCOMPARE(messages_.size(), 1);
    QVERIFY2(StartsWithErrorHeading(messages_.front()), qPrintable(messages_.front()));
    QVERIFY2(messages_.front().contains("\"" + big + "\""), qPrintable(messages_.front()));
    QVERIFY2(messages_.front().contains("store full"), qPrintable(messages_.front()));
    const palux::RecordStore& store = Sess().Decoder().Store;
    QCOMPARE(store.RecordCount, kStoreCapacity);
    for (int r = 1; r <= kStoreCapacity; ++r) {
        const palux::GeneratedBeacon& beacon = generated.beacons[static_cast<std::size_t>(r - 1)];
        if (store.Record(r).Value != beacon.encoded || store.Record(r).Time != beacon.time) {
            QFAIL(qPrintable(QStringLiteral("record %1 differs from beacon %1 of the log").arg(r)));
        }
    }

    // A pasted line finds the store full too: told on the status line, nothing stored.
    Ui(Window()).Text5()->setPlainText(PayloadLine(11));
    QCOMPARE(store.RecordCount, kStoreCapacity);
    QVERIFY2(Ui(Window()).Text4()->text().contains("store full"), qPrintable(Ui(Window()).Text4()->text()));
    QCOMPARE(messages_.size(), 1);
    Ui(Window()).Text5()->clear();

    CheckStillUsable();
}

// 50 MB of random bytes after a good log. Pure random bytes hold a frame of
// more than 512 bytes early on, which ends the read at once; with a FEND
// at least every 500 bytes no frame is too long and the whole file is read.
void BadInputsTest::randomLogs_data() {
    QTest::addColumn<int>("fendEvery");
    QTest::addColumn<QString>("reason");
    QTest::newRow("pure random") << 0 << QStringLiteral("Frame longer than 512 bytes");
    QTest::newRow("random, FEND every 500 bytes") << 499 << QString();
}

void BadInputsTest::randomLogs() {
    QFETCH(int, fendEvery);
    QFETCH(QString, reason);
    MakeWindow(dir_->path());
    const QString good = WriteGoodLog("a-good.kss");
    const QString bad = dir_->filePath("b-random.kss");
    QVERIFY(WriteFileBytes(bad, RandomBytes(kFiftyMegabytes, 20160523 + static_cast<std::uint64_t>(fendEvery), fendEvery)));

    Sess().Open({good, bad});

    if (!reason.isEmpty()) {
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(StartsWithErrorHeading(messages_.front()), qPrintable(messages_.front()));
        QVERIFY2(messages_.front().contains("\"" + bad + "\""), qPrintable(messages_.front()));
        QVERIFY2(messages_.front().contains(reason), qPrintable(messages_.front()));
    } else {
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
        QCOMPARE(Ui(Window()).HScroll1()->maximum(), Sess().Decoder().Store.RecordCount);
    }
    QVERIFY2(Ui(Window()).Text4()->text().startsWith(QString::number(Sess().Decoder().Store.RecordCount) + " beacon"),
             qPrintable(Ui(Window()).Text4()->text()));
    CheckGoodRecordsKept();
    CheckStillUsable();
}

// ---------------------------------------------------------------------------
// Pasted lines, after a good log: its records stay, and the state beside the
// frame buffer shows that nothing was written past it.

void BadInputsTest::pastedLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("added");
    QTest::addColumn<QStringList>("lengths");  // List2 after the paste
    QTest::addColumn<QString>("status");       // part of the status line; empty: how many were pasted, alone

    const QString bom(QChar(0xFEFF));
    const QString crlf = QStringLiteral("\r\n");
    const QString p11 = PayloadLine(11);
    const QString p12 = PayloadLine(12);
    const QString len = QString::number(p11.size());
    QTest::newRow("BOM before the first line") << bom + p11 + crlf + p12 << QList<int>{11, 12} << QStringList{len, len}
                                               << QString();
    QTest::newRow("BOM at the start of each line")
        << bom + p11 + crlf + bom + p12 << QList<int>{11, 12} << QStringList{len, len} << QString();
    QTest::newRow("BOM alone: an empty text") << bom << QList<int>{} << QStringList{} << QString();
    // The box turns a lone CR or LF into a line break of its own.
    QTest::newRow("lone CR and lone LF between lines")
        << p11 + "\rnote\n" + p12 << QList<int>{11, 12} << QStringList{len, "4", len} << QString();
    QTest::newRow("lone CR inside a payload line")
        << p11.left(100) + "\r" + p11.mid(100) << QList<int>{11} << QStringList{"100", QString::number(p11.size() - 100)}
        << QString();
    QTest::newRow("line of exactly 488 characters")
        << PayloadLine(13, 488) << QList<int>{13} << QStringList{"488"} << QString();
    QTest::newRow("line of 489 characters between good lines")
        << p11 + crlf + PayloadLine(13, 489) + crlf + p12 << QList<int>{11, 12} << QStringList{len, "489", len}
        << QStringLiteral("Pasted line 2 is longer than 488 characters");
    QTest::newRow("line of 100,000 characters")
        << PayloadLine(13, 100000) + crlf + p12 << QList<int>{12} << QStringList{"100000", len}
        << QStringLiteral("Pasted line 1 is longer than 488 characters");
}

void BadInputsTest::pastedLines() {
    QFETCH(QString, text);
    QFETCH(QList<int>, added);
    QFETCH(QStringList, lengths);
    QFETCH(QString, status);
    MakeWindow(dir_->path());
    const QString good = WriteGoodLog("a-good.kss");
    Sess().Open({good});
    StateBesideBuffer expected = BesideBuffer(Sess().Decoder());
    expected.recordCount += static_cast<int>(added.size());

    Ui(Window()).Text5()->setPlainText(text);

    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QCOMPARE(ListItems(Ui(Window()).List2()), lengths);
    QCOMPARE(StoredNumbers(Sess().Decoder().Store), kGoodNumbers + added);
    QVERIFY(BesideBuffer(Sess().Decoder()) == expected);
    if (status.isEmpty()) {
        const auto n = added.size();
        QCOMPARE(Ui(Window()).Text4()->text(), QString("%1 %2 pasted").arg(n).arg(n == 1 ? "beacon" : "beacons"));
    } else {
        QVERIFY2(Ui(Window()).Text4()->text().contains(status), qPrintable(Ui(Window()).Text4()->text()));
    }
    CheckGoodRecordsKept();
    Ui(Window()).Text5()->clear();
    CheckStillUsable();
}

// ---------------------------------------------------------------------------
// conf.ini: the window starts with the defaults wherever the file does not
// say otherwise, and never fails to start. A missing conf.ini is the normal
// case for most users, so it is not reported.

void BadInputsTest::confIni_data() {
    QTest::addColumn<int>("kind");  // 0: a file holding `content`, 1: no file, 2: a folder
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("imagePath");  // "%F" stands for the program's folder
    QTest::addColumn<bool>("screenshotShown");

    QTest::newRow("missing") << 1 << QByteArray() << "%F/" << true;
    QTest::newRow("a folder named conf.ini") << 2 << QByteArray() << "%F/" << true;
    QTest::newRow("empty") << 0 << QByteArray() << "%F/" << true;
    QTest::newRow("line without =") << 0 << QByteArray("IMAGE_PATH /pics/\r\nSCREENSHOT=NO\r\n") << "%F/" << false;
    QTest::newRow("only a line without =, no line end") << 0 << QByteArray("SCREENSHOT") << "%F/" << true;
    QTest::newRow("value containing =") << 0 << QByteArray("IMAGE_PATH=/pics/a=b/\r\nSCREENSHOT=yes=no\r\n")
                                        << "/pics/a=b/" << false;
    QTest::newRow("binary junk") << 0 << RandomBytes(4096, 5) << "%F/" << true;
}

void BadInputsTest::confIni() {
    QFETCH(int, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, imagePath);
    QFETCH(bool, screenshotShown);
    const QString folder = dir_->filePath("program");
    QVERIFY(QDir().mkpath(folder));
    const QString conf = folder + "/conf.ini";
    if (kind == 0) QVERIFY(WriteFileBytes(conf, content));
    if (kind == 2) QVERIFY(QDir().mkpath(conf));

    MakeWindow(folder);

    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QCOMPARE(Sess().PictureFolder(), QString(imagePath).replace("%F", folder));
    QCOMPARE(!Ui(Window()).Command1()->isHidden(), screenshotShown);
    QCOMPARE(Sess().Decoder().SpacecraftId, palux::kSpacecraftJ);
    QCOMPARE(Sess().Decoder().Store.RecordCount, 0);
    if (kind == 0) QCOMPARE(FileBytes(conf), content);  // read, never written
    CheckStillUsable();
}

// ---------------------------------------------------------------------------
// Output files that cannot be written: the status line names the file and
// the reason, never " has been written", and the folder beside the log holds
// what it held before, byte for byte (no partial or temporary file).

void BadInputsTest::outputFiles_data() {
    QTest::addColumn<int>("place");
    QTest::addColumn<bool>("csv");
    const struct {
        const char* name;
        OutputPlace place;
    } places[] = {
        {"read-only folder", OutputPlace::ReadOnlyFolder},
        {"read-only existing file", OutputPlace::ReadOnlyFile},
        {"folder of that name", OutputPlace::FolderInTheWay},
        {"full file system", OutputPlace::FullDisk},
    };
    for (const auto& p : places) {
        QTest::addRow("CSV, %s", p.name) << static_cast<int>(p.place) << true;
        QTest::addRow("report, %s", p.name) << static_cast<int>(p.place) << false;
    }
}

void BadInputsTest::outputFiles() {
    QFETCH(int, place);
    QFETCH(bool, csv);
    const auto where = static_cast<OutputPlace>(place);
    MakeWindow(dir_->path());
    const QString folder = dir_->filePath("logs");
    QVERIFY(QDir().mkpath(folder));
    const QString output = folder + (csv ? "/beacon.csv" : "/beacon.tlm");

    // As root only a file system of its own can be read-only or full.
    const bool ownFileSystem = where == OutputPlace::FullDisk || (root_ && where != OutputPlace::FolderInTheWay);
    if (ownFileSystem) {
        if (!root_) QSKIP("a full file system needs a small tmpfs, which only root may mount");
        scratch_ = std::make_unique<ScratchFileSystem>(folder, 64 * 1024);
        if (!scratch_->Mounted()) QSKIP(qPrintable("running as root and cannot mount a tmpfs: " + scratch_->Problem()));
    }
    const QString log = folder + "/beacon.kss";
    QVERIFY(WriteFileBytes(log, GoodLog()));
    if (where != OutputPlace::ReadOnlyFolder) QVERIFY(WriteFileBytes(output, kOldOutput));
    if (where == OutputPlace::FolderInTheWay) {
        QVERIFY(QFile::remove(output));
        QVERIFY(QDir().mkpath(output));
        QVERIFY(WriteFileBytes(output + "/inside.txt", kOldOutput));
    }
    Sess().Open({log});
    QVERIFY(messages_.isEmpty());

    switch (where) {
        case OutputPlace::ReadOnlyFolder:
        case OutputPlace::ReadOnlyFile: {
            const QString target = where == OutputPlace::ReadOnlyFolder ? folder : output;
            if (root_) {
                QVERIFY2(scratch_->MakeReadOnly(), qPrintable(scratch_->Problem()));
            } else {
                const QFileDevice::Permissions readOnly =
                    where == OutputPlace::ReadOnlyFolder ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                         : QFileDevice::Permissions(QFileDevice::ReadOwner);
                QVERIFY(QFile::setPermissions(target, readOnly));
                modeChanged_ << target;
            }
            break;
        }
        case OutputPlace::FolderInTheWay:
            break;
        case OutputPlace::FullDisk:
            QVERIFY2(scratch_->FillUp("filler"), qPrintable(scratch_->Problem()));
            break;
    }
    const QMap<QString, QByteArray> before = FolderSnapshot(folder);

    (csv ? Ui(Window()).WriteCSVFile() : Ui(Window()).WriteTLMFile())->trigger();

    const QString status = Ui(Window()).Text4()->text();
    const QString lead = "Could not write " + output + ": ";
    QVERIFY2(status.startsWith(lead), qPrintable(status));
    QVERIFY2(status.size() > lead.size() + 3, qPrintable(status));  // a reason follows
    QVERIFY2(!status.contains(" has been written"), qPrintable(status));
    QVERIFY(messages_.isEmpty());
    QCOMPARE(FolderSnapshot(folder), before);
    QCOMPARE(StoredNumbers(Sess().Decoder().Store), kGoodNumbers);
    qInfo("%s", qPrintable(status));

    CheckStillUsable();
}

QTEST_MAIN(BadInputsTest)
#include "bad_inputs_test.moc"
