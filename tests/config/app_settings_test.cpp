/*
 * Checks how conf.ini text becomes AppSettings. With ParseConfIni, an optional field stays empty
 * when its key is absent, a refused value becomes a problem with its line and key, and the last
 * line of a key wins. LoadAppSettings must prefer a conf.ini beside the given program folder over
 * one under XDG_CONFIG_HOME/palux-decoder, and must record the chosen path in file.
 * ReadAppSettings is tested on a folder standing in for the file and on text that is not UTF-8.
 * ScopedEnv and Write prepare the environment variable and files for the lookup tests, and
 * ScopedEnv restores the variable afterwards.
 */
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "config/app_settings.h"

namespace palux {
namespace {

// A thin wrapper so each case reads as Parse(text); the literals passed in outlive the call, so
// the string_view stays valid.
AppSettings Parse(std::string_view text) { return ParseConfIni(text); }

// The keys of the later features: each value as the program takes it.
TEST(ConfIni, TakesTheKeysOfEachFeature) {
    // The text mixes CRLF and LF endings, key case, blanks around '=', a trailing blank, a leading
    // zero and a leading '+'. The expectations show that keys match in any case and values are
    // trimmed, so 099902 reads as 99902 and +145825000.5 as a number. Paths and the callsign keep
    // their text as written, so '~' is not expanded and lower case stays.
    const AppSettings s = Parse(
        "STATION_HEIGHT_M = 512.5\r\n"
        "limits_palux1=/etc/palux/limits-1.csv\r\n"
        "LIMITS_PALUX2 = C:\\Limits 2.csv \r\n"
        "STALE_MINUTES=45\n"
        "NORAD_ID_PALUX1=99901\n"
        "NORAD_ID_PALUX2=099902\n"
        "CALLSIGN=dl0abc/p\n"
        "BEACON_HZ_PALUX1=435525000\n"
        "BEACON_HZ_PALUX2=+145825000.5\n"
        "TLE_PATH=~/palux.tle\n");
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(s.stationHeightM, 512.5);
    EXPECT_EQ(s.staleMinutes, 45);
    EXPECT_EQ(s.callsign, "dl0abc/p");  // as written
    EXPECT_EQ(s.tlePath, "~/palux.tle");
    // The PALUX1 keys land on kSpacecraftJ and the PALUX2 keys on kSpacecraftK, both reached
    // through For.
    EXPECT_EQ(s.For(kSpacecraftJ).limitsPath, "/etc/palux/limits-1.csv");
    EXPECT_EQ(s.For(kSpacecraftK).limitsPath, "C:\\Limits 2.csv");
    EXPECT_EQ(s.For(kSpacecraftJ).noradId, 99901u);
    EXPECT_EQ(s.For(kSpacecraftK).noradId, 99902u);
    EXPECT_EQ(s.For(kSpacecraftJ).beaconHz, 435525000.0);
    EXPECT_EQ(s.For(kSpacecraftK).beaconHz, 145825000.5);
}

// A comment line alone gives no problem, every optional stays empty, and staleMinutes takes its
// default of 20.
TEST(ConfIni, DefaultsWithoutTheKeys) {
    const AppSettings s = Parse("# nothing set\r\n");
    EXPECT_EQ(s.staleMinutes, 20);
    EXPECT_FALSE(s.stationHeightM);
    EXPECT_FALSE(s.callsign);
    EXPECT_FALSE(s.tlePath);
    for (const SpacecraftSettings& c : s.spacecraft) {
        EXPECT_FALSE(c.limitsPath);
        EXPECT_FALSE(c.noradId);
        EXPECT_FALSE(c.beaconHz);
    }
    EXPECT_TRUE(s.problems.empty());
}

// A value a key cannot take is a problem with its line, and leaves the
// default, undoing an earlier line of the key.
struct RefusedCase {
    // The whole conf.ini text of the case.
    const char* text;
    int line;
    // The key as the problem reports it, in upper case even when the line spells it in lower case,
    // as station_lat does.
    const char* key;
};

class RefusedValue : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedValue, IsAProblemAndLeavesTheDefault) {
    const RefusedCase& c = GetParam();
    const AppSettings s = Parse(c.text);
    ASSERT_EQ(s.problems.size(), 1u) << c.text;
    EXPECT_EQ(s.problems[0].line, c.line);
    EXPECT_EQ(s.problems[0].key, c.key);
    // A default-constructed AppSettings supplies the defaults, so the test does not restate them.
    const AppSettings none;
    EXPECT_EQ(s.stationLatDeg, none.stationLatDeg);
    EXPECT_EQ(s.stationHeightM, none.stationHeightM);
    EXPECT_EQ(s.staleMinutes, none.staleMinutes);
    EXPECT_EQ(s.callsign, none.callsign);
    EXPECT_EQ(s.For(kSpacecraftJ).noradId, std::nullopt);
    EXPECT_EQ(s.For(kSpacecraftK).noradId, std::nullopt);
    EXPECT_EQ(s.For(kSpacecraftJ).beaconHz, std::nullopt);
}

// Rules pinned by these cases: latitude 91 is refused, a height of 9000.5 or in exponent form is
// refused, and stale minutes must be whole and from 1 to 1440. A callsign may not contain a blank
// and a 21-character one is refused. A NORAD ID may not carry '+', must be above 0 and is refused
// at 1000000000 and at 4294967296. A beacon value may not carry a unit and is refused at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedValue,
    ::testing::Values(RefusedCase{"STATION_LAT=10\nstation_lat=91\n", 2, "STATION_LAT"},
                      RefusedCase{"STATION_HEIGHT_M=9000.5\n", 1, "STATION_HEIGHT_M"},
                      RefusedCase{"STATION_HEIGHT_M=1e3\n", 1, "STATION_HEIGHT_M"},
                      RefusedCase{"STALE_MINUTES=30\r\nSTALE_MINUTES=0\r\n", 2, "STALE_MINUTES"},
                      RefusedCase{"STALE_MINUTES=1441\n", 1, "STALE_MINUTES"},
                      RefusedCase{"STALE_MINUTES=-5\n", 1, "STALE_MINUTES"},
                      RefusedCase{"STALE_MINUTES=2.5\n", 1, "STALE_MINUTES"},
                      RefusedCase{"# x\n\nCALLSIGN=DL0 ABC\n", 3, "CALLSIGN"},
                      RefusedCase{"CALLSIGN=ABCDEFGHIJKLMNOPQRSTU\n", 1, "CALLSIGN"},
                      RefusedCase{"NORAD_ID_PALUX1=+5\n", 1, "NORAD_ID_PALUX1"},
                      RefusedCase{"NORAD_ID_PALUX2=0\n", 1, "NORAD_ID_PALUX2"},
                      RefusedCase{"NORAD_ID_PALUX2=1000000000\n", 1, "NORAD_ID_PALUX2"},
                      RefusedCase{"NORAD_ID_PALUX1=4294967296\n", 1, "NORAD_ID_PALUX1"},
                      RefusedCase{"BEACON_HZ_PALUX1=435.5 MHz\n", 1, "BEACON_HZ_PALUX1"},
                      RefusedCase{"BEACON_HZ_PALUX1=0\n", 1, "BEACON_HZ_PALUX1"}));

