// Limits in the session: the file of the chosen spacecraft from conf.ini's
// settings, every record checked once as it is read (files in reading order,
// a live link in arrival order), the events against a reckoning of their
// own, acknowledging, the next record with a violation, a refused file that
// keeps the limits before it, and the staleness of a live link judged by a
// clock of the test's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "kiss_bytes.h"
#include "kiss_server.h"
#include "limits/limits_file.h"
#include "live_frames.h"
#include "session/session.h"

namespace palux::test {
namespace {

constexpr int kBeacons = 12;

std::vector<QByteArray> Frames(std::uint8_t spacecraft, int count, int firstSeed = 1) {
    std::vector<QByteArray> frames;
    for (int k = 0; k < count; ++k) frames.push_back(BeaconFrameBytes(spacecraft, firstSeed + k));
    return frames;
}

QString Number(double v) { return QString::number(v, 'g', 17); }

// One field with limits and what the test expects of it.
struct Watched {
    int field = -1;
    std::vector<double> values;  // of the records, in reading order
};

// The first field of numbers whose values over the records take at least
// four different values: limits between them give events.
Watched FieldThatVaries(const RecordStore& store) {
    for (int f = 0; f < kFieldCount; ++f) {
        if (!IsNumericField(f)) continue;
        Watched w{f, {}};
        std::set<double> distinct;
        for (int n = 1; n <= store.RecordCount; ++n) {
            const double v = store.Record(n).Value[static_cast<std::size_t>(f)];
            w.values.push_back(v);
            if (!std::isnan(v)) distinct.insert(v);
        }
        if (distinct.size() >= 4) return w;
    }
    return {};
}

// The events of one field by a reckoning of the test's own: states by
// comparison in the stated order, a new state reported after `persistence`
// records in a row.
struct Expected {
    std::int64_t record;
    AlarmState state;
};
std::vector<Expected> Reckon(const std::vector<double>& values, double yellowHigh, double redHigh, int persistence) {
    std::vector<Expected> out;
    AlarmState reported = AlarmState::Green, pending = AlarmState::Green;
    int run = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double v = values[k];
        if (std::isnan(v)) continue;
        const AlarmState raw = v > redHigh ? AlarmState::RedHigh : v > yellowHigh ? AlarmState::YellowHigh : AlarmState::Green;
        if (raw == reported) {
            run = 0;
            continue;
        }
        run = raw == pending ? run + 1 : 1;
        pending = raw;
        if (run >= persistence) {
            reported = raw;
            run = 0;
            out.push_back({static_cast<std::int64_t>(k + 1), raw});
        }
    }
    return out;
}

class LimitsSessionTest : public ::testing::Test {
protected:
    void SetUp() override { session.SetForms(RegionalSettings{QLocale::c(), QLocale::c()}); }

    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        if (!WriteFileBytes(path, bytes)) ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }
    // A limits file with yellow_high and red_high for `field`.
    QString LimitsFile(const QString& name, int field, double yellowHigh, double redHigh, int persistence) {
        const QString caption = QString::fromUtf8(kFieldTable[static_cast<std::size_t>(field)].caption.data(),
                                                  static_cast<qsizetype>(kFieldTable[static_cast<std::size_t>(field)].caption.size()));
        return Write(name, ("# for the test\nfield,red_low,yellow_low,yellow_high,red_high,persistence\n" + caption + ",,," +
                            Number(yellowHigh) + "," + Number(redHigh) + "," + QString::number(persistence) + "\n")
                               .toUtf8());
    }
    // Reads the log without limits to learn its values.
    Watched Learn(const QString& log) {
        Session probe;
        probe.Open({log});
        return FieldThatVaries(probe.Records());
    }
    // Limits between the values: most of them above yellow_high, some
    // above red_high, so that runs of a state are long enough for a
    // persistence of 2.
    static std::pair<double, double> Thresholds(const Watched& w, double yellowAt = 0.3, double redAt = 0.7) {
        std::vector<double> sorted;
        for (double v : w.values) {
            if (!std::isnan(v)) sorted.push_back(v);
        }
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double q) { return sorted[static_cast<std::size_t>(q * (sorted.size() - 1))]; };
        return {at(yellowAt), at(redAt)};
    }

    QTemporaryDir dir;
    Session session;
};

