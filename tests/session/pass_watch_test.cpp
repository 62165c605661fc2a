// The passes the session watches: the chosen spacecraft's element set from
// TLE_PATH or a loaded file, with conf.ini's station, found ahead of a clock.
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "decoding/spacecraft.h"
#include "orbit/earth_frame.h"
#include "orbit/passes.h"
#include "orbit/tle.h"
#include "session/pass_watch.h"
#include "session/session.h"

namespace palux {
namespace {

const std::string kTleFile = PALUX_ORBIT_TEST_DATA "/palux.tle";
constexpr double kNow = 1796565600.0;  // 2026-12-06 14:00 UTC, near the sets' epochs
const GeoPosition kMunich{48.15, 11.57, 520.0};

Tle SetOf(int norad) {
    const TleReadResult read = ReadTleFile(kTleFile);
    EXPECT_FALSE(read.error);
    return *FindTleByNorad(read.sets, norad);
}

AppSettings WithOrbit(std::optional<std::string> tlePath, bool station = true) {
    AppSettings settings;
    settings.tlePath = std::move(tlePath);
    if (station) {
        settings.stationLatDeg = kMunich.latDeg;
        settings.stationLonDeg = kMunich.lonDeg;
        settings.stationHeightM = kMunich.heightM;
    }
    return settings;
}

// The watch gives what a search from the clock's time gives, drops each pass
// once it has ended, and searches again when the clock goes back.
TEST(PassWatchTest, FollowsTheClockPassByPass) {
    const Tle tle = SetOf(99901);
    PassWatch watch;
    watch.Set(tle, kMunich);
    const std::vector<Pass> expected =
        FindPasses(Sgp4(tle), MakeStation(kMunich), {kNow, kNow + kPassWatchHours * 3600.0, 0.0});
    ASSERT_GE(expected.size(), 4u);

    std::vector<Pass> first = watch.PassesAfter(kNow);
    ASSERT_EQ(first.size(), expected.size());
    EXPECT_NEAR(first.front().aos.unixSeconds, expected.front().aos.unixSeconds, 1e-6);

    // One second after the first pass ended, it has left the list.
    const double afterFirst = expected[0].los.unixSeconds + 1.0;
    const std::vector<Pass>& later = watch.PassesAfter(afterFirst);
    ASSERT_FALSE(later.empty());
    EXPECT_NEAR(later.front().aos.unixSeconds, expected[1].aos.unixSeconds, 1e-6);

    // A clock set back finds the first pass again.
    EXPECT_NEAR(watch.PassesAfter(kNow).front().aos.unixSeconds, expected[0].aos.unixSeconds, 1e-6);

    // Past the span searched, the passes come from a new search.
    const double dayThree = kNow + 72 * 3600.0;
    const std::vector<Pass> ahead = FindPasses(Sgp4(tle), MakeStation(kMunich), {dayThree, dayThree + 48 * 3600.0, 0.0});
    ASSERT_FALSE(ahead.empty());
    EXPECT_NEAR(watch.PassesAfter(dayThree).front().aos.unixSeconds, ahead.front().aos.unixSeconds, 1e-6);
}

TEST(PassWatchTest, NoPassesWithoutASetOrAStation) {
    PassWatch watch;
    EXPECT_TRUE(watch.PassesAfter(kNow).empty());
    watch.Set(SetOf(99901), std::nullopt);
    EXPECT_TRUE(watch.PassesAfter(kNow).empty());
    watch.Set(std::nullopt, kMunich);
    EXPECT_TRUE(watch.PassesAfter(kNow).empty());
}

// Which set the session takes from TLE_PATH: the chosen spacecraft's by its
// name, by conf.ini's NORAD_ID when that is given, and again after a switch.
TEST(SessionOrbitTest, ChoosesTheSpacecraftsSetFromTlePath) {
    Session session;
    QSignalSpy changed(&session, &Session::passesChanged);
    session.Configure(WithOrbit(kTleFile), QString());
    EXPECT_GE(changed.count(), 1);
    ASSERT_TRUE(session.SpacecraftTle());
    EXPECT_EQ(session.SpacecraftTle()->norad, 99901);
    EXPECT_TRUE(session.WatchesPasses());
    EXPECT_TRUE(session.TleProblem().isEmpty());
    EXPECT_FALSE(session.PassesAfter(kNow).empty());

    session.SwitchSpacecraft(kSpacecraftK);
    ASSERT_TRUE(session.SpacecraftTle());
    EXPECT_EQ(session.SpacecraftTle()->norad, 99902);

    AppSettings byNumber = WithOrbit(kTleFile);
    byNumber.spacecraft[1].noradId = 99901;  // PALUX-2's set is the one numbered 99901
    session.Configure(byNumber, QString());
    EXPECT_EQ(session.SpacecraftTle()->norad, 99901);
}

TEST(SessionOrbitTest, AFileThatCannotBeUsedIsSaidAndGivesNoPasses) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string missing = dir.filePath("missing.tle").toStdString();
    Session session;
    session.Configure(WithOrbit(missing), QString());
    EXPECT_FALSE(session.SpacecraftTle());
    EXPECT_FALSE(session.WatchesPasses());
    EXPECT_TRUE(session.TleProblem().startsWith(QString::fromStdString(missing + ": cannot be read: ")))
        << session.TleProblem().toStdString();

    // Without a station there is a set but nothing to watch from.
    session.Configure(WithOrbit(kTleFile, false), QString());
    EXPECT_TRUE(session.TleProblem().isEmpty());
    EXPECT_TRUE(session.SpacecraftTle());
    EXPECT_FALSE(session.WatchesPasses());
    EXPECT_TRUE(session.PassesAfter(kNow).empty());
}

// A set loaded by the user replaces TLE_PATH's; a file of one set serves
// whichever spacecraft is chosen.
TEST(SessionOrbitTest, ALoadedSetBecomesTheSessions) {
    Session session;
    session.Configure(WithOrbit(std::nullopt), QString());
    EXPECT_FALSE(session.WatchesPasses());
    QSignalSpy changed(&session, &Session::passesChanged);
    session.UseTles({SetOf(99902)});
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(session.SpacecraftTle());
    EXPECT_EQ(session.SpacecraftTle()->norad, 99902);
    EXPECT_TRUE(session.WatchesPasses());
}

}  // namespace
}  // namespace palux
