// palux-decode's database feeds against real servers started by each test
// on 127.0.0.1 with their data in a temporary folder and stopped at the end:
// influxd 1.x with authentication (an admin user made by the test), and
// VictoriaMetrics through both write APIs. The password is a distinctive
// text that no message may show.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "influx_server.h"
#include "mklog/log_generator.h"
#include "run_tool.h"
#include "tls_server.h"
#include "victoria_server.h"

namespace palux {
namespace {

using test::RunTool;
using test::TempDir;

// Runs palux-decode against real database servers and checks what it writes and what it prints on
// standard error. The fixture writes one generated log, pass.kss, to a temporary folder, and
// decodes it once to line protocol to learn every point's time in milliseconds. Each test then
// starts its own server: influxd with authentication, VictoriaMetrics through both write APIs, or
// a TLS server with a self-signed certificate. Each test checks the exit code and the messages.
// The password and token are distinctive texts, so a search for a fragment of them proves that no
// message shows them.
constexpr const char* kPassword = "Pw-7quartz-Walrus-91";

class FeedDecode : public ::testing::Test {
protected:
    void SetUp() override {
        LogOptions o;
        // A fixed seed makes the log, and so the expected point times, the same on every run.
        o.seed = 23;
        o.beacons = 400;
        o.timestampShare = 0.9;
        test::WriteBytes(dir_.path() / "pass.kss", GenerateLog(o).bytes);
        // The points the log gives, from the line-protocol file.
        const auto points = Decode({"--influx-out", "-", "pass.kss"});
        ASSERT_EQ(points.exitCode, 0) << points.err;
        std::istringstream lines(points.out);
        for (std::string line; std::getline(lines, line);) {
            // The last space-separated token of a line is its timestamp in nanoseconds; dividing
            // by 1000000 gives milliseconds, for example 1500000000123000000 becomes
            // 1500000000123.
            pointTimesMs_.push_back(std::stoll(line.substr(line.rfind(' ') + 1)) / 1000000);
        }
        // Not every one of the 400 beacons need give a point, but at least 301 must, so the
        // comparisons below have enough data to mean something.
        ASSERT_GT(pointTimesMs_.size(), 300u);
    }

    // The environment holds no database credentials but those of `env`.
    test::ToolRun Decode(const std::vector<std::string>& args, const std::string& env = "") {
        // The caller's env text is appended after the fixed part, so a test adds only the
        // variables it wants on top of the ones that were cleared.
        return RunTool(PALUX_DECODE_EXE, args, dir_.path(),
                       "-u INFLUX_USERNAME -u INFLUX_PASSWORD -u INFLUX_TOKEN PALUX_INFLUX_BACKOFF_MS=20 " + env);
    }

    std::string WriteFile(const std::string& name, const std::string& text, mode_t mode) {
        const std::string path = (dir_.path() / name).string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        ::chmod(path.c_str(), mode);
        // Only the bare name is returned, because the tool runs in dir_ and resolves the name
        // there.
        return name;
    }

