// The window's read flow: what is shown after a read that ends in an error,
// the Open dialog's filters, the spacecraft switch over a whole selection,
// the hex log, file names that are not UTF-8, and the forms of the files
// under each regional setting.
#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "app/file_chooser.h"
#include "paths/local_path.h"
#include "app/main_window.h"
#include "presentation/qcp_chart.h"
#include "presentation/record_display.h"
#include "kiss_bytes.h"
#include "test_logs.h"
#include "test_window.h"

using palux::test::Ui;

using palux::MainWindow;
using palux::test::Beacon;
using palux::test::LogEntry;
using palux::test::Stamp;

namespace {

// Builds count beacons of one spacecraft, numbered upward from firstNumber. For example,
// Beacons(106, 500, 4) gives 500 to 503.
std::vector<LogEntry> Beacons(std::uint8_t spacecraft, int firstNumber, int count) {
    std::vector<LogEntry> log;
    for (int i = 0; i < count; ++i) log.push_back(Beacon(spacecraft, firstNumber + i));
    return log;
}

// fopen takes the path bytes as they are, so a name that is not UTF-8 is written under exactly
// those bytes. The result is true only when every byte was written and the close succeeded, and
// the close runs even after a short write.
bool WriteBytes(const QByteArray& localPath, const QByteArray& bytes) {
    std::FILE* f = std::fopen(localPath.constData(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), f) ==
                    static_cast<std::size_t>(bytes.size());
    return std::fclose(f) == 0 && ok;
}

// Uses the same raw-byte path. A file that cannot be opened yields the text "<unreadable>", so a
// comparison fails and shows it.
QByteArray ReadBytes(const QByteArray& localPath) {
    QByteArray bytes;
    std::FILE* f = std::fopen(localPath.constData(), "rb");
    if (f == nullptr) return "<unreadable>";
    char buf[4096];
    // Appends 4096-byte chunks until fread returns 0, at end of file or on an error.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, static_cast<qsizetype>(n));
    std::fclose(f);
    return bytes;
}

// Tests existence by stat on the raw bytes, with no QString path involved.
bool ExistsByBytes(const QByteArray& localPath) {
    struct stat info {};
    return ::stat(localPath.constData(), &info) == 0;
}

}  // namespace

class ReadFlowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readEndingInAnErrorShowsWhatItAppended_data();
    void readEndingInAnErrorShowsWhatItAppended();
    void dialogFiltersListTheirFiles_data();
    void dialogFiltersListTheirFiles();
    void spacecraftSwitchReadsTheWholeSelection();
    void spacecraftSwitchStartsTheHexLogAfresh();
    void pathTextKeepsEveryByte_data();
    void pathTextKeepsEveryByte();
    void namesThatAreNotUtf8();
    void filesKeepOneFormAndTheWindowItsOwn_data();
    void filesKeepOneFormAndTheWindowItsOwn();

private:
    QString Log(const QString& name, const std::vector<LogEntry>& entries);

    // init recreates these and cleanup destroys them for each test function and each data row.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<palux::Session> session_;
    std::unique_ptr<MainWindow> window_;
    // Receives the messages the window reports, wired up through MakeTestWindow. Tests count them
    // or expect none.
    QStringList messages_;
};

void ReadFlowTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    session_ = std::make_unique<palux::Session>();
    window_ = palux::test::MakeTestWindow(*session_, dir_->path(), messages_);
}

void ReadFlowTest::cleanup() {
    // Destroyed in reverse order of creation: the window before the session it was built on, and
    // both before the temporary directory and its files are removed.
    window_.reset();
    session_.reset();
    dir_.reset();
}

QString ReadFlowTest::Log(const QString& name, const std::vector<LogEntry>& entries) {
    const QString path = dir_->filePath(name);
    // qFatal stops the whole run, since every later step would only fail on the missing log.
    if (!palux::test::WriteLog(path, entries)) qFatal("cannot write %s", qPrintable(path));
    return path;
}

void ReadFlowTest::readEndingInAnErrorShowsWhatItAppended_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("reason");
    // Four good beacons, 500 to 503, are followed by a 600-byte frame. The read should stop at
    // that frame with 4 records and a message naming the 512 limit.
    QByteArray tooLong = palux::test::KissLog(Beacons(106, 500, 4));
    tooLong += palux::test::KissFrame(QByteArray(600, 'x'));
    QTest::newRow("frame too long after 4 beacons") << tooLong << 4 << QStringLiteral("longer than 512");
    // One beacon more than kStoreCapacity is written. The store should keep exactly kStoreCapacity
    // records and report that it is full.
    QTest::newRow("store full") << palux::test::KissLog(Beacons(106, 500, palux::kStoreCapacity + 1))
                                << palux::kStoreCapacity << QStringLiteral("store full");
}

