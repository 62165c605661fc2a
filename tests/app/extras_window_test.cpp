// The window's extras on the real window: report and CSV menu items, the
// paste box, the window picture and the about window.
#include <csignal>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "app/about_window.h"
#include "app/main_window.h"
#include "test_window.h"
#include "app/screenshot.h"
#include "decoding/field_table.h"
#include "extras_fixture.h"
#include "live_frames.h"

using palux::test::Ui;

using palux::MainWindow;
using namespace palux::extras_test;
using palux::test::FileBytes;
using palux::test::WriteFileBytes;

namespace {

// Collects the item texts in row order, so whole lists can be compared at once.
QStringList ListItems(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

// The report's lines without their CR LF; empty when a line lacks it.
QList<QByteArray> ReportLines(const QByteArray& bytes) {
    // A file ending in LF splits into a trailing empty piece, which is required and then dropped.
    // Any line without CR before its LF empties the whole result, so a later size check fails. For
    // example, "a\r\nb\r\n" gives "a", "b", but "a\r\nb" gives nothing.
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || !lines.last().isEmpty()) return {};
    lines.removeLast();
    for (QByteArray& line : lines) {
        if (!line.endsWith('\r')) return {};
        line.chop(1);
    }
    return lines;
}

// Where a control lies in the client area.
QRect RectInClient(const QWidget* control, const QWidget* client) {
    // mapTo carries the control's origin through every parent up to the client area, so the
    // rectangle can index a grab of that area.
    return QRect(control->mapTo(client, QPoint(0, 0)), control->size());
}

bool AllPixelsAre(const QImage& image, const QRect& rect, const QColor& colour) {
    // The bounds are inclusive because QRect's right and bottom name the last pixel, not one past
    // it.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) != colour) return false;
    return true;
}

// Records what the picture button asks of the platform.
struct PlatformCalls {
    // The fake start returns this value, so setting it to false makes the converter program count
    // as not found.
    bool converterFound = true;
    QString program;
    QStringList arguments;
    int starts = 0;
    QStringList messages;  // "title|text"
};

// Replaces the window's platform hooks with lambdas that record into calls. calls is captured by
// reference, so it must outlive every click made after this.
void Simulate(MainWindow& window, PlatformCalls& calls) {
    palux::ScreenshotPlatform& platform = palux::ScreenshotPlatformOf(window);
    platform.startDetached = [&calls](const QString& program, const QStringList& arguments) {
        ++calls.starts;
        calls.program = program;
        calls.arguments = arguments;
        return calls.converterFound;
    };
    platform.showInformation = [&calls](const QString& text, const QString& title) {
        calls.messages << title + "|" + text;
    };
}

}  // namespace

// Each test gets a fresh temporary folder, session and test window from init, and drives the real
// window through its controls and actions via Ui. Files are then checked on disk and texts in the
// status line Text4.
class ExtrasWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reportOfTheShownRecord();
    void reportEqualsTheCommandLineReport_data();
    void reportEqualsTheCommandLineReport();
    void commandLineReportBeyondTheRecordsIsAUsageError();
    void reportFailureKeepsTheOldReport();
    void reportOntoAFolderNamesPathAndReason();
    void reportAndCsvWithoutInputFile();
    void reportWithoutRecordWritesNothing();
    void csvOfAllRecords();
    void pastedTextIsDecodedAndListed();
    void pastingTwiceReplacesTheRecords();
    void ctrlShiftVPastesIntoThePasteBox();
    void pictureLeavesOutTheButtonAndTheCheckBox();
    void missingConverterIsReportedAndBmpKept();
    void converterGetsAPathWithSpacesWhole();
    void pictureIntoAMissingFolderIsReported();
    void pictureWithoutInputFileIsReported();
    void picture2FollowsTheClientArea();
    void aboutWindowIsNonModalAndSingle();