// A later good line of a key takes back an earlier problem: STALE_MINUTES=soon is undone by =5. An
// empty CALLSIGN= after a refused one leaves the callsign unset with no problem.
TEST(ConfIni, ALaterGoodLineTakesBackTheProblem) {
    const AppSettings s = Parse("STALE_MINUTES=soon\nSTALE_MINUTES=5\nCALLSIGN=a b\nCALLSIGN=\n");
    EXPECT_TRUE(s.problems.empty());
    EXPECT_EQ(s.staleMinutes, 5);
    EXPECT_FALSE(s.callsign);
}

// Problems stay in line order. ProblemText starts with conf.ini when no name is given and with the
// given path otherwise, then gives the line, key=value as written, and the rule that was broken.
TEST(ConfIni, ProblemsInLineOrderWithTheirText) {
    const AppSettings s = Parse("STALE_MINUTES=x\nSTATION_LON=200\n");
    ASSERT_EQ(s.problems.size(), 2u);
    EXPECT_EQ(ProblemText(s.problems[0]),
              "conf.ini line 1: STALE_MINUTES=x is ignored: it needs whole minutes from 1 to 1440");
    EXPECT_EQ(ProblemText(s.problems[1], "/etc/conf.ini"),
              "/etc/conf.ini line 2: STATION_LON=200 is ignored: it needs decimal degrees from -180 to 180");
}

