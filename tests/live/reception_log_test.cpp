/*
 * Tests ReceptionLog, which writes each received frame to a KISS log file behind a timestamp
 * frame, by calling Append and Flush and reading back the file's bytes or its decoded records. The
 * cases cover escaping frame bytes again, cutting a reopened file back to its last FEND, daily
 * files named by UTC date with rollover, how the default folder is chosen, and the path and reason
 * reported on failure.
 */
#include "live/reception_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "kiss_bytes.h"
#include "live_frames.h"

namespace palux::test {
namespace {

// The two values are one second apart on either side of a UTC midnight, as the file names in the
// rollover test show.
constexpr std::int64_t kDay1 = 1781395199000;  // 2026-06-13 23:59:59.000 UTC
constexpr std::int64_t kDay2 = 1781395200000;  // 2026-06-14 00:00:00.000 UTC

// Views the array's bytes without copying, so the span is only valid while b lives.
std::span<const std::uint8_t> Span(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

TEST(ReceptionLog, TimestampFrameBeforeEachDataFrameEscapedAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.kss"));
    // An empty folder with a path gives one fixed file; the daily test passes the reverse.
    ReceptionLog log({QString(), path});
    // The frame holds 0xC0 and 0xDB, which KISS must write escaped as DB DC and DB DD; KissFrames
    // builds the expected escaped form.
    const QByteArray frame("\x00\xC0\xDB\x41", 4);
    // Append returns a problem only on failure, so an empty optional means the frame was taken.
    ASSERT_FALSE(log.Append(Span(frame), "2016-10-05 17:49:30.123", kDay1).has_value());
    ASSERT_FALSE(log.Flush().has_value());
    EXPECT_EQ(FileBytes(path), KissFrames({TextTimestampFrame("2016-10-05 17:49:30.123"), frame}));
    // Written through at each flush: visible before the log is closed.
    ASSERT_FALSE(log.Append(Span(frame), "t", kDay1).has_value());
    ASSERT_FALSE(log.Flush().has_value());
    EXPECT_EQ(FileBytes(path), KissFrames({TextTimestampFrame("2016-10-05 17:49:30.123"), frame, TextTimestampFrame("t"), frame}));
}

struct CutCase {
    const char* name;
    QByteArray before;
    QByteArray kept;
    std::size_t records;  // beacons the log gives afterwards
};

TEST(ReceptionLog, ReopenedLogEndingInsideAFrameIsCutBackToItsLastFend) {
    const QByteArray whole = KissFrames({TextTimestampFrame("a"), BeaconFrameBytes(kSpacecraftJ, 1)});
    const QByteArray longPartial = QByteArray(1, '\xC0') + QByteArray(9000, 'x');  // longer than a read block
    // kept is what must survive of before: a trailing partial frame is cut back to just after its
    // last FEND, a file with no FEND is emptied, and records counts beacons including the appended
    // next one.
    const CutCase cases[] = {
        {"complete", whole, whole, 2},
        {"inside a frame", whole + KissFrame(BeaconFrameBytes(kSpacecraftJ, 2)).left(100), whole + QByteArray(1, '\xC0'), 2},
        {"long partial frame", whole + longPartial, whole + QByteArray(1, '\xC0'), 2},
        {"no FEND at all", QByteArray("abc"), QByteArray(), 1},
        {"empty", QByteArray(), QByteArray(), 1},
    };
    const QByteArray next = BeaconFrameBytes(kSpacecraftJ, 3);
    for (const CutCase& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.kss"));
        ASSERT_TRUE(WriteFileBytes(path, c.before));
        ReceptionLog log({QString(), path});
        ASSERT_FALSE(log.Append(Span(next), "b", kDay1).has_value()) << c.name;
        ASSERT_FALSE(log.Flush().has_value()) << c.name;
        EXPECT_EQ(FileBytes(path), c.kept + KissFrames({TextTimestampFrame("b"), next})) << c.name;
        // The partial beacon never decodes; the whole ones do.
        EXPECT_EQ(RecordsOfLog(path.toStdString()).size(), c.records) << c.name;
    }
}

TEST(ReceptionLog, DailyFilesByUtcDateWithRolloverAtMidnight) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs/sub"));  // made when needed
    ReceptionLog log({folder, QString()});
    const QByteArray frame = BeaconFrameBytes(kSpacecraftJ, 1);
    ASSERT_FALSE(log.Append(Span(frame), "1", kDay1).has_value());
    // The file name comes from kDay1's UTC date, and the missing logs/sub folder is created on the
    // first Append.
    EXPECT_EQ(log.Path(), folder + QStringLiteral("/palux-20260613.kss"));
    ASSERT_FALSE(log.Append(Span(frame), "2", kDay2).has_value());  // the day before's frame is written first
    ASSERT_FALSE(log.Flush().has_value());
    EXPECT_EQ(log.Path(), folder + QStringLiteral("/palux-20260614.kss"));
    EXPECT_EQ(RecordsOfLog((folder + QStringLiteral("/palux-20260613.kss")).toStdString()).size(), 1u);
    // The new day's file starts with the frame stamped "2".
    EXPECT_EQ(RecordsOfLog((folder + QStringLiteral("/palux-20260614.kss")).toStdString()).at(0).Time, "2");
}

TEST(ReceptionLog, FolderFromLogPathElseUserDataFolder) {
    EXPECT_EQ(DefaultLogFolder(std::string("/srv/palux/logs")), QStringLiteral("/srv/palux/logs"));
    // Set only for the next check and unset afterwards, so later tests see the usual environment.
    qputenv("XDG_DATA_HOME", "/tmp/palux-data-home");
    EXPECT_EQ(DefaultLogFolder(std::nullopt), QStringLiteral("/tmp/palux-data-home/palux-decoder"));
    qunsetenv("XDG_DATA_HOME");
    // At time zero the name uses the Unix epoch's UTC date.
    EXPECT_EQ(DailyLogName(0), QStringLiteral("palux-19700101.kss"));
}

TEST(ReceptionLog, FailureNamesPathAndReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.filePath(QStringLiteral("file")), "x"));
    const QString path = dir.filePath(QStringLiteral("file/r.kss"));  // a file where a folder should be
    ReceptionLog log({QString(), path});
    const QByteArray frame = BeaconFrameBytes(kSpacecraftJ, 1);
    // Append itself reports the failure without waiting for Flush, with the exact path given and a
    // non-empty reason.
    const auto problem = log.Append(Span(frame), "1", kDay1);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->path, path);
    EXPECT_FALSE(problem->reason.isEmpty());
}

}  // namespace
}  // namespace palux::test