TEST_F(LimitsSessionTest, ChecksEachRecordOnceInReadingOrderAgainstTheChosenSpacecraftsFile) {
    // Two files, read in their order: the events number the records across both.
    const std::vector<QByteArray> frames = Frames(kSpacecraftJ, kBeacons);
    const QString first = Write("a.kss", KissFrames(std::vector<QByteArray>(frames.begin(), frames.begin() + 5)));
    const QString second = Write("b.kss", KissFrames(std::vector<QByteArray>(frames.begin() + 5, frames.end())));
    const QString both = Write("both.kss", KissFrames(frames));
    const Watched w = Learn(both);
    ASSERT_GE(w.field, 0);
    // Persistence 1 with red and yellow events; 2 with yellow_high alone (the
    // records' values follow a saw tooth, so that two in a row above a
    // limit happen only for a low one).
    const struct {
        int persistence;
        double yellowAt, redAt;  // places among the sorted values
    } cases[] = {{1, 0.3, 0.7}, {2, 0.3, 1.0}};
    for (const auto& c : cases) {
        const int persistence = c.persistence;
        const auto [yellow, red] = Thresholds(w, c.yellowAt, c.redAt);
        SCOPED_TRACE(persistence);
        LimitsFile("limits.csv", w.field, yellow, red, persistence);
        AppSettings settings;
        settings.file = QDir(dir.path()).filePath("conf.ini").toStdString();
        settings.spacecraft[0].limitsPath = "limits.csv";  // beside conf.ini
        QSignalSpy changed(&session, &Session::limitsChanged);
        session.Configure(settings, dir.path());
        ASSERT_EQ(changed.size(), 1);
        ASSERT_EQ(session.Limits().fields.size(), 1u);
        EXPECT_EQ(session.LimitsFile(), dir.filePath("limits.csv"));
        ASSERT_NE(session.LimitsOf(w.field), nullptr);
        EXPECT_EQ(session.LimitsOf(w.field + 1), nullptr);

        // The window hears of the alarms before the records are shown.
        int eventsWhenLoaded = -1;
        const auto connection = QObject::connect(&session, &Session::recordsLoaded, [&] {
            eventsWhenLoaded = static_cast<int>(session.Alarms().entries.size());
        });
        EXPECT_TRUE(session.Open({second, first}));
        QObject::disconnect(connection);

        const std::vector<Expected> expected = Reckon(w.values, yellow, red, persistence);
        ASSERT_FALSE(expected.empty());
        const AlarmLog& log = session.Alarms();
        EXPECT_EQ(eventsWhenLoaded, static_cast<int>(expected.size()));
        ASSERT_EQ(log.entries.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const AlarmEvent& e = log.entries[k].event;
            EXPECT_EQ(e.record, expected[k].record) << k;
            EXPECT_EQ(e.state, expected[k].state) << k;
            EXPECT_EQ(e.field, w.field);
            EXPECT_EQ(e.value, w.values[static_cast<std::size_t>(e.record - 1)]);
            EXPECT_EQ(e.time, session.Records().Record(static_cast<int>(e.record)).Time);
        }
        // Status: the last reported state, and every record outside a limit counted.
        const std::vector<FieldAlarmStatus> status = session.AlarmStatus();
        ASSERT_EQ(status.size(), 1u);
        EXPECT_EQ(status[0].state, expected.back().state);
        EXPECT_EQ(status[0].sinceRecord, expected.back().record);
        const auto outside = std::count_if(w.values.begin(), w.values.end(), [&](double v) { return v > yellow; });
        EXPECT_EQ(status[0].violations, outside);

        // Read again: the store starts afresh, and so do the events.
        session.Open({first, second});
        EXPECT_EQ(session.Alarms().entries.size(), expected.size());
    }
}