void ReadFlowTest::readEndingInAnErrorShowsWhatItAppended() {
    QFETCH(QByteArray, log);
    QFETCH(int, records);
    QFETCH(QString, reason);
    MainWindow& w = *window_;
    // A first, good read of two beacons leaves the view on its last record. If the display still
    // described this read afterwards, it would show "#2 / 2".
    session_->Open({Log("before.kss", Beacons(106, 1, 2))});
    Ui(w).HScroll1()->setValue(2);
    QCOMPARE(Ui(w).Text2()->text(), QString("#2 / 2"));

    const QString path = dir_->filePath("failing.kss");
    QVERIFY(WriteBytes(QFile::encodeName(path), log));
    session_->Open({path});
    // Exactly one message must come from the failed read, and it must contain the row's reason.
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains(reason), qPrintable(messages_[0]));
    // The display describes the records of this read, not the previous one.
    QCOMPARE(session_->Decoder().Store.RecordCount, records);
    QCOMPARE(Ui(w).HScroll1()->maximum(), records);
    QCOMPARE(Ui(w).Text2()->text(), QString("#1 / %1").arg(records));
    // Text1[0] shows the beacon number, and the first beacon appended is 500.
    QCOMPARE(Ui(w).Text1()[0]->text(), QString("500"));
    QCOMPARE(Ui(w).Chart()->RowCount(), records);
    Ui(w).HScroll1()->setValue(records);
    // The last record shows 500 + records - 1, for example 503 in the frame-too-long row.
    QCOMPARE(Ui(w).Text1()[0]->text(), QString::number(500 + records - 1));
}

void ReadFlowTest::dialogFiltersListTheirFiles_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("listed");
    // The filter string holds four filters separated by ";;", and the rows take them by position.
    const QStringList filters = QString::fromLatin1(palux::kLogFileFilter).split(QStringLiteral(";;"));
    QCOMPARE(filters.size(), 4);
    QTest::newRow("log files") << filters[0] << QStringList{"a.kss"};
    QTest::newRow("satnogs files") << filters[1] << QStringList{"notes.txt", "page.json"};
    QTest::newRow("text files") << filters[2] << QStringList{"notes.txt"};
    QTest::newRow("all files") << filters[3] << QStringList{"a.kss", "notes.txt", "page.json", "pass1"};
}

// The patterns in parentheses, matched as the dialog matches them on Linux.
void ReadFlowTest::dialogFiltersListTheirFiles() {
    QFETCH(QString, filter);
    QFETCH(QStringList, listed);
    for (const char* name : {"a.kss", "notes.txt", "page.json", "pass1"}) {
        QVERIFY(WriteBytes(QFile::encodeName(dir_->filePath(name)), "x"));
    }
    // The regex captures the text inside the parentheses that close the filter. Split on spaces,
    // each word is a wildcard pattern.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\(([^)]*)\\)$")).match(filter);
    QVERIFY2(m.hasMatch(), qPrintable(filter));
    const QStringList patterns = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // QDir::Name sorts the listing, so each expected list is in name order. "pass1" has no
    // extension and is listed only under the all-files filter.
    QCOMPARE(QDir(dir_->path()).entryList(patterns, QDir::Files, QDir::Name), listed);
}

void ReadFlowTest::spacecraftSwitchReadsTheWholeSelection() {
    MainWindow& w = *window_;
    // File a holds 106 #1, 107 #2 and 106 #3, while b holds 107 #4, 106 #5 and 107 #6.
    const QString a = Log("a.kss", {Beacon(106, 1), Beacon(107, 2), Beacon(106, 3)});
    const QString b = Log("b.kss", {Beacon(107, 4), Beacon(106, 5), Beacon(107, 6)});
    // The files are passed as b then a. Spacecraft 106 is shown, which gives 3 records across the
    // two files.
    session_->Open({b, a});
    QCOMPARE(session_->Decoder().Store.RecordCount, 3);

    // Steps the scroll bar over every record, starting at 1, and collects the beacon number each
    // one shows.
    const auto numbers = [&w, this] {
        QStringList shown;
        for (int n = 1; n <= session_->Decoder().Store.RecordCount; ++n) {
            Ui(w).HScroll1()->setValue(n);
            shown << Ui(w).Text1()[0]->text();
        }
        return shown;
    };
    Ui(w).Check2()->click();  // to PALUX-2: both files, in their order
    // a's records come before b's even though b was passed first, and the current file stays b.
    QCOMPARE(numbers(), (QStringList{"2", "4", "6"}));
    QCOMPARE(Ui(w).HScroll1()->maximum(), 3);
    QCOMPARE(session_->CurrentFile(), b);
    Ui(w).Check2()->click();  // and back
    QCOMPARE(numbers(), (QStringList{"1", "3", "5"}));
    QCOMPARE(session_->CurrentFile(), b);
    QVERIFY(messages_.isEmpty());
}