private:
    MainWindow& Window() { return *window_; }
    palux::Session& Sess() { return *session_; }
    // The "palux-1_" prefix exercises name derivation: the report keeps it (palux-1_beacon.tlm),
    // while the picture drops it (beacon.bmp).
    QString LogPath() const { return dir_->filePath("palux-1_beacon.kss"); }
    // Opens the standard log: a timestamp, two beacons, another timestamp, a beacon.
    void OpenStandardLog();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<palux::Session> session_;
    std::unique_ptr<MainWindow> window_;
    // Collects the texts of critical message boxes. MakeTestWindow gets it by reference, so tests
    // can assert that none or exactly one appeared.
    QStringList criticalMessages_;
};

void ExtrasWindowTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    session_ = std::make_unique<palux::Session>();
    window_ = palux::test::MakeTestWindow(*session_, dir_->path(), criticalMessages_);
}

void ExtrasWindowTest::cleanup() {
    // The window goes first because it was built on the session. The folder goes last, so its
    // files are removed only when nothing uses them.
    window_.reset();
    session_.reset();
    dir_.reset();
}

void ExtrasWindowTest::OpenStandardLog() {
    QVERIFY(WriteFileBytes(LogPath(), StandardLog()));
    Sess().Open({LogPath()});
    QVERIFY(criticalMessages_.isEmpty());
    // Three records come from the three beacons; the two timestamp frames add none.
    QCOMPARE(Sess().Decoder().Store.RecordCount, 3);
}

void ExtrasWindowTest::reportOfTheShownRecord() {
    OpenStandardLog();
    // HScroll1 counts records from 1, so value 2 shows the second beacon, whose message number is
    // kSecondMessageNumber.
    Ui(Window()).HScroll1()->setValue(2);
    QCOMPARE(Ui(Window()).Text1()[0]->text(), QString::number(kSecondMessageNumber));
    // The report takes the text of the value boxes, not the decoded values, so the typed text must
    // appear in the file.
    Ui(Window()).Text1()[4]->setText("edited!");  // the user typed into a value box
    Ui(Window()).WriteTLMFile()->trigger();

    const QString path = dir_->filePath("palux-1_beacon.tlm");
    QCOMPARE(Ui(Window()).Text4()->text(), path + " has been written");
    const QList<QByteArray> lines = ReportLines(FileBytes(path));
    // The report has 50 lines: 3 header lines, then 47 rows with two fields each, the field at row
    // 3 + field / 2.
    QCOMPARE(lines.size(), 50);
    QVERIFY(lines[0].startsWith("PALUX Telemetry Decoder   "));
    QCOMPARE(lines[1], QByteArray(54, '='));
    QCOMPARE(lines[2], QByteArray());

    // Fields 0 and 1: every piece at its width.
    const QByteArray date1 = Ui(Window()).Text1()[1]->text().toLatin1();
    QVERIFY(date1.size() <= 10);
    // Each left half is laid out as follows: name padded to 42, value padded to 10, a unit column
    // of 10, then " |  " from column 62. The right half adds a 42-wide name, a 10-wide value and
    // an 8-wide unit, so 66 + 60 = 126.
    QCOMPARE(lines[3], "Message Number" + QByteArray(28, ' ') + QByteArray::number(kSecondMessageNumber) +
                           QByteArray(10 - QByteArray::number(kSecondMessageNumber).size(), ' ') +
                           QByteArray(10, ' ') + " |  " + "Posix Time sec" + QByteArray(28, ' ') + date1 +
                           QByteArray(10 - date1.size(), ' ') + "s" + QByteArray(7, ' '));
    // The edited box goes in as edited.
    QVERIFY(lines[5].startsWith("Router reboots" + QByteArray(28, ' ') + "edited!   " + QByteArray(10, ' ')));
    // The 19-character date of field 8 pushes its line 9 characters on.
    const int row8 = 3 + 8 / 2;
    QVERIFY(lines[row8].startsWith("NextDL Start" + QByteArray(30, ' ') + kNextDlText + "s" + QByteArray(9, ' ') +
                                   " |  DL Lock"));
    QCOMPARE(lines[row8].size(), 135);
    // Every other line keeps the separator at column 62 and is 126 long.
    for (int i = 3; i < 50; ++i) {
        if (i == row8) continue;
        QCOMPARE(lines[i].mid(62, 4), QByteArray(" |  "));
        QCOMPARE(lines[i].size(), 126);
    }
    // The right column's unit is 8 wide; the micro sign is one byte.
    QCOMPARE(lines[3 + 38 / 2].mid(66, 10), QByteArray("Bdot Mag X"));
    // The micro sign is the single byte 0xB5, so "\xB5T" plus 6 spaces fills the 8-wide unit.
    QVERIFY(lines[3 + 38 / 2].endsWith("\xB5T" + QByteArray(6, ' ')));
    QVERIFY(lines[3 + 92 / 2].contains("Battery Volt"));
    // Latest Activity is a CSV column (see csvOfAllRecords) but never appears in the report.
    for (const QByteArray& line : lines) QVERIFY(!line.contains("Latest Activity"));
}

