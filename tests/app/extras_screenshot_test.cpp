// Picture names, converter arguments and saving the picture.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "app/screenshot.h"

using namespace palux;

class ExtrasScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    void pictureFileName_data() {
        QTest::addColumn<QString>("currentFile");
        QTest::addColumn<QString>("name");
        QTest::newRow("prefix 1 removed") << "C:\\logs\\palux-1_beacon.kss" << "beacon.bmp";
        QTest::newRow("every kss replaced") << "C:\\logs\\palux-2_kss_test.kss" << "bmp_test.bmp";
        QTest::newRow("upper-case extension replaced") << "C:\\logs\\beacon.KSS" << "beacon.bmp";
        QTest::newRow("no extension") << "C:\\logs\\beacon" << "beacon.bmp";
        QTest::newRow("dot only in the folder") << "C:\\my.logs\\beacon" << "beacon.bmp";
        QTest::newRow("long extension") << "C:\\a.abcde" << "a.bmp";
        QTest::newRow("unix path") << "/home/u/logs/palux-1_x.kss" << "x.bmp";
        QTest::newRow("folder kss untouched") << "/data/kss/palux-2_b.kss" << "b.bmp";
        QTest::newRow("prefix case counts") << "/d/PALUX-1_b.kss" << "PALUX-1_b.bmp";
        QTest::newRow("several dots") << "/d/beacon.2016.kss" << "beacon.2016.bmp";
        QTest::newRow("mixed separators") << "C:/x\\y/palux-1_z.kss" << "z.bmp";
        QTest::newRow("already bmp") << "/d/pic.bmp" << "pic.bmp";
        QTest::newRow("no input file") << "" << "";
        QTest::newRow("folder only") << "/home/u/logs/" << "";
        QTest::newRow("nothing but the prefix") << "/d/palux-1_" << "";
        QTest::newRow("nothing but the extension") << "/d/.kss" << "";
    }
    void pictureFileName() {
        QFETCH(QString, currentFile);
        QFETCH(QString, name);
        QCOMPARE(PictureFileName(currentFile), name);
    }

    void picturePathKeepsTheFolder() {
        QCOMPARE(PicturePath("C:\\kss\\", "C:\\logs\\palux-1_beacon.kss"), QString("C:\\kss\\beacon.bmp"));
        QCOMPARE(PicturePath("C:\\Decoder\\", "C:\\logs\\palux-1_beacon.kss"), QString("C:\\Decoder\\beacon.bmp"));
        QCOMPARE(PicturePath("/tmp/pics/", "/x/beacon.kss"), QString("/tmp/pics/beacon.bmp"));
        QCOMPARE(PicturePath("/tmp/pics/", ""), QString());
    }

    void convertedStatusText() {
        QCOMPARE(ConvertedStatusText("C:\\Decoder\\beacon.bmp"), QString("C:\\Decoder\\beacon.png converted and saved"));
        QCOMPARE(ConvertedStatusText("/bmp/x.bmp"), QString("/png/x.png converted and saved"));
    }

    void converterArgumentsKeepAPathWithSpacesWhole() {
        const QString path = "/tmp/my pictures/a b.bmp";
        const QStringList expected{"-out", "png", "-transpcolor", "240", "240", "240",
                                   "-colors", "256", "-quiet", "-D", path};
        QCOMPARE(ConverterArguments(path), expected);
        QCOMPARE(QString(kConverterProgram), QString("nconvert"));
    }

    void savesABmpThatReadsBack() {
        QTemporaryDir dir;
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(240, 240, 240));
        image.setPixelColor(3, 4, Qt::red);
        const QString path = dir.filePath("beacon.bmp");
        const PictureSaveResult result = SavePictureFile(BmpBytes(image), path);
        QVERIFY2(result.ok, qPrintable(result.reason));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(2), QByteArray("BM"));
        const QImage back(path, "BMP");
        QCOMPARE(back.size(), image.size());
        QCOMPARE(back.pixelColor(3, 4), QColor(Qt::red));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"beacon.bmp"});
    }

    void saveFailuresGiveAReason() {
        QTemporaryDir dir;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        const PictureSaveResult missing = SavePictureFile(BmpBytes(image), dir.filePath("no/such/folder/x.bmp"));
        QVERIFY(!missing.ok);
        QVERIFY(!missing.reason.isEmpty());
        QVERIFY(QDir(dir.path()).mkdir("taken.bmp"));
        const PictureSaveResult onAFolder = SavePictureFile(BmpBytes(image), dir.filePath("taken.bmp"));
        QVERIFY(!onAFolder.ok);
        QVERIFY(!onAFolder.reason.isEmpty());
        const PictureSaveResult noName = SavePictureFile(BmpBytes(image), QString());
        QVERIFY(!noName.ok);
        QCOMPARE(noName.reason, QString("no file name"));
        // Nothing was left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
};

QTEST_MAIN(ExtrasScreenshotTest)
#include "extras_screenshot_test.moc"