void ReadFlowTest::spacecraftSwitchStartsTheHexLogAfresh() {
    MainWindow& w = *window_;
    session_->Open({Log("a.kss", {Stamp("2016-10-05 17:49:30"), Beacon(106, 1), Beacon(107, 2)}),
                Log("b.kss", {Beacon(106, 3)})});
    // These are the lines of the first read, and the two files give three.
    const QStringList lines = session_->HexLogText().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // Three clicks end on the other spacecraft, yet after each click the log must equal the first
    // read's lines.
    for (int k = 0; k < 3; ++k) {
        Ui(w).Check2()->click();
        QCOMPARE(session_->HexLogText().split('\n', Qt::SkipEmptyParts), lines);
    }
}

void ReadFlowTest::pathTextKeepsEveryByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("/logs/pass1.kss") << QString("/logs/pass1.kss");
    // Valid UTF-8 decodes as usual, and this includes the four-byte sequence.
    QTest::newRow("UTF-8") << QByteArray("/logs/caf\xC3\xA9 \xF0\x9F\x9B\xB0.kss")
                           << QString::fromUtf8("/logs/café 🛰.kss");
    // A byte that is not part of valid UTF-8 becomes U+DC00 plus the byte, so 0xE9 becomes U+DCE9.
    QTest::newRow("Latin-1") << QByteArray("/logs/caf\xE9.kss") << QString("/logs/caf") + QChar(0xDCE9) + ".kss";
    // A cut-off sequence, an overlong form and an encoded surrogate are all invalid, so each of
    // their bytes is mapped alone in the same way.
    QTest::newRow("cut sequence") << QByteArray("a\xC3") << QString("a") + QChar(0xDCC3);
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QString(QChar(0xDCC0)) + QChar(0xDCAF);
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xB3\xA9")
                                       << QString(QChar(0xDCED)) + QChar(0xDCB3) + QChar(0xDCA9);
}

void ReadFlowTest::pathTextKeepsEveryByte() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Checking both directions shows that every byte string survives a round trip through QString.
    QCOMPARE(palux::PathText(bytes), text);
    QCOMPARE(palux::LocalBytes(text), bytes);
}

