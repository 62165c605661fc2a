// Picture names, converter arguments and saving the picture.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "app/screenshot.h"

using namespace palux;

// Tests the screenshot helpers without a window: how the picture name and path are derived, the
// converter's argument list, saving BMP bytes, and the in-program palette PNG.
class ExtrasScreenshotTest : public QObject {
    Q_OBJECT
private slots:
    // The rows show the rules PictureFileName keeps. It removes the "palux-1_" and "palux-2_"
    // prefixes, case-sensitively only. It replaces every "kss" in the name, though not in the
    // folder, with "bmp", and replaces any extension with ".bmp". It accepts both separators. An
    // empty name after all this yields "".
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
        // PicturePath appends the name to the folder as given, so the folder must already end in
        // its separator. An empty input file gives an empty path rather than the bare folder.
        QCOMPARE(PicturePath("C:\\kss\\", "C:\\logs\\palux-1_beacon.kss"), QString("C:\\kss\\beacon.bmp"));
        QCOMPARE(PicturePath("C:\\Decoder\\", "C:\\logs\\palux-1_beacon.kss"), QString("C:\\Decoder\\beacon.bmp"));
        QCOMPARE(PicturePath("/tmp/pics/", "/x/beacon.kss"), QString("/tmp/pics/beacon.bmp"));
        QCOMPARE(PicturePath("/tmp/pics/", ""), QString());
    }

    void convertedStatusText() {
        // "bmp" becomes "png" in the folder as well as the file name, as the second case shows:
        // "/bmp/x.bmp" turns into "/png/x.png".
        QCOMPARE(ConvertedStatusText("C:\\Decoder\\beacon.bmp"), QString("C:\\Decoder\\beacon.png converted and saved"));
        QCOMPARE(ConvertedStatusText("/bmp/x.bmp"), QString("/png/x.png converted and saved"));
    }

    void converterArgumentsKeepAPathWithSpacesWhole() {
        const QString path = "/tmp/my pictures/a b.bmp";
        // The path is a single list element, so it reaches the program as one argument with its
        // spaces intact. The 240, 240, 240 triple is the window grey that is made transparent.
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
        // BmpBytes encodes in memory and SavePictureFile writes the bytes out. The directory
        // listing afterwards shows nothing but the picture is left in the folder.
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
        // Three failing cases: a missing folder, a name taken by a directory, and an empty name.
        // Only the empty name has a fixed reason text.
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

    // The PNG made without the converter: 256 colours at most, the window's
    // grey transparent and kept exactly, every other pixel its own colour
    // or the nearest one kept.
    void converterLikePngOfManyColours() {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor(240, 240, 240));
        for (int y = 0; y < 32; ++y) {
            // Red steps by 4 across 64 columns and green by 8 across 32 rows, giving 2048 distinct
            // colours. That is far over the 256 palette entries and forces colour reduction, while
            // the bottom half stays grey.
            for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 8, (x * y) % 256));  // 2048 colours
        }
        image.setPixel(0, 63, qRgb(241, 240, 240));  // next to the grey, but not it
        const QImage indexed = ConverterLikeImage(image);
        QCOMPARE(indexed.format(), QImage::Format_Indexed8);
        // With more colours than entries, the palette is filled to exactly 256.
        QCOMPARE(indexed.colorCount(), 256);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const QRgb in = image.pixel(x, y), out = indexed.pixel(x, y);
                const bool grey = in == qRgb(240, 240, 240);
                QCOMPARE(qAlpha(out) == 0, grey);
                if (grey) continue;
                // No further than the colour cube's nearest corner: 26 per channel.
                const int dr = qRed(in) - qRed(out), dg = qGreen(in) - qGreen(out), db = qBlue(in) - qBlue(out);
                // The bound is 3 * 26 * 26 = 2028, which a pixel 26 off on every channel at once
                // just meets.
                QVERIFY(dr * dr + dg * dg + db * db <= 3 * 26 * 26);
            }
        }
        QCOMPARE(qAlpha(indexed.pixel(0, 63)), 255);  // near the grey is not the grey
        // Few colours are all kept exactly.
        QImage few(4, 1, QImage::Format_RGB32);
        // Pixel 0 is the exact grey and pixels 1 to 3 are near-greys. With only four colours, each
        // gets its own palette entry, so the near-greys come back bit for bit and only the exact
        // grey gets alpha 0.
        for (int x = 0; x < 4; ++x) few.setPixel(x, 0, x == 0 ? qRgb(240, 240, 240) : qRgb(241, 240, 240 - x));
        const QImage fewIndexed = ConverterLikeImage(few);
        QCOMPARE(fewIndexed.colorCount(), 4);
        for (int x = 1; x < 4; ++x) QCOMPARE(fewIndexed.pixel(x, 0), few.pixel(x, 0));
        QCOMPARE(fewIndexed.pixel(0, 0), qRgba(240, 240, 240, 0));

        QTemporaryDir dir;
        // ConvertedPicturePath replaces only the file's extension. The last case shows that a dot
        // in a folder name is left alone and ".png" is appended when the file has no extension.
        const QString png = ConvertedPicturePath(dir.filePath("beacon.bmp"));
        QCOMPARE(png, dir.filePath("beacon.png"));
        QVERIFY(SaveConverterLikePng(image, png).ok);
        const QImage back(png, "PNG");
        QCOMPARE(back.format(), QImage::Format_Indexed8);
        // Pixel (10,50) lies in the grey bottom half and must read back transparent after the PNG
        // round trip. Pixel (5,5) lies in the coloured half and must keep its palette colour.
        QCOMPARE(qAlpha(back.pixel(10, 50)), 0);
        QCOMPARE(back.pixel(5, 5), indexed.pixel(5, 5));
        QVERIFY(!SaveConverterLikePng(image, dir.filePath("no/such/folder/beacon.png")).ok);
        QCOMPARE(ConvertedPicturePath("/a.b/c"), QString("/a.b/c.png"));
    }
};

QTEST_MAIN(ExtrasScreenshotTest)
#include "extras_screenshot_test.moc"
