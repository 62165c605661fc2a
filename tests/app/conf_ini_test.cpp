/*
 * Checks ParseConfIni on raw conf.ini bytes, then checks that a Session and MainWindow built on
 * such a file pick up the picture folder, the visibility of Command1 and the map's station.
 * Data-driven slots pair text with expected std::optional results. An empty optional means the key
 * was absent or its value not accepted. Window tests write conf.ini into a temporary folder, point
 * a Session at it with ConfigureIn and construct MainWindow before checking, and ParseConfIni
 * itself is never called there.
 */
#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "configured_session.h"
#include "config/conf_ini.h"
#include "app/main_window.h"
#include "map/map_view.h"
#include "map/map_window.h"
#include "session/session.h"
#include "window_controls.h"

using palux::AppSettings;
using palux::test::Ui;
using palux::ParseConfIni;

// These declarations let QTest::addColumn and QFETCH carry std::optional values in data rows.
// Without them the columns would not compile.
Q_DECLARE_METATYPE(std::optional<std::string>)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<double>)

class ConfIniTest : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void windowAppliesSettings_data();
    void windowAppliesSettings();
    void missingFileLeavesDefaults();
    void parsesStation_data();
    void parsesStation();
    void windowTakesStationOnlyWithBothKeys();
};

// Keys match in any case, and spaces and tabs around keys and values are trimmed. Values keep
// their case. IMAGE_PATH gains a trailing '/' unless it already ends in '/' or '\', so "/pics"
// gives "/pics/".
void ConfIniTest::parses_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<std::string>>("imagePath");
    QTest::addColumn<std::optional<bool>>("screenshot");
    using Path = std::optional<std::string>;
    using Shot = std::optional<bool>;

    QTest::newRow("comment, empty line, padded key and value, yes") << QByteArray("# pictures\r\n\r\nimage_path = /pics \r\nScreenshot=yes\r\n")
                                                                    << Path("/pics/") << Shot(true);
    QTest::newRow("value keeps its case, trailing separator kept") << QByteArray("IMAGE_PATH=/Data/Pics/\n")
                                                                   << Path("/Data/Pics/") << Shot();
    // Only the first '=' splits a line, so "C:\A=B\" survives whole, its backslash end counting as
    // a separator.
    QTest::newRow("backslash separator kept") << QByteArray("IMAGE_PATH=D:\\Pics\\\r\n") << Path("D:\\Pics\\") << Shot();
    QTest::newRow("value holding =") << QByteArray("IMAGE_PATH=C:\\A=B\\\r\n") << Path("C:\\A=B\\") << Shot();
    QTest::newRow("tabs trimmed") << QByteArray("\tIMAGE_PATH\t=\t/x\t\n") << Path("/x/") << Shot();
    // SCREENSHOT is true only for "yes" in any case, after trimming. "NO", an empty value and even
    // "Y" all give false rather than leaving it unset.
    QTest::newRow("SCREENSHOT=NO") << QByteArray("SCREENSHOT=NO\r\n") << Path() << Shot(false);
    QTest::newRow("SCREENSHOT=") << QByteArray("SCREENSHOT=\r\n") << Path() << Shot(false);
    QTest::newRow("SCREENSHOT=Y") << QByteArray("SCREENSHOT=Y\r\n") << Path() << Shot(false);
    QTest::newRow("SCREENSHOT = YES ") << QByteArray("SCREENSHOT = YES ") << Path() << Shot(true);
    QTest::newRow("no SCREENSHOT line") << QByteArray("IMAGE_PATH=/p/\r\n") << Path("/p/") << Shot();
    // '#' starts a comment only in the first column. " #SCREENSHOT" has no '=' and is skipped,
    // while " #x=1" is a setting whose key is unknown and ignored.
    QTest::newRow("blank then # is a setting line, skipped without =")
        << QByteArray(" #SCREENSHOT\r\nSCREENSHOT=yes\r\n") << Path() << Shot(true);
    QTest::newRow("blank then # with = is not a comment") << QByteArray(" #x=1\r\n") << Path() << Shot();
    QTest::newRow("# comment hides a setting") << QByteArray("#SCREENSHOT=NO\r\n") << Path() << Shot();
    QTest::newRow("line without = skipped") << QByteArray("hello\r\nSCREENSHOT=NO\r\n") << Path() << Shot(false);
    // A later line overrides an earlier one for the same key, and the final "/b" still gains its
    // '/'.
    QTest::newRow("last line wins") << QByteArray("SCREENSHOT=NO\r\nSCREENSHOT=yes\r\nIMAGE_PATH=/a/\r\nIMAGE_PATH=/b\r\n")
                                    << Path("/b/") << Shot(true);
    QTest::newRow("unknown key ignored") << QByteArray("COLOR=red\r\n") << Path() << Shot();
    QTest::newRow("last line without line end") << QByteArray("SCREENSHOT=NO\r\nIMAGE_PATH=/q") << Path("/q/") << Shot(false);
    QTest::newRow("LF line ends") << QByteArray("SCREENSHOT=NO\nIMAGE_PATH=/q/\n") << Path("/q/") << Shot(false);
    // A UTF-8 byte order mark before the first key is skipped, so the key still matches.
    QTest::newRow("UTF-8 mark before the first key") << QByteArray("\xEF\xBB\xBFSCREENSHOT=NO\r\n") << Path() << Shot(false);
    // An empty IMAGE_PATH resets the key to unset, dropping the earlier "/a/", so the default
    // folder applies.
    QTest::newRow("empty IMAGE_PATH keeps the default") << QByteArray("IMAGE_PATH=/a/\r\nIMAGE_PATH=\r\n") << Path() << Shot();
    QTest::newRow("empty file") << QByteArray() << Path() << Shot();
}

