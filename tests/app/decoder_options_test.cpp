// palux-decoder's command line: --help and --version printed without a
// display, "--" ending the options, log files kept byte for byte, and an
// unknown option refused instead of being opened as a file.
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include "app/decoder_options.h"
#include "paths/local_path.h"

using namespace palux;

namespace {

// Builds argc and argv as main receives them: the program name first and a null pointer at
// argv[argc]. The name is inserted before the pointers are taken, because the pointers refer into
// the held strings. An Args must therefore not be copied, nor its texts changed, after
// construction.
struct Args {
    explicit Args(std::vector<std::string> list) : texts(std::move(list)) {
        texts.insert(texts.begin(), "palux-decoder");
        for (std::string& t : texts) pointers.push_back(t.data());
        pointers.push_back(nullptr);
    }
    int Count() const { return static_cast<int>(texts.size()); }
    char** Argv() { return pointers.data(); }
    std::vector<std::string> texts;
    std::vector<char*> pointers;
};

// The program run with `args` and an environment without any display.
struct Run {
    // -1 remains when the program does not finish within 30 seconds, and -2 marks an abnormal exit
    // such as a crash.
    int exitCode = -1;
    QByteArray out, err;
};
// Removing DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM leaves the program no display to open.
// With offscreen set, QT_QPA_PLATFORM is put back as "offscreen" only. On a timeout the returned
// Run has empty output.
Run RunWithoutDisplay(const QStringList& args, bool offscreen = false) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    if (offscreen) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PALUX_DECODER_EXE), args);
    Run run;
    if (!p.waitForFinished(30000)) return run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

}  // namespace

class DecoderOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void commandLines_data();
    void commandLines();
    void infoNeedsNoDisplay();
    void helpAndVersionWithoutDisplay();
    void unknownOptionIsRefused();
};

// "-h"/"--help" and "-v"/"--version" set flags, and other arguments are logs. Everything after
// "--" is a log even if it looks like an option. An unknown option sets an error naming it, and
// the row lists no logs.
void DecoderOptionsTest::commandLines_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::addColumn<QStringList>("logs");
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << QStringList{} << false << false << QStringList{} << QString();
    QTest::newRow("logs") << QStringList{"a.kss", "b.kss"} << false << false << QStringList{"a.kss", "b.kss"} << QString();
    QTest::newRow("help") << QStringList{"--help"} << true << false << QStringList{} << QString();
    QTest::newRow("-h") << QStringList{"-h", "a.kss"} << true << false << QStringList{"a.kss"} << QString();
    QTest::newRow("version") << QStringList{"--version"} << false << true << QStringList{} << QString();
    QTest::newRow("-v") << QStringList{"-v"} << false << true << QStringList{} << QString();
    QTest::newRow("after --") << QStringList{"--", "--help", "-v"} << false << false << QStringList{"--help", "-v"}
                              << QString();
    QTest::newRow("unknown") << QStringList{"--bogus", "a.kss"} << false << false << QStringList{}
                             << QString("unknown option --bogus");
    QTest::newRow("unknown short") << QStringList{"-x"} << false << false << QStringList{} << QString("unknown option -x");
}

void DecoderOptionsTest::commandLines() {
    QFETCH(QStringList, args);
    QFETCH(bool, help);
    QFETCH(bool, version);
    QFETCH(QStringList, logs);
    QFETCH(QString, error);
    std::vector<std::string> list;
    for (const QString& a : args) list.push_back(a.toStdString());
    Args a(list);
    const DecoderOptions o = ParseDecoderOptions(a.Count(), a.Argv());
    QCOMPARE(QString::fromStdString(o.error), error);
    // When an error is reported, the other fields are not compared.
    if (!o.error.empty()) return;
    QCOMPARE(o.help, help);
    QCOMPARE(o.version, version);
    QCOMPARE(o.logs, logs);
}

void DecoderOptionsTest::infoNeedsNoDisplay() {
    Args latin1({"caf\xE9.kss"});  // a name that is not UTF-8 keeps its bytes
    const DecoderOptions o = ParseDecoderOptions(latin1.Count(), latin1.Argv());
    QCOMPARE(o.logs.size(), 1);
    // The byte 0xE9 is not valid UTF-8, yet LocalBytes must give back exactly the bytes from argv.
    QCOMPARE(LocalBytes(o.logs.front()), QByteArray("caf\xE9.kss"));

    Args both({"-platform", "offscreen", "--version", "--help"});
    // InfoAsked skips toolkit options such as "-platform offscreen" and "-reverse". Help wins over
    // version whatever their order, and nothing after "--" counts.
    QCOMPARE(InfoAsked(both.Count(), both.Argv()), InfoRequest::Help);
    Args version({"-reverse", "--version"});
    QCOMPARE(InfoAsked(version.Count(), version.Argv()), InfoRequest::Version);
    Args none({"-reverse", "--", "--help"});
    QCOMPARE(InfoAsked(none.Count(), none.Argv()), InfoRequest::None);
}

void DecoderOptionsTest::helpAndVersionWithoutDisplay() {
    // With no display at all, --help must still print its usage to standard output, exit 0 and
    // write nothing to standard error.
    const Run help = RunWithoutDisplay({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.startsWith("Usage: palux-decoder [options] [LOG...]\n"), help.out.constData());
    QVERIFY(help.out.contains("--version"));
    QVERIFY(help.out.contains("conf.ini"));
    QVERIFY(help.err.isEmpty());
    const Run version = RunWithoutDisplay({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QVERIFY2(version.out.startsWith("palux-decoder "), version.out.constData());
    QVERIFY(version.out.endsWith("\n"));
}

void DecoderOptionsTest::unknownOptionIsRefused() {
    // The bad option must exit with 2 and end standard error with the refusal and a hint. Only the
    // end is compared, because the toolkit may print warnings first.
    const Run run = RunWithoutDisplay({QStringLiteral("--bogus")}, true);
    QCOMPARE(run.exitCode, 2);
    // (The toolkit may warn before, about the runtime folder.)
    QVERIFY2(run.err.endsWith("palux-decoder: unknown option --bogus\nTry 'palux-decoder --help'.\n"), run.err.constData());
}

// No GUI application object is created; these tests only parse arguments and start the program as
// a separate process.
QTEST_GUILESS_MAIN(DecoderOptionsTest)
#include "decoder_options_test.moc"