TEST_F(LimitsSessionTest, AcknowledgeAndTheNextRecordWithAViolation) {
    const std::vector<QByteArray> frames = Frames(kSpacecraftJ, kBeacons);
    const QString log = Write("log.kss", KissFrames(frames));
    const Watched w = Learn(log);
    ASSERT_GE(w.field, 0);
    const auto [yellow, red] = Thresholds(w);
    ASSERT_FALSE(session.LoadLimits(LimitsFile("limits.csv", w.field, yellow, red, 1)));
    session.Open({log});

    const std::vector<Expected> expected = Reckon(w.values, yellow, red, 1);
    const auto reds = std::count_if(expected.begin(), expected.end(), [](const Expected& e) { return IsRed(e.state); });
    ASSERT_GT(reds, 0);
    EXPECT_EQ(session.Alarms().UnacknowledgedRed(), reds);
    std::size_t firstRed = 0;
    while (!IsRed(session.Alarms().entries[firstRed].event.state)) ++firstRed;
    QSignalSpy changed(&session, &Session::alarmsChanged);
    session.Acknowledge({firstRed, 999});
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(session.Alarms().entries[firstRed].acknowledged);
    EXPECT_EQ(session.Alarms().UnacknowledgedRed(), reds - 1);
    session.AcknowledgeAll();
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(session.Alarms().UnacknowledgedRed(), 0);

    // Every record above yellow_high, in order, and then nothing.
    std::vector<int> violated;
    for (std::size_t k = 0; k < w.values.size(); ++k) {
        if (w.values[k] > yellow) violated.push_back(static_cast<int>(k + 1));
    }
    std::vector<int> found;
    for (std::optional<int> n = session.NextAlarmRecord(0); n; n = session.NextAlarmRecord(*n)) found.push_back(*n);
    EXPECT_EQ(found, violated);
}

TEST_F(LimitsSessionTest, ARefusedFileKeepsTheLimitsBeforeItAndSaysWhy) {
    const QString good = LimitsFile("good.csv", 10, 1, 2, 1);
    ASSERT_FALSE(session.LoadLimits(good));
    const LimitSet before = session.Limits();
    const QString bad = Write("bad.csv", "field,red_low,yellow_low,yellow_high,red_high,persistence\nNo Such Field,,,1,2,\n");
    QSignalSpy refused(&session, &Session::limitsRefused);
    QSignalSpy changed(&session, &Session::limitsChanged);
    const std::optional<QString> message = session.LoadLimits(bad);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->startsWith(bad + ":2: ")) << message->toStdString();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0][0].toString(), *message);
    EXPECT_EQ(session.LimitsProblem(), *message);
    EXPECT_EQ(changed.size(), 0);
    ASSERT_EQ(session.Limits().fields.size(), before.fields.size());
    EXPECT_EQ(session.Limits().fields[0].field, 10);
    EXPECT_EQ(session.LimitsFile(), good);

    // A file that cannot be read is refused the same way.
    EXPECT_TRUE(session.LoadLimits(dir.filePath("missing.csv")));
    EXPECT_EQ(session.Limits().fields.size(), 1u);
    // Taking a good file again clears the problem; an empty path drops the limits.
    EXPECT_FALSE(session.LoadLimits(good));
    EXPECT_TRUE(session.LimitsProblem().isEmpty());
    EXPECT_FALSE(session.LoadLimits(QString()));
    EXPECT_TRUE(session.Limits().fields.empty());
}

TEST_F(LimitsSessionTest, TheSpacecraftSwitchTakesTheOtherSpacecraftsLimits) {
    std::vector<QByteArray> frames = Frames(kSpacecraftJ, 6);
    for (const QByteArray& f : Frames(kSpacecraftK, 6, 20)) frames.push_back(f);
    const QString log = Write("log.kss", KissFrames(frames));
    AppSettings settings;
    settings.spacecraft[0].limitsPath = LimitsFile("one.csv", 10, 1, 2, 1).toStdString();
    settings.spacecraft[1].limitsPath = Write("two.csv", "field,red_low,yellow_low,yellow_high,red_high,persistence\n")
                                            .toStdString();  // no field has limits
    session.Configure(settings, dir.path());
    session.Open({log});
    EXPECT_EQ(session.Limits().fields.size(), 1u);
    const std::size_t eventsOfOne = session.Alarms().entries.size();

    session.SwitchSpacecraft(kSpacecraftK);
    EXPECT_EQ(session.LimitsFile(), dir.filePath("two.csv"));
    EXPECT_TRUE(session.Limits().fields.empty());
    EXPECT_TRUE(session.Alarms().entries.empty());
    session.SwitchSpacecraft(kSpacecraftJ);
    EXPECT_EQ(session.Limits().fields.size(), 1u);
    EXPECT_EQ(session.Alarms().entries.size(), eventsOfOne);
}