// Sets an environment variable for the life of one test.
class ScopedEnv {
public:
    // Records whether the variable was set, as well as its old value, so the destructor can tell
    // an unset variable from an empty one.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    // Puts back the old value, or unsets the variable if it had none, so later tests see the
    // environment unchanged.
    ~ScopedEnv() {
        if (had_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    QByteArray old_;
    bool had_;
};

// Creates any missing parent folders first; returns true only when the file opened and every byte
// was written.
bool Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// With only the per-user file present, that file is read; once a conf.ini exists in the program
// folder, it is taken instead. file holds the chosen path in the 8-bit form QFile::encodeName
// gives.
TEST(AppSettingsLookup, BesideTheProgramFirstElseTheUsersFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = dir.filePath("bin");
    const QString user = dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(program));
    // Points the per-user folder into the temporary folder, so real user settings cannot affect
    // the result.
    const ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(user));
    ASSERT_TRUE(Write(user + "/palux-decoder/conf.ini", "LOG_PATH=/user/logs\r\n"));

    AppSettings s = LoadAppSettings(program);
    EXPECT_EQ(s.logPath, "/user/logs");
    EXPECT_EQ(s.file, QFile::encodeName(user + "/palux-decoder/conf.ini").toStdString());

    ASSERT_TRUE(Write(program + "/conf.ini", "LOG_PATH=/beside/logs\r\n"));
    s = LoadAppSettings(program);
    EXPECT_EQ(s.logPath, "/beside/logs");
    EXPECT_EQ(s.file, QFile::encodeName(program + "/conf.ini").toStdString());
}

// With neither file present, file stays empty and there is no problem: a missing conf.ini is not
// an error.
TEST(AppSettingsLookup, NoFileGivesTheDefaultsWithoutProblems) {
    QTemporaryDir dir;
    const ScopedEnv xdg("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("none")));
    const AppSettings s = LoadAppSettings(dir.path());
    EXPECT_TRUE(s.file.empty());
    EXPECT_TRUE(s.problems.empty());
    EXPECT_FALSE(s.logPath);
    EXPECT_EQ(s.staleMinutes, kDefaultStaleMinutes);
}

TEST(AppSettingsLookup, AFolderNamedConfIniIsAProblemOfTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("conf.ini"));
    const AppSettings s = ReadAppSettings(dir.filePath("conf.ini"));
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_EQ(s.problems[0].line, 0);
    EXPECT_EQ(ProblemText(s.problems[0], s.file), s.file + ": cannot be read: it is a folder");
}

// The first two lines hold bytes that are not UTF-8, so the whole file is converted from
// Windows-1252, including TLE_PATH, whose bytes alone would have been valid UTF-8.
TEST(AppSettingsLookup, Windows1252TextWhenNotUtf8) {
    QTemporaryDir dir;
    const QString path = dir.filePath("conf.ini");
    ASSERT_TRUE(Write(path, "LOG_PATH=/M\xFCnchen\r\nCALLSIGN=DL0\xC4\r\nTLE_PATH=/\xC3\xA9t\xC3\xA9\r\n"));
    const AppSettings s = ReadAppSettings(path);
    EXPECT_EQ(s.logPath, "/M\xC3\xBCnchen");
    // The file as a whole is Windows-1252 once any of it is not UTF-8.
    EXPECT_EQ(s.tlePath, "/\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9");
    ASSERT_EQ(s.problems.size(), 1u);  // "Ä" is no callsign character
    EXPECT_EQ(s.problems[0].key, "CALLSIGN");
}

}  // namespace
}  // namespace palux