void ConfIniTest::parses() {
    QFETCH(QByteArray, text);
    QFETCH(std::optional<std::string>, imagePath);
    QFETCH(std::optional<bool>, screenshot);
    // The view is given an explicit size, so nothing depends on a terminating byte in the
    // QByteArray.
    const AppSettings s = ParseConfIni(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    QCOMPARE(s.imagePath, imagePath);
    QCOMPARE(s.screenshotVisible, screenshot);
}

// A row's expected folder may contain "<dir>", which is replaced by the temporary folder before
// comparing. That folder plus '/' is the default when IMAGE_PATH is absent. In the last row the
// byte 0xFC must arrive as 'ü', so non-UTF-8 text is read as Windows-1252.
void ConfIniTest::windowAppliesSettings_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("imagePath");  // "<dir>" stands for the program folder
    QTest::addColumn<bool>("buttonVisible");
    QTest::newRow("folder and visible") << QByteArray("# c\r\n\r\nimage_path = /pics \r\nScreenshot=yes\r\n")
                                        << QString("/pics/") << true;
    QTest::newRow("hidden") << QByteArray("SCREENSHOT=NO\r\n") << QString("<dir>/") << false;
    QTest::newRow("no SCREENSHOT line") << QByteArray("IMAGE_PATH=/a=b/\r\n") << QString("/a=b/") << true;
    QTest::newRow("Windows-1252 folder name") << QByteArray("IMAGE_PATH=/Bilder f\xFCr mich\r\n")
                                              << QString::fromUtf8("/Bilder für mich/") << true;
}