void ExtrasWindowTest::reportEqualsTheCommandLineReport_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("record");
    QTest::newRow("fixture, record 1") << QString() << 1;
    QTest::newRow("fixture, record 3") << QString() << 3;
    QTest::newRow("sample, record 1") << QString(PALUX_SAMPLE_LOG) << 1;
    QTest::newRow("sample, record 150") << QString(PALUX_SAMPLE_LOG) << 150;
}

void ExtrasWindowTest::reportEqualsTheCommandLineReport() {
    QFETCH(QString, log);
    QFETCH(int, record);
    // The window writes beside the log, so it reads a copy in the test folder.
    const QString copy = dir_->filePath("beacon.kss");
    if (log.isEmpty()) QVERIFY(WriteFileBytes(copy, StandardLog()));
    else QVERIFY(QFile::copy(log, copy));
    Sess().Open({copy});
    QVERIFY(Sess().Decoder().Store.RecordCount >= record);
    Ui(Window()).HScroll1()->setValue(record);
    Ui(Window()).WriteTLMFile()->trigger();
    const QByteArray fromWindow = FileBytes(dir_->filePath("beacon.tlm"));
    QCOMPARE(fromWindow.count('\n'), 50);

    QProcess decode;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The C locale makes the command line print times as kNextDlText does, so its output can be
    // compared byte for byte.
    env.insert("LC_ALL", "C");
    decode.setProcessEnvironment(env);
    // "--tlm-path -" sends the report to standard output, which must equal the window's file
    // exactly, CR LF included.
    decode.start(PALUX_DECODE_EXE, {"--tlm", QString::number(record), "--tlm-path", "-", copy});
    QVERIFY(decode.waitForFinished(30000));
    QCOMPARE(decode.exitCode(), 0);
    QCOMPARE(decode.readAllStandardOutput(), fromWindow);
}

void ExtrasWindowTest::commandLineReportBeyondTheRecordsIsAUsageError() {
    QVERIFY(WriteFileBytes(LogPath(), StandardLog()));
    QProcess decode;
    decode.start(PALUX_DECODE_EXE, {"--tlm", "4", LogPath()});
    QVERIFY(decode.waitForFinished(30000));
    // Exit code 2 marks the usage error. Neither a report nor a CSV may appear beside the log.
    QCOMPARE(decode.exitCode(), 2);
    QVERIFY(decode.readAllStandardError().contains("--tlm 4 is beyond the records read (3)"));
    QVERIFY(!QFileInfo::exists(dir_->filePath("palux-1_beacon.tlm")));
    QVERIFY(!QFileInfo::exists(dir_->filePath("palux-1_beacon.csv")));
}

void ExtrasWindowTest::reportFailureKeepsTheOldReport() {
    OpenStandardLog();
    Ui(Window()).WriteTLMFile()->trigger();
    const QString path = dir_->filePath("palux-1_beacon.tlm");
    const QByteArray old = FileBytes(path);
    QCOMPARE(old.count('\n'), 50);

    // Writes beyond 1000 bytes fail ("File too large") while the limit holds.
    Ui(Window()).Text1()[0]->setText("changed");
    // Without ignoring SIGXFSZ, exceeding RLIMIT_FSIZE would kill the test process. With it
    // ignored, the write fails with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The 50-line report is well over 1000 bytes, so the write is cut off. The old limit is
    // restored right after the trigger, before any assertion can return early.
    small.rlim_cur = 1000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    Ui(Window()).WriteTLMFile()->trigger();
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);

    const QString status = Ui(Window()).Text4()->text();
    QVERIFY2(status.startsWith("Could not write " + path + ": "), qPrintable(status));
    QVERIFY(status.size() > QString("Could not write " + path + ": ").size());
    QVERIFY(!status.contains(" has been written"));
    QCOMPARE(FileBytes(path), old);
    // The "*.tlm*" pattern with hidden files included would catch any leftover partial or
    // temporary report, and only the old report may remain.
    QCOMPARE(QDir(dir_->path()).entryList({"*.tlm*"}, QDir::Files | QDir::Hidden), QStringList{"palux-1_beacon.tlm"});
}

