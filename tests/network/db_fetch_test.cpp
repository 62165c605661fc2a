// Downloading the network's frames, against our own stand-in for the
// SatNOGS database (it cannot run here): paging with "next", a 429 with
// Retry-After, a 500 followed by success, and answers that end the download.
#include "network/db_fetch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "db_stand_in.h"
#include "network_frames.h"

namespace palux::test {
namespace {

// A 50 ms first backoff and at most 2 retries keep failing cases short; "tried 3 times" in a later
// test is the first try plus these two retries.
HttpRetryPolicy QuickRetries() {
    HttpRetryPolicy p;
    p.firstBackoffMs = 50;
    p.maxRetries = 2;
    p.timeoutMs = 10000;
    return p;
}

// Fetch asks the given server for NORAD number 99999 with a fixed token, runs a local event loop
// until finished or 30 s, then returns the result.
FetchResult Fetch(const DbStandIn& db, HttpRetryPolicy policy = QuickRetries(), QString from = {}, QString to = {}) {
    FetchRequest request;
    // The server URL gets a trailing slash before the path is added.
    request.server = db.Url() + "/";
    request.norad = 99999;
    request.from = std::move(from);
    request.to = std::move(to);
    request.token = "secret-key-123";
    TelemetryFetch fetch(request, policy);
    QEventLoop loop;
    // The queued connection delivers quit only once the loop runs; a quit made before exec would
    // be lost if finished came straight out of Start.
    QObject::connect(&fetch, &TelemetryFetch::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // A guard so a fetch that never finishes cannot block the test; Result is read whatever state
    // it reached.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    fetch.Start();
    loop.exec();
    return fetch.Result();
}

// The frames as the download gives them: time text and bytes, oldest first.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Frames(const FetchResult& r) {
    // Both Frames overloads reduce frames to (time, bytes) pairs, so downloaded and generated
    // frames compare with EXPECT_EQ.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    for (const FetchedFrame& f : r.frames) out.emplace_back(f.time, f.bytes);
    return out;
}
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Frames(const std::vector<NetFrame>& frames) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    for (const NetFrame& f : frames) out.emplace_back(f.time, f.bytes);
    return out;
}

// Three pages of 25, 25 and 10, newest first as the database gives them.
std::vector<QByteArray> ThreePages(const std::vector<NetFrame>& frames) {
    // With 60 frames the pages hold indices 35–60, 10–35 and 0–10, newest first within each.
    const std::size_t n = frames.size();
    return {QByteArray::fromStdString(ApiResultsNewestFirst(frames, n - 25, n)),
            QByteArray::fromStdString(ApiResultsNewestFirst(frames, n - 50, n - 25)),
            QByteArray::fromStdString(ApiResultsNewestFirst(frames, 0, n - 50))};
}

std::vector<NetFrame> SixtyFrames() {
    // Resizing keeps exactly 60 frames for the page arithmetic in ThreePages.
    auto frames = GeneratedNetFrames(60);
    frames.resize(60);
    return frames;
}

TEST(TelemetryFetch, FollowsNextToTheLastPageAndGivesTheFramesOldestFirst) {
    DbStandIn db;
    const auto frames = SixtyFrames();
    db.SetPages(ThreePages(frames));
    const FetchResult r = Fetch(db, QuickRetries(), "2016-10-05T00:00:00Z", "2016-10-06T00:00:00Z");
    EXPECT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
    EXPECT_EQ(r.pages, 3);
    // The pages come newest first, but the result must list all 60 frames oldest first.
    EXPECT_EQ(Frames(r), Frames(frames));
    const auto requests = db.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const StandInRequest& q : requests) {
        EXPECT_EQ(q.method, "GET");
        // The token goes in the header as "Token " plus the token.
        EXPECT_EQ(q.headers.at("authorization"), "Token secret-key-123");
        EXPECT_EQ(QueryValue(q.target, "satellite"), "99999");
        EXPECT_EQ(QueryValue(q.target, "start"), "2016-10-05T00:00:00Z");
        EXPECT_EQ(QueryValue(q.target, "end"), "2016-10-06T00:00:00Z");
    }
    EXPECT_TRUE(requests[0].target.startsWith("/api/telemetry/?"));
    // The third request follows the second page's next link, which carries cursor 2.
    EXPECT_EQ(QueryValue(requests[2].target, "cursor"), "2");
}

TEST(TelemetryFetch, WaitsAsRetryAfterSaysAndTriesAgainAfterA500) {
    DbStandIn db;
    const auto frames = SixtyFrames();
    db.SetPages(ThreePages(frames));
    // Queued answers are served before the pages, so page 1 first gets a 500; one retry makes 4
    // requests.
    db.QueueAnswer({500, R"({"detail":"oops"})", {}});  // page 1: a server error, then success
    const FetchResult first = Fetch(db);
    EXPECT_TRUE(first.failure.isEmpty()) << first.failure.toStdString();
    EXPECT_EQ(Frames(first), Frames(frames));
    EXPECT_EQ(db.Requests().size(), 4u);

    DbStandIn throttled;
    throttled.SetPages(ThreePages(frames));
    // Retry-After of 1 s, so the fetch must wait at least about 900 ms before asking again.
    throttled.QueueAnswer({429, R"({"detail":"Request was throttled."})", {{"Retry-After", "1"}}});
    QElapsedTimer clock;
    clock.start();
    HttpRetryPolicy policy = QuickRetries();
    policy.firstBackoffMs = 10;  // the wait below can only come from Retry-After
    const FetchResult second = Fetch(throttled, policy);
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_TRUE(second.failure.isEmpty()) << second.failure.toStdString();
    EXPECT_EQ(Frames(second), Frames(frames));
    const auto requests = throttled.Requests();
    ASSERT_EQ(requests.size(), 4u);
    // The retry asks for the same target, not the next page.
    EXPECT_EQ(requests[0].target, requests[1].target);  // the same page asked again
}