// A log whose name is Latin-1: read, and its outputs beside it under the
// same name, whether it is opened, dropped or switched.
void ReadFlowTest::namesThatAreNotUtf8() {
    MainWindow& w = *window_;
    // The folder and file names contain single bytes above 0x7F that are not valid UTF-8, so they
    // are made through the raw-byte calls.
    const QByteArray folder = QFile::encodeName(dir_->path()) + "/d\xE9j\xE0";
    QVERIFY(::mkdir(folder.constData(), 0755) == 0);
    const QByteArray log = folder + "/caf\xE9.kss";
    QVERIFY(WriteBytes(log, palux::test::KissLog(Beacons(106, 7, 3))));
    // This is the QString form of the path, the form the session is given.
    const QString logText = palux::PathText(log);

    session_->Open({logText});
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QCOMPARE(session_->Decoder().Store.RecordCount, 3);
    QCOMPARE(session_->CurrentFile(), logText);
    // Two switches return to the first spacecraft, which reads the file by its name once more.
    Ui(w).Check2()->click();
    Ui(w).Check2()->click();
    QCOMPARE(session_->Decoder().Store.RecordCount, 3);

    Ui(w).WriteCSVFile()->trigger();
    QCOMPARE(Ui(w).Text4()->text(), palux::PathText(folder + "/caf\xE9.csv") + " has been written");
    // Three records give four line ends.
    QCOMPARE(ReadBytes(folder + "/caf\xE9.csv").count('\n'), 4);
    Ui(w).WriteTLMFile()->trigger();
    QCOMPARE(Ui(w).Text4()->text(), palux::PathText(folder + "/caf\xE9.tlm") + " has been written");
    // The report is checked by bytes, since its path is not UTF-8.
    QVERIFY(ExistsByBytes(folder + "/caf\xE9.tlm"));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(folder.toStdString()),
                           std::filesystem::directory_iterator()),
             3);  // the log, its CSV and its report, and no other name

    // Dropped: the URL carries the bytes percent-encoded.
    const QByteArray other = folder + "/\xFC" "ber.kss";
    // This second log is the one the drop must open.
    QVERIFY(WriteBytes(other, palux::test::KissLog(Beacons(106, 20, 2))));
    // The mime data outlives both events, which only borrow it.
    auto mime = std::make_unique<QMimeData>();
    // toPercentEncoding keeps "/" and escapes the other bytes that need it, the 0xFC among them.
    // The drop must turn them back into the same bytes.
    mime->setUrls({QUrl::fromEncoded("file://" + other.toPercentEncoding("/"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    // The drop is sent only after the enter event has been accepted.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
    // QTRY_COMPARE keeps processing events until the count matches or it times out, so a read that
    // the drop starts later is still awaited.
    QTRY_COMPARE(session_->Decoder().Store.RecordCount, 2);
    QCOMPARE(session_->CurrentFile(), palux::PathText(other));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
}

void ReadFlowTest::filesKeepOneFormAndTheWindowItsOwn_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("fileDate");     // field 1 (value 0) in the report
    QTest::addColumn<QString>("fileDecimals");  // field 93 (value 0) in the report and the CSV
    // Each row gives the locale and then the forms expected in the files. de_DE's date and decimal
    // comma differ from C's.
    QTest::newRow("C") << "C" << "1970-01-01" << "0.00";
    QTest::newRow("de_DE") << "de_DE" << "01.01.1970" << "0,00";
    QTest::newRow("en_US") << "en_US" << "1/1/1970" << "0.00";
    QTest::newRow("ja_JP") << "ja_JP" << "1970-01-01" << "0.00";
    QTest::newRow("ar_EG") << "ar_EG" << "1970-01-01" << "0.00";
}

void ReadFlowTest::filesKeepOneFormAndTheWindowItsOwn() {
    QFETCH(QString, locale);
    QFETCH(QString, fileDate);
    QFETCH(QString, fileDecimals);
    MainWindow& w = *window_;
    const QLocale own(locale);
    // The forms are set before the read, so the window shows this locale's date and decimals.
    session_->SetForms(own);
    const QString log = Log("beacon.kss", {Stamp("2016-10-05 17:49:30"), Beacon(106, 12)});
    session_->Open({log});
    QCOMPARE(session_->Decoder().Store.RecordCount, 1);
    // The window keeps the locale's forms.
    QCOMPARE(Ui(w).Text1()[1]->text(), own.toString(QDate(1970, 1, 1), palux::DateTimeFormatsOf(own).date));
    // This is "0,00" under de_DE and "0.00" under C.
    QCOMPARE(Ui(w).Text1()[93]->text(), QString("0") + own.decimalPoint() + "00");
    Ui(w).Text1()[14]->setText(QStringLiteral("typed"));  // a typed text goes into the report as it stands

    Ui(w).WriteTLMFile()->trigger();
    const QByteArray report = ReadBytes(QFile::encodeName(dir_->filePath("beacon.tlm")));
    QVERIFY2(!report.contains('?'), report.constData());
    const QList<QByteArray> lines = report.split('\n');
    // Splitting the report on '\n' gives 51 pieces.
    QCOMPARE(lines.size(), 51);
    // Line 4: fields 0 and 1; line 50: fields 92 and 93; line 11: field 14.
    QVERIFY2(lines[3].contains(" " + fileDate.toLatin1()), lines[3].constData());
    QVERIFY2(lines[49].contains(" " + fileDecimals.toLatin1() + " "), lines[49].constData());
    QVERIFY2(lines[10].contains(" typed "), lines[10].constData());

    Ui(w).WriteCSVFile()->trigger();
    const QList<QByteArray> csv = ReadBytes(QFile::encodeName(dir_->filePath("beacon.csv"))).split('\n');
    // One record gives three pieces: the header, the record, and the empty tail after the last
    // line end.
    QCOMPARE(csv.size(), 3);
    // Field 93 sits at index 91 of the record line, so the CSV columns begin at field 2.
    QCOMPARE(csv[1].split(';').at(93 - 2), fileDecimals.toLatin1());  // the column of field 93
}

QTEST_MAIN(ReadFlowTest)
#include "read_flow_test.moc"
