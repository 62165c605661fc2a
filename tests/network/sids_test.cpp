// Submitting frames to the SatNOGS database, against our own stand-in for
// it (it cannot run here): the fields exactly as the database takes them,
// 201 as success, retries while the server fails, and the bounded queue.
#include "network/sids.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "db_stand_in.h"

namespace palux::test {
namespace {

using Fields = std::vector<std::pair<QString, QString>>;

constexpr std::int64_t kJune1 = 1780300813297;  // 2026-06-01 08:00:13.297 UTC

// Builds a frame with NORAD number 99999 and a given time in Unix milliseconds and payload.
SidsFrame Frame(std::int64_t ms = kJune1, QByteArray bytes = QByteArray::fromHex("86a2404040a0fe0adb")) {
    return {99999, ms, std::move(bytes)};
}

struct FieldCase {
    const char* name;
    SidsStation station;
    SidsFrame frame;
    Fields fields;
};

// The cases cover all four sign combinations. Magnitudes are written with four decimals and an E/W
// or N/S letter. The timestamp is ISO with milliseconds and Z (kJune1 - 297 gives .000). Payload
// hex is upper case. A latitude of -0.00001 rounds to 0.0000 and is written N, not S.
TEST(SidsFields, AreThoseTheDatabaseTakes) {
    const std::vector<FieldCase> cases = {
        {"north east", {"DL0ABC", 48.15, 11.57}, Frame(),
         {{"noradID", "99999"}, {"source", "DL0ABC"}, {"timestamp", "2026-06-01T08:00:13.297Z"},
          {"frame", "86A2404040A0FE0ADB"}, {"locator", "longLat"}, {"longitude", "11.5700E"}, {"latitude", "48.1500N"}}},
        {"south west", {"CE3-XY/P", -33.45678, -70.66666}, Frame(kJune1 - 297),
         {{"noradID", "99999"}, {"source", "CE3-XY/P"}, {"timestamp", "2026-06-01T08:00:13.000Z"},
          {"frame", "86A2404040A0FE0ADB"}, {"locator", "longLat"}, {"longitude", "70.6667W"}, {"latitude", "33.4568S"}}},
        {"north west", {"W1AW", 41.71, -72.73}, Frame(kJune1, QByteArray::fromHex("00ff")),
         {{"noradID", "99999"}, {"source", "W1AW"}, {"timestamp", "2026-06-01T08:00:13.297Z"}, {"frame", "00FF"},
          {"locator", "longLat"}, {"longitude", "72.7300W"}, {"latitude", "41.7100N"}}},
        {"south east, zero rounded", {"VK2ABC", -0.00001, 151.2093}, Frame(),
         {{"noradID", "99999"}, {"source", "VK2ABC"}, {"timestamp", "2026-06-01T08:00:13.297Z"},
          {"frame", "86A2404040A0FE0ADB"}, {"locator", "longLat"}, {"longitude", "151.2093E"}, {"latitude", "0.0000N"}}},
        {"south east", {"ZS6XY", -25.75, 28.19}, Frame(),
         {{"noradID", "99999"}, {"source", "ZS6XY"}, {"timestamp", "2026-06-01T08:00:13.297Z"},
          {"frame", "86A2404040A0FE0ADB"}, {"locator", "longLat"}, {"longitude", "28.1900E"}, {"latitude", "25.7500S"}}},
    };
    // FormFields parses the body back into ordered pairs, so the field order is checked as well as
    // the values.
    for (const FieldCase& c : cases) EXPECT_EQ(FormFields(SidsBody(c.frame, c.station)), c.fields) << c.name;
    // The body as it goes out: form-urlencoded, ':' and '/' escaped.
    EXPECT_EQ(SidsBody(Frame(), {"CE3-XY/P", 48.15, 11.57}),
              "noradID=99999&source=CE3-XY%2FP&timestamp=2026-06-01T08%3A00%3A13.297Z&frame=86A2404040A0FE0ADB"
              "&locator=longLat&longitude=11.5700E&latitude=48.1500N");
}

// The production policy, with backoffs short enough that several retries finish well inside Wait's
// limit.
HttpRetryPolicy QuickRetries() {
    HttpRetryPolicy p = SidsSubmitter::SidsRetryPolicy();
    p.firstBackoffMs = 50;
    p.maxBackoffMs = 200;
    p.timeoutMs = 5000;
    return p;
}

// Runs the event loop until `done` or 10 s.
template <typename Done>
bool Wait(Done done) {
    // The 10 ms timer quits each exec() so done() is checked again; 1000 passes bound the wait to
    // about 10 s, and the result is done() at the end.
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(10);
    for (int k = 0; k < 1000 && !done(); ++k) loop.exec();
    return done();
}

TEST(SidsSubmitter, PostsEachFrameAndCountsA201AsSubmitted) {
    DbStandIn db;
    const SidsStation station{"DL0ABC", 48.15, 11.57};
    SidsSubmitter submitter(QUrl(db.Url() + "/api/telemetry/"), station, QuickRetries());
    submitter.Submit(Frame(kJune1));
    submitter.Submit(Frame(kJune1 + 1000));
    // Submission is asynchronous, so the test waits for the counter rather than checking it
    // straight after Submit.
    ASSERT_TRUE(Wait([&] { return submitter.Counts().submitted == 2; }));
    const auto posts = db.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].target, "/api/telemetry/");
    EXPECT_EQ(posts[0].headers.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(posts[0].body, SidsBody(Frame(kJune1), station));
    // Field 2 is the timestamp; 1000 ms later than kJune1 gives 08:00:14.297.
    EXPECT_EQ(FormFields(posts[1].body)[2].second, "2026-06-01T08:00:14.297Z");
    EXPECT_EQ(submitter.Counts().Unsent(), 0);
}

TEST(SidsSubmitter, TriesAgainWhileTheServerFailsAndDropsWhatItRefuses) {
    DbStandIn db;
    SidsSubmitter submitter(QUrl(db.Url() + "/api/telemetry/"), {"DL0ABC", 48.15, 11.57}, QuickRetries());
    db.QueueAnswer({500, "", {}});
    db.QueueAnswer({429, "", {{"Retry-After", "0"}}});
    db.QueueAnswer({503, "", {}});
    submitter.Submit(Frame(kJune1));
    ASSERT_TRUE(Wait([&] { return submitter.Counts().submitted == 1; }));
    EXPECT_EQ(db.Posts().size(), 4u);  // three failures, then 201
    // A retry resends the identical body.
    EXPECT_EQ(db.Posts()[0].body, db.Posts()[3].body);

    // A 400 is not retried: that frame is dropped, and the next frame still goes through, bringing
    // submitted to 2 in all.
    db.QueueAnswer({400, R"({"detail":"bad frame"})", {}});
    submitter.Submit(Frame(kJune1 + 1));
    submitter.Submit(Frame(kJune1 + 2));
    ASSERT_TRUE(Wait([&] { return submitter.Counts().submitted == 2; }));
    EXPECT_EQ(submitter.Counts().dropped, 1);
    EXPECT_EQ(submitter.Counts().queued, 0);
}

TEST(SidsSubmitter, KeepsABoundedQueueWhileTheServerIsAway) {
    DbStandIn db;
    db.SetRefusing(true);
    // A queue bound of 3: of five frames submitted at once, 3 are queued and 2 are dropped,
    // already counted before any event-loop turn.
    SidsSubmitter submitter(QUrl(db.Url() + "/api/telemetry/"), {"DL0ABC", 48.15, 11.57}, QuickRetries(), 3);
    for (int k = 0; k < 5; ++k) submitter.Submit(Frame(kJune1 + k * 1000));
    EXPECT_EQ(submitter.Counts().queued, 3);
    EXPECT_EQ(submitter.Counts().dropped, 2);
    // Waits until a refused attempt has been reported, before the server comes back.
    ASSERT_TRUE(Wait([&] { return !submitter.LastProblem().isEmpty(); }));
    db.SetRefusing(false);
    submitter.Drain(10000);
    EXPECT_EQ(submitter.Counts().submitted, 3);
    // Unsent here equals the two frames dropped at submission.
    EXPECT_EQ(submitter.Counts().Unsent(), 2);
    // The newest three were kept, in order (the head may have been on its
    // way when the queue filled: then it stays and the next oldest goes).
    const auto posts = db.Posts();
    ASSERT_EQ(posts.size(), 3u);
    // The last post is the fifth frame (kJune1 + 4000 ms, 08:00:17.297), so the newest frame is
    // kept and sent last.
    EXPECT_EQ(FormFields(posts[2].body)[2].second, "2026-06-01T08:00:17.297Z");
}

}  // namespace
}  // namespace palux::test