TEST(TelemetryFetch, EndsWithWhatFailedAndKeepsTheFramesBefore) {
    const auto frames = SixtyFrames();
    struct Case {
        const char* name;
        std::vector<StandInAnswer> answers;  // given to the second page's requests
        QString failure;
    };
    // Three server errors exhaust the two retries; the 401 ends at once and quotes the detail; a
    // next link back to cursor 1 repeats the page; HTML cannot be read as JSON.
    const std::vector<Case> cases = {
        {"server errors to the end", {{500, "", {}}, {503, "", {}}, {500, "", {}}},
         "page 2: HTTP 500 Internal Server Error (tried 3 times)"},
        {"token refused", {{401, R"({"detail":"Invalid token."})", {}}}, "page 2: HTTP 401 Unauthorized (Invalid token.)"},
        {"next leads back", {{200, R"({"next":"/api/telemetry/?satellite=99999&cursor=1","results":[]})", {}}},
         "page 2: its \"next\" leads back to the same page"},
        {"not the API's JSON", {{200, "<html>", {}}},
         "page 2: the answer is not the API's JSON: JSON not readable at byte offset 0: a page object or an array of "
         "results expected"},
    };
    for (const Case& c : cases) {
        DbStandIn db;
        db.SetPages(ThreePages(frames));
        // The first page is answered by a queued copy of itself, then the failures.
        db.QueueAnswer({200,
                        R"({"next":")" + db.Url().toUtf8() + R"(/api/telemetry/?satellite=99999&cursor=1","previous":null,"results":[)" +
                            QByteArray::fromStdString(ApiResultsNewestFirst(frames, 35, 60)) + "]}",
                        {}});
        // The failure answers are queued after the first page's copy, so they answer the second
        // page's requests.
        for (const StandInAnswer& a : c.answers) db.QueueAnswer(a);
        const FetchResult r = Fetch(db);
        EXPECT_EQ(r.failure, c.failure) << c.name;
        // The failure keeps the first page's 25 frames, indices 35 to 60.
        EXPECT_EQ(Frames(r), Frames(std::vector<NetFrame>(frames.begin() + 35, frames.end()))) << c.name;
    }
}

TEST(TelemetryFetch, ReadsABareArrayAndCountsResultsItCannotRead) {
    DbStandIn db;
    const auto frames = SixtyFrames();
    // One result has three hex digits and one has no timestamp; they follow the 10 good results,
    // so they are results 10 and 11 when counting from 0.
    const std::string bad = R"({"frame":"0A1","timestamp":"2026-06-01T08:00:13Z"},{"frame":"00"})";
    // A single page without a next link, so r.pages must be 1.
    db.SetPages({QByteArray::fromStdString(ApiResultsNewestFirst(frames, 0, 10) + "," + bad)}, true);
    const FetchResult r = Fetch(db);
    EXPECT_TRUE(r.failure.isEmpty());
    EXPECT_EQ(r.pages, 1);
    EXPECT_EQ(Frames(r), Frames(std::vector<NetFrame>(frames.begin(), frames.begin() + 10)));
    // Unreadable results are counted and described but do not make the fetch fail.
    EXPECT_EQ(r.unreadable, 2);
    EXPECT_EQ(r.unreadableTexts, (std::vector<std::string>{"page 1, result 10: odd number of hex digits (3)",
                                                           "page 1, result 11: no timestamp"}));
}

TEST(TelemetryFetch, TimesOnTheCommandLine) {
    // A bare date gets midnight UTC, missing seconds become :00, an offset is converted to UTC,
    // and unreadable text gives an empty string.
    EXPECT_EQ(ApiTimeText("2026-06-01"), "2026-06-01T00:00:00Z");
    EXPECT_EQ(ApiTimeText("2026-06-01T08:00"), "2026-06-01T08:00:00Z");
    EXPECT_EQ(ApiTimeText("2026-06-01T08:00:13Z"), "2026-06-01T08:00:13Z");
    EXPECT_EQ(ApiTimeText("2026-06-01T10:00:13+02:00"), "2026-06-01T08:00:13Z");
    EXPECT_EQ(ApiTimeText("yesterday"), "");
    FetchRequest r;
    r.norad = 42;
    // With no server set, the first page uses the default host with only the satellite parameter
    // and no start or end.
    EXPECT_EQ(FirstPageUrl(r).toString(), "https://db.satnogs.org/api/telemetry/?satellite=42");
}

}  // namespace
}  // namespace palux::test