void ExtrasWindowTest::reportOntoAFolderNamesPathAndReason() {
    OpenStandardLog();
    const QString path = dir_->filePath("palux-1_beacon.tlm");
    // A non-empty folder at the report's path makes the write fail. The inside folder must
    // survive, so the failed write does not remove what is there.
    QVERIFY(QDir(dir_->path()).mkpath("palux-1_beacon.tlm/inside"));
    Ui(Window()).WriteTLMFile()->trigger();
    const QString status = Ui(Window()).Text4()->text();
    QVERIFY2(status.startsWith("Could not write " + path + ": "), qPrintable(status));
    QVERIFY(!status.contains(" has been written"));
    QVERIFY(QFileInfo(path + "/inside").isDir());

    // A log whose folder is a regular file: the CSV cannot be written either.
    QVERIFY(WriteFileBytes(dir_->filePath("plain-file"), "x"));
    // A path through a regular file cannot be read, so one critical message appears. It still
    // becomes the current file, so the CSV path is derived from it and fails too.
    Sess().Open({dir_->filePath("plain-file/beacon.kss")});  // cannot be read, but is the current file
    QCOMPARE(criticalMessages_.size(), 1);
    QCOMPARE(Sess().CurrentFile(), dir_->filePath("plain-file/beacon.kss"));
    Ui(Window()).WriteCSVFile()->trigger();
    const QString csvStatus = Ui(Window()).Text4()->text();
    QVERIFY2(csvStatus.startsWith("Could not write " + dir_->filePath("plain-file/beacon.csv") + ": "),
             qPrintable(csvStatus));
}

void ExtrasWindowTest::reportWithoutRecordWritesNothing() {
    // A file without any beacon is the current file, but no record is shown.
    QVERIFY(WriteFileBytes(dir_->filePath("empty.kss"), QByteArray()));
    Sess().Open({dir_->filePath("empty.kss")});
    QCOMPARE(Sess().Decoder().Store.RecordCount, 0);
    Ui(Window()).WriteTLMFile()->trigger();
    QCOMPARE(Ui(Window()).Text4()->text(), QString("no record shown; no report written"));
    // Only the empty log may remain; nothing else is written.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"empty.kss"});
    QVERIFY(criticalMessages_.isEmpty());
}