    TempDir dir_;
    std::vector<std::int64_t> pointTimesMs_;
};

TEST_F(FeedDecode, InfluxdWithAuthenticationTakesCredentialsFromTheEnvironmentOrAFileAndSaysWhyItRefuses) {
    ASSERT_TRUE(QFile::exists(test::kInfluxd)) << test::kInfluxd << " is missing: run scripts/setup.sh";
    // The true argument starts the server with authentication on, so unauthenticated writes get
    // HTTP 401.
    test::InfluxServer server(true);
    ASSERT_TRUE(server.WaitUntilUp()) << server.Output().toStdString();
    server.Query(QString("CREATE USER admin WITH PASSWORD '%1' WITH ALL PRIVILEGES").arg(kPassword));
    // The user must exist before the test's own queries authenticate as it; every later Query
    // sends these credentials.
    server.UseCredentials("admin", kPassword);
    server.Query("CREATE DATABASE palux");
    const std::string address = server.Address("palux");
    const std::string withPassword = "http://admin:" + std::string(kPassword) + "@" + address.substr(7);
    const std::string written = address + ": " + std::to_string(pointTimesMs_.size()) + " points written";
    const std::string refusedFile = "can be read by other users (mode 0644); make it readable by its owner alone: "
                                    "chmod 600 ";

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string env;
        int exitCode;
        std::string message;  // a part of standard error
    };
    // This is the key=value text that --influx-credentials reads. The same text is used for the
    // accepted file and the refused file, so only the file mode decides the outcome.
    const std::string user = "username=admin\npassword=" + std::string(kPassword) + "\n";
    const Case cases[] = {
        {"none", {}, "", 1, "HTTP 401: unable to parse authentication credentials (no credentials were sent: set "
                            "INFLUX_USERNAME and INFLUX_PASSWORD, or INFLUX_TOKEN, or use --influx-credentials FILE)"},
        {"a wrong password", {}, "INFLUX_USERNAME=admin INFLUX_PASSWORD=Pw-7quartz-WRONG-55", 1,
         "HTTP 401: authorization failed (the credentials sent were refused)"},
        {"from the environment", {}, "INFLUX_USERNAME=admin INFLUX_PASSWORD=" + std::string(kPassword), 0, written},
        {"from a file", {"--influx-credentials", WriteFile("feed.cred", user, 0600)}, "", 0, written},
        {"the file before the environment", {"--influx-credentials", WriteFile("feed.cred", user, 0600)},
         "INFLUX_USERNAME=admin INFLUX_PASSWORD=Pw-7quartz-WRONG-55", 0, written},
        {"a file others may read", {"--influx-credentials", WriteFile("open.cred", user, 0644)}, "", 1,
         "palux-decode: the credentials file open.cred " + refusedFile + "open.cred\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        for (const std::string& a : {std::string("--influx"), address, std::string("pass.kss")}) args.push_back(a);
        const auto run = Decode(args, c.env);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
        // No case, successful or refused, may print any part of the password.
        EXPECT_EQ(run.err.find("7quartz"), std::string::npos) << c.name << "\n" << run.err;
        // A refused file ends the run before any log is read.
        if (c.message.find("credentials file") != std::string::npos) {
            EXPECT_EQ(run.err.find("pass.kss: "), std::string::npos) << c.name << "\n" << run.err;
        }
    }
    // In the address it works, with a warning; the password is not shown.
    const auto inAddress = Decode({"--influx", withPassword, "pass.kss"});
    EXPECT_EQ(inAddress.exitCode, 0) << inAddress.err;
    EXPECT_NE(inAddress.err.find("palux-decode: the password in the address of --influx can be read by every user "
                                 "of this machine"),
              std::string::npos)
        << inAddress.err;
    EXPECT_EQ(inAddress.err.find("7quartz"), std::string::npos) << inAddress.err;

    // Four runs wrote the same points: the environment, the file, the file over the environment,
    // and the address. The count still equals one run's points, because InfluxDB keeps one point
    // per series and time, so a rewrite replaces a point and does not add one.
    const QJsonArray counts = server.Query("SELECT count(\"Message Number\") FROM palux_beacon");
    ASSERT_EQ(counts.size(), 1);
    // In the reply, values[0] is the only row, and column 1 holds the count; column 0 is the time.
    EXPECT_EQ(counts[0].toObject()["values"].toArray()[0].toArray()[1].toInt(),
              static_cast<int>(pointTimesMs_.size()));
}

TEST_F(FeedDecode, VictoriaMetricsTakesEveryPointOnceThroughBothWriteApis) {
    ASSERT_TRUE(QFile::exists(test::kVictoriaMetrics)) << test::kVictoriaMetrics
                                                       << " is missing: run scripts/setup.sh";
    test::VictoriaServer server;
    ASSERT_TRUE(server.WaitUntilUp()) << server.Output().toStdString();
    // The 1.x write API gets its database from the path of the URL. The 2.x run below gets it from
    // the bucket and uses a token.
    const auto v1 = Decode({"--influx", server.Url() + "/palux", "pass.kss"});
    ASSERT_EQ(v1.exitCode, 0) << v1.err;
    const auto v2 = Decode({"--influx-v2", server.Url(), "--influx-org", "ops", "--influx-bucket", "palux", "pass.kss"},
                           "INFLUX_TOKEN=Tk-ZEBRA-c4f3");
    ASSERT_EQ(v2.exitCode, 0) << v2.err;
    EXPECT_NE(v2.err.find(server.Url() + ": " + std::to_string(pointTimesMs_.size()) + " points written"),
              std::string::npos)
        << v2.err;

    // The 1.x API labels its points with the database; the 2.x API does not.
    std::map<std::string, std::vector<std::int64_t>> byApi;
    // VictoriaMetrics names each field's series as the measurement, an underscore, then the field.
    for (const auto& series : server.Export("palux_beacon_Message Number")) {
        EXPECT_EQ(series.labels["spacecraft"].toString(), "PALUX-1");
        auto& times = byApi[series.labels.contains("db") ? "1.x" : "2.x"];
        times.insert(times.end(), series.times.begin(), series.times.end());
    }
    // Two groups prove that both APIs stored points.
    ASSERT_EQ(byApi.size(), 2u);
    std::vector<std::int64_t> expected = pointTimesMs_;
    std::sort(expected.begin(), expected.end());
    for (auto& [api, times] : byApi) {
        std::sort(times.begin(), times.end());
        // Sorted times that are equal to the expected list mean each point arrived exactly once
        // per API, with none lost and none duplicated.
        EXPECT_EQ(times, expected) << api;
    }
}

TEST_F(FeedDecode, AnHttpsServerWhoseCertificateIsNotTrustedIsReportedAsSuch) {
    test::SelfSignedTlsServer tls;
    ASSERT_TRUE(tls.WaitUntilUp()) << "openssl s_server: " << tls.Output().toStdString();
    const std::string url = "https://127.0.0.1:" + std::to_string(tls.Port());
    // --csv is given so the test can check that the local output is still written when the feed
    // fails.
    const auto run = Decode({"--influx-v2", url, "--influx-org", "ops", "--influx-bucket", "palux", "--csv", "pass.csv",
                             "pass.kss"},
                            "INFLUX_TOKEN=Tk-ZEBRA-c4f3");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("palux-decode: cannot write to InfluxDB at " + url +
                           ": the server's TLS certificate is refused: The certificate is self-signed, and untrusted "
                           "(0 points written before)\n"),
              std::string::npos)
        << run.err;
    // The token must not appear in the TLS error either.
    EXPECT_EQ(run.err.find("ZEBRA"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("pass.csv has been written"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace palux