// Pasted text scanned again replaces its records: their events are reckoned afresh.
TEST_F(LimitsSessionTest, PastedRecordsScannedAgainAreCheckedAfresh) {
    const std::vector<QByteArray> frames = Frames(kSpacecraftJ, kBeacons);
    const Watched w = Learn(Write("log.kss", KissFrames(frames)));
    ASSERT_GE(w.field, 0);
    const auto [yellow, red] = Thresholds(w);
    ASSERT_FALSE(session.LoadLimits(LimitsFile("limits.csv", w.field, yellow, red, 1)));
    // A pasted line is the beacon's frame from its tag on.
    const auto paste = [&](int from, int to) -> std::size_t {
        QByteArray text;
        for (int k = from; k < to; ++k) text += frames[static_cast<std::size_t>(k)].mid(24) + "\r\n";
        session.ScanPaste(text.toStdString());
        const std::vector<double> values(w.values.begin() + from, w.values.begin() + to);
        EXPECT_EQ(session.Records().RecordCount, to - from);
        const std::vector<Expected> expected = Reckon(values, yellow, red, 1);
        EXPECT_EQ(session.Alarms().entries.size(), expected.size()) << from;
        for (std::size_t k = 0; k < std::min(expected.size(), session.Alarms().entries.size()); ++k) {
            EXPECT_EQ(session.Alarms().entries[k].event.record, expected[k].record);
            EXPECT_EQ(session.Alarms().entries[k].event.state, expected[k].state);
        }
        return expected.size();
    };
    const std::size_t firstEvents = paste(0, kBeacons);
    EXPECT_GT(firstEvents, 0u);
    paste(kBeacons / 2, kBeacons);
    paste(0, kBeacons / 3);
}

TEST_F(LimitsSessionTest, ALiveLinkIsCheckedInArrivalOrderAndGoesStaleWithoutBeacons) {
    const std::vector<QByteArray> frames = Frames(kSpacecraftJ, kBeacons);
    const Watched w = Learn(Write("log.kss", KissFrames(frames)));
    ASSERT_GE(w.field, 0);
    const auto [yellow, red] = Thresholds(w);
    AppSettings settings;
    settings.staleMinutes = 20;
    settings.spacecraft[0].limitsPath = LimitsFile("limits.csv", w.field, yellow, red, 1).toStdString();
    session.Configure(settings, dir.path());
    QDateTime now = QDateTime(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);
    session.SetClock([&now] { return now; });

    ScriptedKissServer server;
    ASSERT_TRUE(server.Listening());
    // All beacons but the last at once; the last a while later.
    ScriptedKissServer::Session script;
    script.pieces = {KissFrames(std::vector<QByteArray>(frames.begin(), frames.end() - 1)), KissFrames({frames.back()})};
    script.closeAtEnd = false;
    script.pauseMs = 1500;
    server.Add(script);
    LinkPlaces places;
    places.log = ReceptionLogPlace{QString(), dir.filePath("reception.kss")};
    places.timings.firstDelayMs = 60000;
    session.SetLinkPlaces(places);
    QSignalSpy stale(&session, &Session::staleChanged);

    LinkSettings link;
    link.port = server.Port();
    session.Connect(link);
    EXPECT_FALSE(session.Stale());
    // Twenty minutes after the connect without a beacon: stale.
    now = now.addSecs(20 * 60);
    session.CheckStale();
    EXPECT_TRUE(session.Stale());
    ASSERT_EQ(stale.size(), 1);
    EXPECT_TRUE(stale[0][0].toBool());

    ASSERT_TRUE(QTest::qWaitFor([&] { return session.LiveReceived() == kBeacons - 1; }, 20000));
    EXPECT_FALSE(session.Stale());  // a beacon arrived
    ASSERT_EQ(stale.size(), 2);
    ASSERT_TRUE(session.LastBeaconAt());
    EXPECT_EQ(*session.LastBeaconAt(), now);
    now = now.addSecs(20 * 60 - 1);
    session.CheckStale();
    EXPECT_FALSE(session.Stale());
    now = now.addSecs(1);
    session.CheckStale();
    EXPECT_TRUE(session.Stale());

    ASSERT_TRUE(QTest::qWaitFor([&] { return session.LiveReceived() == kBeacons; }, 20000));
    EXPECT_FALSE(session.Stale());
    // The events are those of the records in arrival order.
    const std::vector<Expected> expected = Reckon(w.values, yellow, red, 1);
    ASSERT_EQ(session.Alarms().entries.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(session.Alarms().entries[k].event.record, expected[k].record);
        EXPECT_EQ(session.Alarms().entries[k].event.state, expected[k].state);
    }

    now = now.addSecs(3600);
    session.Disconnect();
    session.CheckStale();  // no link: never stale
    EXPECT_FALSE(session.Stale());
}

}  // namespace
}  // namespace palux::test