void ExtrasWindowTest::reportAndCsvWithoutInputFile() {
    // Records from the paste box do not make an input file.
    Ui(Window()).Text5()->setPlainText(PayloadLine(5));
    QCOMPARE(Sess().Decoder().Store.RecordCount, 1);
    Ui(Window()).WriteTLMFile()->trigger();
    QCOMPARE(Ui(Window()).Text4()->text(), QString("no input file"));
    // Clearing the status line ensures the next check sees the CSV action's own message, not the
    // report's.
    Ui(Window()).Text4()->clear();
    Ui(Window()).WriteCSVFile()->trigger();
    QCOMPARE(Ui(Window()).Text4()->text(), QString("no input file"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{});
}

void ExtrasWindowTest::csvOfAllRecords() {
    OpenStandardLog();
    Ui(Window()).WriteCSVFile()->trigger();
    const QString path = dir_->filePath("palux-1_beacon.csv");
    QCOMPARE(Ui(Window()).Text4()->text(), path + " has been written");
    const QList<QByteArray> lines = ReportLines(FileBytes(path));
    // The file has a header plus one line per record. Every line has 93 semicolons, and the header
    // ends with one after its last column name.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[0].startsWith("Posix Time msc;Phone reboots;"));
    QVERIFY(lines[0].endsWith(";Latest Activity;"));
    QVERIFY(lines[1].startsWith(kFirstTime + ";"));
    QVERIFY(lines[3].startsWith(kSecondTime + ";"));
    for (const QByteArray& line : lines) QCOMPARE(line.count(';'), 93);
}

void ExtrasWindowTest::pastedTextIsDecodedAndListed() {
    OpenStandardLog();
    const palux::DecoderState& decoder = Sess().Decoder();
    // Pasted records take the hex of the last KISS frame read, so that hex is saved before
    // pasting.
    const std::string lastHex = decoder.FrameHex;
    QVERIFY(!lastHex.empty());
    const QString payload = PayloadLine(4242);
    const QString text = payload + "\r\nan other line\r\npaluxr lower case";
    Ui(Window()).Text5()->setPlainText(text);

    QCOMPARE(ListItems(Ui(Window()).List2()),
             (QStringList{QString::number(payload.size()), "13", "17"}));
    QCOMPARE(decoder.Store.RecordCount, 4);
    const palux::TelemetryRecord& record = decoder.Store.Record(4);
    QCOMPARE(record.Value[0], 4242.0);
    QCOMPARE(record.HexDump, lastHex);                        // the last KISS frame's hex
    QVERIFY(record.Time.empty());  // not received at the last timestamp: no reception time
    QVERIFY(!record.ReceivedMs.has_value());
    // The post-load refresh ran: the counter knows the new record.
    QCOMPARE(Ui(Window()).HScroll1()->maximum(), 4);
}

void ExtrasWindowTest::pastingTwiceReplacesTheRecords() {
    const QString first = PayloadLine(11);
    const QString second = PayloadLine(12);
    Ui(Window()).Text5()->setPlainText(first + "\r\n" + second);
    QCOMPARE(Sess().Decoder().Store.RecordCount, 2);
    QCOMPARE(Ui(Window()).List2()->count(), 2);
    // One more character: the same two lines are scanned again.
    QTextCursor cursor(Ui(Window()).Text5()->document());
    cursor.movePosition(QTextCursor::End);
    // Appending one character rescans the whole text. The records are replaced, so there are still
    // 2 and they keep 11 and 12, while List2 grows from 2 to 4 entries. The last entry is the
    // second line's length plus one for "x".
    cursor.insertText("x");
    QCOMPARE(Sess().Decoder().Store.RecordCount, 2);
    QCOMPARE(Ui(Window()).List2()->count(), 4);
    QCOMPARE(Ui(Window()).List2()->item(3)->text(), QString::number(second.size() + 1));
    QCOMPARE(Sess().Decoder().Store.Record(1).Value[0], 11.0);
    QCOMPARE(Sess().Decoder().Store.Record(2).Value[0], 12.0);
    // Characters outside Latin-1 become their Windows-1252 byte or "?".
    Ui(Window()).Text5()->setPlainText(first + QString::fromUtf8("\u20ac\U0001F600"));
    QCOMPARE(ListItems(Ui(Window()).List2()).last(), QString::number(first.size() + 3));
    QCOMPARE(Sess().Decoder().Store.RecordCount, 1);
}

void ExtrasWindowTest::ctrlShiftVPastesIntoThePasteBox() {
    Window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window()));
    Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Window()));
    QApplication::clipboard()->setText(PayloadLine(77));
    // Focus sits on the scroll bar, not the paste box, so the shortcut must act on the whole
    // window.
    Ui(Window()).HScroll1()->setFocus();
    QTest::keyClick(&Window(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Ui(Window()).Text5()->toPlainText(), PayloadLine(77));
    QCOMPARE(Sess().Decoder().Store.RecordCount, 1);
    QCOMPARE(Sess().Decoder().Store.Record(1).Value[0], 77.0);
}

