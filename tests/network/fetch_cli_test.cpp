// palux-fetch as the built program, against our own stand-in for the
// SatNOGS database (it cannot run here).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "db_stand_in.h"
#include "network_frames.h"
#include "readers/kiss_reader.h"
#include "readers/network_files.h"
#include "run_tool.h"

namespace palux::test {
namespace {

// The token goes into the tool's environment by default, and both runs of the first test search
// stdout and stderr for it, so any echo of the secret fails the test.
constexpr char kToken[] = "tok-5f3a9c-never-shown";

// Runs the built tool inside dir; the default environment carries kToken, so a caller must pass
// its own env string to run with any other key setting.
ToolRun Fetch(const std::vector<std::string>& args, const std::filesystem::path& dir,
              const std::string& env = std::string("SATNOGS_DB_TOKEN=") + kToken) {
    return RunTool(PALUX_FETCH_EXE, args, dir, env);
}

// Splits frames [first, last) into pages of at most 25, newest page first and each newest first.
// For 0..40: end=40 gives begin=15, then end=15 gives begin=0, so the pages are 25 and 15 frames.
// For 20..70 they are [45,70) and [20,45), 25 each. If last <= first the result is empty.
std::vector<QByteArray> Pages(const std::vector<NetFrame>& frames, std::size_t first, std::size_t last) {
    std::vector<QByteArray> pages;
    for (std::size_t end = last; end > first;) {
        const std::size_t begin = end - std::min<std::size_t>(25, end - first);
        pages.push_back(QByteArray::fromStdString(ApiResultsNewestFirst(frames, begin, end)));
        end = begin;
    }
    return pages;
}

TEST(PaluxFetch, WritesTheFramesAsOurReceptionLogAndAddsOnlyNewOnes) {
    TempDir dir;
    DbStandIn db;
    auto frames = GeneratedNetFrames(70);
    // Pins the count to 70 so that the slices up to index 70 below stay in range.
    frames.resize(70);
    // The first run sees frames 0..40, served as the two pages traced in Pages.
    db.SetPages(Pages(frames, 0, 40));
    const auto first = Fetch({"--norad", "99999", "--server", db.Url().toStdString(), "--from", "2016-10-05",
                              "-o", "archive.kss"},
                             dir.path());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // Exactly the bytes our reception log writes for these frames, oldest first.
    const std::vector<NetFrame> firstForty(frames.begin(), frames.begin() + 40);
    const auto expected = ReceptionLogBytes(firstForty);
    EXPECT_EQ(ReadBytes(dir.path() / "archive.kss"), std::string(expected.begin(), expected.end()));
    // The second page holds the 15 oldest frames, as traced in Pages.
    EXPECT_NE(first.err.find("palux-fetch: page 2: 15 frames, 40 in all\n"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("palux-fetch: 40 frames in 2 pages, 40 added to archive.kss, 0 there already\n"),
              std::string::npos)
        << first.err;
    // One request per page. The key comes back in a lower-case header name, and the date-only
    // --from is sent as midnight UTC.
    const auto requests = db.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.at("authorization"), QByteArray("Token ") + kToken);
    EXPECT_EQ(QueryValue(requests[0].target, "start"), "2016-10-05T00:00:00Z");

    // The next day: the server lists frames 20..70; only 40..70 are new.
    db.SetPages(Pages(frames, 20, 70));
    // No --from this time. The 20 overlapping frames count as "there already", and the file must
    // end equal to the log of all 70, so new frames are appended after the old ones, in order and
    // without duplicates.
    const auto second = Fetch({"--norad", "99999", "--server", db.Url().toStdString(), "-o", "archive.kss"}, dir.path());
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.err.find("50 frames in 2 pages, 30 added to archive.kss, 20 there already\n"), std::string::npos)
        << second.err;
    const auto all = ReceptionLogBytes(frames);
    EXPECT_EQ(ReadBytes(dir.path() / "archive.kss"), std::string(all.begin(), all.end()));
    for (const ToolRun* run : {&first, &second}) {
        EXPECT_EQ(run->out.find(kToken), std::string::npos);
        EXPECT_EQ(run->err.find(kToken), std::string::npos);
    }
}

TEST(PaluxFetch, TakesTheTokenFromAFileOrTheEnvironmentOnly) {
    TempDir dir;
    DbStandIn db;
    db.SetPages({""});
    std::ofstream(dir.path() / "token") << "  file-token-77  \nsecond line\n";
    std::ofstream(dir.path() / "shared-token") << "shared-token-88\n";
    // Owner read and write only (0600), which the tool accepts.
    std::filesystem::permissions(dir.path() / "token", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Adding group read gives mode 0640, which the refusal case below expects.
    std::filesystem::permissions(dir.path() / "shared-token", std::filesystem::perms::owner_read |
                                                                   std::filesystem::perms::owner_write |
                                                                   std::filesystem::perms::group_read);
    // The default env still carries kToken, yet the header holds the file's token, so --token-file
    // takes precedence over the environment.
    const auto fromFile = Fetch({"--norad", "99999", "--server", db.Url().toStdString(), "--token-file", "token",
                                 "-o", "a.kss"},
                                dir.path());
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(db.Requests().back().headers.at("authorization"), "Token file-token-77");
    EXPECT_EQ(fromFile.err.find("file-token-77"), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        std::string env;
        std::string message;
    };
    // Each case must exit with status 2, and stderr must start with its message. Since --token is
    // rejected as an unknown option, a key can only come from a file or the environment.
    const std::vector<Case> cases = {
        {{"--norad", "99999", "-o", "a.kss"}, "", "palux-fetch: no API key: set SATNOGS_DB_TOKEN or give --token-file FILE\n"},
        {{"--norad", "99999", "--token-file", "missing", "-o", "a.kss"}, "",
         "palux-fetch: cannot read the token file missing: No such file or directory\n"},
        // A file of secrets that others may read is refused, as the feeds' credentials files are.
        {{"--norad", "99999", "--token-file", "shared-token", "-o", "a.kss"}, "",
         "palux-fetch: the token file shared-token can be read by other users (mode 0640); make it readable by its "
         "owner alone: chmod 600 shared-token\n"},
        {{"--norad", "99999", "--token", "x", "-o", "a.kss"}, "SATNOGS_DB_TOKEN=x", "palux-fetch: unknown option --token\n"},
        {{"-o", "a.kss"}, "SATNOGS_DB_TOKEN=x", "palux-fetch: --norad N is needed\n"},
        {{"--norad", "99999"}, "SATNOGS_DB_TOKEN=x", "palux-fetch: -o LOG.kss is needed\n"},
        {{"--norad", "99999", "--from", "soon", "-o", "a.kss"}, "SATNOGS_DB_TOKEN=x",
         "palux-fetch: --from needs an ISO time (2026-06-01T08:00:00Z), not soon\n"},
    };
    for (const Case& c : cases) {
        const auto run = Fetch(c.args, dir.path(), c.env);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
        // The refused shared file's contents must never be echoed.
        EXPECT_EQ(run.err.find("token-88"), std::string::npos) << run.err;
    }
}

TEST(PaluxFetch, SaysWhatFailedAndKeepsWhatCameBefore) {
    TempDir dir;
    DbStandIn db;
    auto frames = GeneratedNetFrames(40);
    db.SetPages(Pages(frames, 0, 30));
    db.QueueAnswer({200,
                    R"({"next":")" + db.Url().toUtf8() + R"(/api/telemetry/?cursor=1","previous":null,"results":[)" +
                        QByteArray::fromStdString(ApiResultsNewestFirst(frames, 5, 30)) + "]}",
                    {}});
    db.QueueAnswer({401, R"({"detail":"Invalid token."})", {}});
    const auto run = Fetch({"--norad", "99999", "--server", db.Url().toStdString(), "-o", "a.kss"}, dir.path());
    // Status 1 for a failed download, as opposed to 2 for usage errors.
    EXPECT_EQ(run.exitCode, 1);
    // The summary of what was written is printed before the failure line, and the page count reads
    // "1 page" in the singular.
    EXPECT_NE(run.err.find("palux-fetch: 25 frames in 1 page, 25 added to a.kss, 0 there already\n"
                           "palux-fetch: download failed: page 2: HTTP 401 Unauthorized (Invalid token.)\n"),
              std::string::npos)
        << run.err;
    // What was written is a log like any other.
    auto state = std::make_unique<DecoderState>();
    NullReaderHost host;
    const auto summary = LoadLogFile((dir.path() / "a.kss").string(), *state, host);
    // The file loads as a normal log: 50 frames, 25 of them timestamp frames, so there are as many
    // timestamp frames as data frames.
    EXPECT_EQ(summary.frames - summary.timestampFrames, 25);
    EXPECT_EQ(summary.timestampFrames, 25);
}

}  // namespace
}  // namespace palux::test
