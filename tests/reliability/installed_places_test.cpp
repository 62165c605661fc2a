// An installed program: its folder (/usr/bin) has no conf.ini and cannot be
// written. conf.ini then comes from the user's configuration folder, and
// pictures go to the user's pictures folder. Each case runs the real window
// start-up with the real QStandardPaths, in a home and configuration folder
// of its own.
#include <memory>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "configured_session.h"
#include "app/main_window.h"
#include "session/session.h"
#include "window_controls.h"
#include "app/run_decoder.h"
#include "app/screenshot.h"
#include "privileges.h"

using palux::MainWindow;
using palux::test::Ui;
using palux::reliability::ScratchFileSystem;
using palux::reliability::UsePrivateMounts;

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// conf.ini texts of the cases; an empty text means no file.
const QByteArray kNoFile;
const QByteArray kHideButton = "SCREENSHOT=NO\r\n";
const QByteArray kUserSettings = "IMAGE_PATH=/user/pictures/\r\nSCREENSHOT=NO\r\n";
const QByteArray kShowButton = "SCREENSHOT=YES\r\n";

}  // namespace

class InstalledPlacesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void places_data();
    void places();
    void pictureOfAnInstalledProgram();

private:
    // Makes the program folder, with `conf` as its conf.ini unless empty,
    // and takes away the right to write it when `readOnly`.
    void MakeProgramFolder(const QByteArray& conf, bool readOnly);
    QString ProgramFolder() const { return dir_->filePath("program"); }
    QString Home() const { return dir_->filePath("home"); }
    QString UserConfig() const { return dir_->filePath("config"); }
    // Where QStandardPaths puts them for this program, spelt out.
    QString UserConfIni() const { return UserConfig() + "/palux-decoder/conf.ini"; }
    QString Pictures() const { return Home() + "/Pictures"; }

    bool root_ = false;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ScratchFileSystem> scratch_;
    QByteArray savedHome_;
    QByteArray savedConfig_;
};

void InstalledPlacesTest::initTestCase() {
    // The user's configuration folder is named after the application.
    palux::SetApplicationIdentity();
    root_ = ::geteuid() == 0;
    if (root_) {
        const QString problem = UsePrivateMounts();
        if (!problem.isEmpty()) qWarning("mounts will be made in the shared namespace: %s", qPrintable(problem));
    }
    savedHome_ = qgetenv("HOME");
    savedConfig_ = qgetenv("XDG_CONFIG_HOME");
}

void InstalledPlacesTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir().mkpath(Home()));
    QVERIFY(QDir().mkpath(UserConfig()));
    qputenv("HOME", QFile::encodeName(Home()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(UserConfig()));
}

void InstalledPlacesTest::cleanup() {
    scratch_.reset();
    if (QFileInfo::exists(ProgramFolder())) {
        QFile::setPermissions(ProgramFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    dir_.reset();
    qputenv("HOME", savedHome_);
    qputenv("XDG_CONFIG_HOME", savedConfig_);
}

void InstalledPlacesTest::MakeProgramFolder(const QByteArray& conf, bool readOnly) {
    QVERIFY(QDir().mkpath(ProgramFolder()));
    // Root writes anywhere, so its read-only folder is a file system of its own.
    if (readOnly && root_) {
        scratch_ = std::make_unique<ScratchFileSystem>(ProgramFolder(), 64 * 1024);
        if (!scratch_->Mounted()) QSKIP(qPrintable("running as root and cannot mount a tmpfs: " + scratch_->Problem()));
    }
    if (!conf.isEmpty()) QVERIFY(WriteFile(ProgramFolder() + "/conf.ini", conf));
    if (!readOnly) return;
    if (root_) {
        QVERIFY2(scratch_->MakeReadOnly(), qPrintable(scratch_->Problem()));
    } else {
        QVERIFY(QFile::setPermissions(ProgramFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    QVERIFY(!QFileInfo(ProgramFolder()).isWritable());
}

void InstalledPlacesTest::places_data() {
    QTest::addColumn<QByteArray>("programConf");
    QTest::addColumn<QByteArray>("userConf");
    QTest::addColumn<bool>("readOnly");      // the program folder cannot be written
    QTest::addColumn<QString>("imagePath");  // "%P": the program folder, "%U": the user's pictures folder
    QTest::addColumn<bool>("buttonShown");

    QTest::newRow("no conf.ini anywhere: the program folder") << kNoFile << kNoFile << false << "%P/" << true;
    QTest::newRow("the program folder's conf.ini comes first") << kHideButton << kUserSettings << false << "%P/" << false;
    QTest::newRow("the user's conf.ini when the program folder has none")
        << kNoFile << kUserSettings << false << "/user/pictures/" << false;
    QTest::newRow("read-only program folder: the user's pictures folder") << kNoFile << kNoFile << true << "%U/" << true;
    QTest::newRow("read-only program folder with conf.ini but no IMAGE_PATH")
        << kHideButton << kShowButton << true << "%U/" << false;
    QTest::newRow("read-only program folder, IMAGE_PATH in the user's conf.ini")
        << kNoFile << kUserSettings << true << "/user/pictures/" << false;
}

void InstalledPlacesTest::places() {
    QFETCH(QByteArray, programConf);
    QFETCH(QByteArray, userConf);
    QFETCH(bool, readOnly);
    QFETCH(QString, imagePath);
    QFETCH(bool, buttonShown);
    if (!userConf.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(UserConfIni()).path()));
        QVERIFY(WriteFile(UserConfIni(), userConf));
    }
    MakeProgramFolder(programConf, readOnly);
    if (QTest::currentTestFailed()) return;

    palux::Session session;
    palux::test::ConfigureIn(session, ProgramFolder());
    MainWindow window(session);

    QCOMPARE(session.PictureFolder(), imagePath.replace("%P", ProgramFolder()).replace("%U", Pictures()));
    QCOMPARE(!Ui(window).Command1()->isHidden(), buttonShown);
    // The pictures folder is made only where it is used.
    QCOMPARE(QFileInfo(Pictures()).isDir(), session.PictureFolder() == Pictures() + "/");
}

// The "S" button of an installed program: without the fallback it failed for
// everyone but root, because the program folder was the picture folder.
void InstalledPlacesTest::pictureOfAnInstalledProgram() {
    MakeProgramFolder(kNoFile, true);
    if (QTest::currentTestFailed()) return;
    palux::Session session;
    palux::test::ConfigureIn(session, ProgramFolder());
    MainWindow window(session);
    session.Open({QStringLiteral(PALUX_SAMPLE_LOG)});
    QVERIFY(session.Decoder().Store.RecordCount > 0);
    QStringList converted;
    palux::ScreenshotPlatformOf(window).startDetached = [&converted](const QString&, const QStringList& arguments) {
        converted << arguments.last();
        return true;
    };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Ui(window).Command1()->click();

    const QString picture = Pictures() + "/palux-sample.bmp";
    QVERIFY2(QFileInfo(picture).isFile(), qPrintable(Ui(window).Text4()->text()));
    QVERIFY(!QImage(picture, "BMP").isNull());
    QCOMPARE(converted, QStringList{picture});
    QCOMPARE(Ui(window).Text4()->text(), Pictures() + "/palux-sample.png converted and saved");
    QCOMPARE(QDir(ProgramFolder()).entryList(QDir::Files), QStringList{});
}

QTEST_MAIN(InstalledPlacesTest)
#include "installed_places_test.moc"