void ExtrasWindowTest::pictureLeavesOutTheButtonAndTheCheckBox() {
    // The folder ends in "/" because PicturePath appends the name directly.
    Sess().SetPictureFolder(dir_->path() + "/");
    OpenStandardLog();
    Window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window()));
    PlatformCalls calls;
    Simulate(Window(), calls);
    Ui(Window()).Text4()->setText("before the click");
    // The client area is grabbed before the click to compare against the saved picture.
    const QImage normal = Ui(Window()).ClientArea()->grab().toImage();
    Ui(Window()).Command1()->click();

    const QString bmp = dir_->filePath("beacon.bmp");
    const QImage picture(bmp, "BMP");
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), Ui(Window()).ClientArea()->size());
    const QRect button = RectInClient(Ui(Window()).Command1(), Ui(Window()).ClientArea());
    const QRect check = RectInClient(Ui(Window()).Check1(), Ui(Window()).ClientArea());
    QVERIFY(!AllPixelsAre(normal.convertToFormat(QImage::Format_RGB32), button, QColor(240, 240, 240)));
    // In the normal grab the button area is not plain grey. In the picture it is all 240 grey, so
    // the button was left out and the background shows through.
    QVERIFY(AllPixelsAre(picture, button, QColor(240, 240, 240)));
    QVERIFY(normal.copy(check) != picture.convertToFormat(normal.format()).copy(check));
    // The status line in the picture shows the text from before the click.
    const QRect status = RectInClient(Ui(Window()).Text4(), Ui(Window()).ClientArea());
    // The picture is taken before the status line is updated, so its status area matches the grab
    // from before the click.
    QCOMPARE(picture.convertToFormat(normal.format()).copy(status), normal.copy(status));
    QVERIFY(Ui(Window()).Check1()->isVisible());
    QVERIFY(Ui(Window()).Command1()->isVisible());
    // Picture2 holds a pixmap of the client area's size but stays hidden.
    QVERIFY(!Ui(Window()).Picture2()->isVisible());
    QCOMPARE(Ui(Window()).Picture2()->pixmap().size(), Ui(Window()).ClientArea()->size());
}

// Without the converter the PNG is made in the program, as the converter
// would make it; the status line ends as the converter's would.
void ExtrasWindowTest::missingConverterIsReportedAndBmpKept() {
    Sess().SetPictureFolder(dir_->path() + "/");
    OpenStandardLog();
    PlatformCalls calls;
    calls.converterFound = false;
    Simulate(Window(), calls);
    Ui(Window()).Command1()->click();
    const QString bmp = dir_->filePath("beacon.bmp");
    const QString png = dir_->filePath("beacon.png");
    // Exactly one start attempt and no message box: the in-program PNG stands in, and the status
    // line reads as if the converter had run.
    QCOMPARE(calls.starts, 1);
    QCOMPARE(calls.messages, QStringList{});
    QCOMPARE(Ui(Window()).Text4()->text(), png + " converted and saved");
    QVERIFY(QFileInfo(bmp).isFile());
    const QImage picture(png, "PNG");
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), Ui(Window()).ClientArea()->size());
    QVERIFY(picture.colorCount() > 0 && picture.colorCount() <= 256);  // a palette PNG
    const QImage shown(bmp, "BMP");
    int transparent = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const bool grey = shown.pixel(x, y) == qRgb(240, 240, 240);
            // Each pixel's transparency in the PNG must match exactly whether the BMP shows the
            // window grey there.
            QCOMPARE(qAlpha(picture.pixel(x, y)) == 0, grey);
            transparent += grey ? 1 : 0;
        }
    }
    // More than a quarter of the client area is the grey background, so the transparency check
    // covers many pixels.
    QVERIFY(transparent > picture.width() * picture.height() / 4);  // the window's grey
    QVERIFY(!Ui(Window()).Check1()->isHidden());
    QVERIFY(!Ui(Window()).Command1()->isHidden());

    // Neither way works (the PNG's name is taken by a folder): the box.
    QFile::remove(png);
    // A folder named beacon.png blocks the in-program PNG as well. Only then does the not-found
    // box appear, and the status line reports just the BMP.
    QVERIFY(QDir(dir_->path()).mkdir("beacon.png"));
    Ui(Window()).Command1()->click();
    QCOMPARE(calls.starts, 2);
    QCOMPARE(calls.messages, QStringList{"Error|nconvert.exe not found"});
    QCOMPARE(Ui(Window()).Text4()->text(), bmp + " saved");
}