void ConfIniTest::windowAppliesSettings() {
    QFETCH(QByteArray, text);
    QFETCH(QString, imagePath);
    QFETCH(bool, buttonVisible);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile conf(dir.filePath("conf.ini"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(text);
    conf.close();

    palux::Session session;
    palux::test::ConfigureIn(session, dir.path());
    palux::MainWindow window(session);
    imagePath.replace("<dir>", dir.path());
    QCOMPARE(session.PictureFolder(), imagePath);
    // isVisibleTo is used because the window is never shown. isVisible would be false in every row
    // whatever conf.ini says.
    QCOMPARE(Ui(window).Command1()->isVisibleTo(&window), buttonVisible);
    // Every row expects the same spacecraft id, unaffected by the keys these rows set.
    QCOMPARE(session.Decoder().SpacecraftId, std::uint8_t{106});
}

void ConfIniTest::missingFileLeavesDefaults() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    palux::Session session;
    palux::test::ConfigureIn(session, dir.path());
    palux::MainWindow window(session);
    // With no conf.ini the picture folder is the program folder, here the temporary one, with a
    // trailing '/', and the button is shown.
    QCOMPARE(session.PictureFolder(), dir.path() + "/");
    QVERIFY(Ui(window).Command1()->isVisibleTo(&window));
    // An unreadable conf.ini (here a folder of that name) is the same.
    QVERIFY(QDir(dir.path()).mkdir("conf.ini"));
    // A fresh Session and window are built so the second check reads the folder-named conf.ini
    // instead of reusing the first session's state.
    palux::Session secondSession;
    palux::test::ConfigureIn(secondSession, dir.path());
    palux::MainWindow second(secondSession);
    QCOMPARE(secondSession.PictureFolder(), dir.path() + "/");
    QVERIFY(Ui(second).Command1()->isVisibleTo(&second));
}

// Accepted values are a plain decimal with at most one sign and a '.' point, within -90..90 for
// latitude and -180..180 for longitude, limits included. "+-70", "48,15", "1e1", "nan" and
// out-of-range values are not accepted. An empty value clears an earlier line for that key.
void ConfIniTest::parsesStation_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<std::optional<double>>("lat");
    QTest::addColumn<std::optional<double>>("lon");
    using Deg = std::optional<double>;
    QTest::newRow("both, padded, any case") << QByteArray("station_lat = 48.15 \r\nStation_Lon=\t11.5703\r\n")
                                            << Deg(48.15) << Deg(11.5703);
    QTest::newRow("south and west, signs") << QByteArray("STATION_LAT=-33.5\nSTATION_LON=+-70\nSTATION_LON=-70.25\n")
                                           << Deg(-33.5) << Deg(-70.25);
    QTest::newRow("plus sign, whole degrees") << QByteArray("STATION_LAT=+45\nSTATION_LON=7\n") << Deg(45.0) << Deg(7.0);
    QTest::newRow("limits") << QByteArray("STATION_LAT=-90\nSTATION_LON=180\n") << Deg(-90.0) << Deg(180.0);
    QTest::newRow("beyond the limits") << QByteArray("STATION_LAT=90.01\nSTATION_LON=-180.5\n") << Deg() << Deg();
    QTest::newRow("not a number") << QByteArray("STATION_LAT=48N\nSTATION_LON=eleven\n") << Deg() << Deg();
    QTest::newRow("decimal comma, exponent, nan") << QByteArray("STATION_LAT=48,15\nSTATION_LON=1e1\nSTATION_LON=nan\n")
                                                  << Deg() << Deg();
    QTest::newRow("empty value clears an earlier line") << QByteArray("STATION_LAT=10\nSTATION_LAT=\n") << Deg() << Deg();
    QTest::newRow("last line wins") << QByteArray("STATION_LON=10\nSTATION_LON=20\n") << Deg() << Deg(20.0);
    QTest::newRow("commented out") << QByteArray("#STATION_LAT=10\n") << Deg() << Deg();
}

void ConfIniTest::parsesStation() {
    QFETCH(QByteArray, text);
    QFETCH(std::optional<double>, lat);
    QFETCH(std::optional<double>, lon);
    const AppSettings s = ParseConfIni(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    QCOMPARE(s.stationLatDeg, lat);
    QCOMPARE(s.stationLonDeg, lon);
}

void ConfIniTest::windowTakesStationOnlyWithBothKeys() {
    // Each call gets its own folder, session and window. If conf.ini cannot be created, it returns
    // a point outside the accepted ranges, so the checks below fail instead of passing.
    const auto stationFrom = [](const QByteArray& text) {
        QTemporaryDir dir;
        QFile conf(dir.filePath("conf.ini"));
        if (!conf.open(QIODevice::WriteOnly)) return std::optional<palux::GeoPoint>{palux::GeoPoint{999, 999}};
        conf.write(text);
        conf.close();
        palux::Session session;
        palux::test::ConfigureIn(session, dir.path());
        palux::MainWindow window(session);
        // The map shows the station that conf.ini gives.
        Ui(window).MnuMap()->trigger();
        return Ui(window).Map()->View()->Station();
    };
    const std::optional<palux::GeoPoint> both = stationFrom("STATION_LAT=48.15\r\nSTATION_LON=11.57\r\n");
    QVERIFY(both.has_value());
    QCOMPARE(both->latDeg, 48.15);
    QCOMPARE(both->lonDeg, 11.57);
    // The station is set only when both keys are present and accepted. A latitude alone, or a
    // longitude of 200, leaves it unset.
    QVERIFY(!stationFrom("STATION_LAT=48.15\r\n").has_value());
    QVERIFY(!stationFrom("STATION_LAT=48.15\r\nSTATION_LON=200\r\n").has_value());
}

QTEST_MAIN(ConfIniTest)
#include "conf_ini_test.moc"