void ExtrasWindowTest::converterGetsAPathWithSpacesWhole() {
    QVERIFY(QDir(dir_->path()).mkpath("my pictures/bmp folder"));
    Sess().SetPictureFolder(dir_->path() + "/my pictures/bmp folder/");
    OpenStandardLog();
    PlatformCalls calls;
    Simulate(Window(), calls);
    Ui(Window()).Command1()->click();
    const QString bmp = dir_->path() + "/my pictures/bmp folder/beacon.bmp";
    QVERIFY(QFileInfo(bmp).isFile());
    QCOMPARE(calls.program, QString("nconvert"));
    QCOMPARE(calls.arguments, (QStringList{"-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256",
                                           "-quiet", "-D", bmp}));
    QCOMPARE(calls.messages, QStringList{});
    // ConvertedStatusText changes "bmp" to "png" throughout the path, so "bmp folder" turns into
    // "png folder" in the status line.
    QCOMPARE(Ui(Window()).Text4()->text(), dir_->path() + "/my pictures/png folder/beacon.png converted and saved");
}

void ExtrasWindowTest::pictureIntoAMissingFolderIsReported() {
    Sess().SetPictureFolder(dir_->path() + "/missing/");
    OpenStandardLog();
    PlatformCalls calls;
    Simulate(Window(), calls);
    Ui(Window()).Command1()->click();
    const QString status = Ui(Window()).Text4()->text();
    QVERIFY2(status.startsWith("Could not save " + dir_->path() + "/missing/beacon.bmp: "), qPrintable(status));
    QVERIFY(!status.endsWith(" saved"));
    // The BMP could not be saved, so the converter is never started and both hidden controls are
    // shown again.
    QCOMPARE(calls.starts, 0);
    QVERIFY(!Ui(Window()).Check1()->isHidden());
    QVERIFY(!Ui(Window()).Command1()->isHidden());
}

void ExtrasWindowTest::pictureWithoutInputFileIsReported() {
    Sess().SetPictureFolder(dir_->path() + "/");
    PlatformCalls calls;
    Simulate(Window(), calls);
    Ui(Window()).Command1()->click();
    QCOMPARE(Ui(Window()).Text4()->text(), QString("Could not save the picture: no input file"));
    QCOMPARE(calls.starts, 0);
    // Without an input file, no file at all is written, not even a hidden one.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QVERIFY(!Ui(Window()).Command1()->isHidden());
}

void ExtrasWindowTest::picture2FollowsTheClientArea() {
    Window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window()));
    // Picture2 covers the client area exactly from its origin, even before any picture is taken.
    QCOMPARE(Ui(Window()).Picture2()->geometry(), QRect(QPoint(0, 0), Ui(Window()).ClientArea()->size()));
    QVERIFY(Ui(Window()).Picture2()->isHidden());
}

void ExtrasWindowTest::aboutWindowIsNonModalAndSingle() {
    Window().show();
    Ui(Window()).MnuInfo()->trigger();
    // MnuInfo opens the about window, and InfoWindow returns the instance the main window keeps.
    auto* info = qobject_cast<palux::Info*>(Ui(Window()).InfoWindow());
    QVERIFY(info);
    QVERIFY(info->isVisible());
    QVERIFY(!info->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(info->Label2->text(), QString("Version 0.2    (23 May 2016)"));
    QCOMPARE(info->Label11->text().size(), 485);
    // The main window still works while the about window is open.
    Ui(Window()).Text5()->setPlainText(PayloadLine(3));
    QCOMPARE(Sess().Decoder().Store.RecordCount, 1);
    Ui(Window()).MnuInfo()->trigger();
    QCOMPARE(Ui(Window()).InfoWindow(), static_cast<QWidget*>(info));
    // The second trigger reuses the kept instance instead of making another child.
    QCOMPARE(Window().findChildren<palux::Info*>().size(), 1);
}

QTEST_MAIN(ExtrasWindowTest)
#include "extras_window_test.moc"
