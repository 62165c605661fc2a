// Credentials of the database feed: the file's parser, the file's
// permissions, and which header a feed sends with credentials from the
// address, the file or the environment. Secrets here are distinctive texts
// that no message may show.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "timeseries/influx_client.h"
#include "timeseries/influx_credentials.h"

namespace palux {
namespace {

// Distinctive secrets: each check searches messages for 7quartz or ZEBRA to show that no form of
// them leaks.
constexpr const char* kPassword = "Pw-7quartz-Walrus-91";
constexpr const char* kToken = "Tk-ZEBRA-c4f3-ONLY-SECRET==";

// A username of nullptr marks a text the parser must refuse; then only error is checked, as a
// piece of the message.
struct ParseCase {
    const char* name;
    std::string text;
    const char* username;  // expected; nullptr: refused
    const char* password;
    const char* token;
    const char* error;     // a part of the message when refused
};

TEST(ParseInfluxCredentials, TakesUserAndPasswordOrTokenAndRefusesTheRestWithoutShowingIt) {
    const std::string pw = kPassword;
    const std::string tk = kToken;
    // A value keeps everything after the first =, so token=a=b=X gives the token a=b=X.
    const std::string withEquals = "a=b=" + tk;
    // Accepted: keys in any case with spaces around them, comments starting with #, blank lines,
    // CR LF endings and a last line without an end. Refused: a line without =, unknown or repeated
    // keys, empty values, control characters, a colon in the user, half a user pair, both kinds,
    // or neither. Where a line is at fault, the message names it.
    const ParseCase cases[] = {
        {"user and password", "username=station\npassword=" + pw + "\n", "station", kPassword, "", nullptr},
        {"comments, blanks, CR LF, any case", "# feed of the station\r\n\r\n  USERNAME = station \r\nPassword=" + pw +
                                                  "\r\n",
         "station", kPassword, "", nullptr},
        {"token, no line end", "token=" + tk, "", "", kToken, nullptr},
        {"= inside the value", "token=a=b=" + tk, "", "", withEquals.c_str(), nullptr},
        {"a line without =", "username=station\n" + pw + "\n", nullptr, nullptr, nullptr, "line 2: not a line"},
        {"an unknown key", "passwrod=" + pw + "\n", nullptr, nullptr, nullptr, "line 1: unknown key"},
        {"a key given twice", "token=" + tk + "\n#\ntoken=" + tk + "x\n", nullptr, nullptr, nullptr,
         "line 3: token given again (first on line 1)"},
        {"an empty value", "username=station\npassword=\n", nullptr, nullptr, nullptr, "line 2: empty password"},
        {"a control character", "token=" + tk + "\x01\n", nullptr, nullptr, nullptr, "holds a control character"},
        {"a colon in the user", "username=st:" + pw + "\npassword=" + pw + "\n", nullptr, nullptr, nullptr,
         "cannot carry"},
        {"user without password", "username=station\n", nullptr, nullptr, nullptr, "username= without password="},
        {"password without user", "password=" + pw + "\n", nullptr, nullptr, nullptr, "password= without username="},
        {"both kinds", "username=station\npassword=" + pw + "\ntoken=" + tk + "\n", nullptr, nullptr, nullptr,
         "not both"},
        {"nothing", "# empty\n\n", nullptr, nullptr, nullptr, "no username= with password=, nor token="},
    };
    for (const ParseCase& c : cases) {
        const auto parsed = ParseInfluxCredentials(c.text);
        if (c.username == nullptr) {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.name;
            const std::string& error = std::get<std::string>(parsed);
            // A refusal must hold the expected piece of message and neither secret, even when the
            // refused line held one.
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(error.find("7quartz"), std::string::npos) << c.name << ": " << error;
            EXPECT_EQ(error.find("ZEBRA"), std::string::npos) << c.name << ": " << error;
            continue;
        }
        // The message after << is built only when the assertion fails, and then parsed holds the
        // error string that get reads.
        ASSERT_TRUE(std::holds_alternative<InfluxCredentials>(parsed)) << c.name << ": " << std::get<std::string>(parsed);
        const InfluxCredentials& got = std::get<InfluxCredentials>(parsed);
        EXPECT_EQ(got.username, c.username) << c.name;
        EXPECT_EQ(got.password, c.password) << c.name;
        EXPECT_EQ(got.token, c.token) << c.name;
    }
}

class CredentialsFile : public ::testing::Test {
protected:
    // Writes to the same path each time, truncating what was there, then sets the mode with chmod
    // so the umask does not change it; the path is returned for the calls that read it.
    std::string Write(const std::string& text, mode_t mode) {
        const std::string path = dir_.filePath("feed.credentials").toStdString();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }
    QTemporaryDir dir_;
};

TEST_F(CredentialsFile, IsReadOnlyWhenItsOwnerAloneMayReadIt) {
    const std::string text = std::string("token=") + kToken + "\n";
    // Accepted modes give no read bit to group or others; write bits for them, as in 0620 and
    // 0602, are let through.
    for (const mode_t mode : {0600, 0400, 0700, 0620, 0602}) {
        const auto loaded = LoadInfluxCredentials(Write(text, mode));
        ASSERT_TRUE(std::holds_alternative<InfluxCredentials>(loaded)) << std::oct << mode;
        EXPECT_EQ(std::get<InfluxCredentials>(loaded).token, kToken);
    }
    // Each of these lets group or others read the file, so loading fails with a message that names
    // the chmod to run and does not show the token.
    for (const mode_t mode : {0640, 0604, 0644, 0660}) {
        const std::string path = Write(text, mode);
        const auto loaded = LoadInfluxCredentials(path);
        ASSERT_TRUE(std::holds_alternative<std::string>(loaded)) << std::oct << mode;
        const std::string& error = std::get<std::string>(loaded);
        EXPECT_NE(error.find("can be read by other users"), std::string::npos) << error;
        EXPECT_NE(error.find("chmod 600 " + path), std::string::npos) << error;
        EXPECT_EQ(error.find("ZEBRA"), std::string::npos) << error;
    }
    // A parse error names the file and the line.
    const std::string path = Write("token\n", 0600);
    const auto bad = LoadInfluxCredentials(path);
    ASSERT_TRUE(std::holds_alternative<std::string>(bad));
    EXPECT_EQ(std::get<std::string>(bad), "the credentials file " + path + ", line 1: not a line username=, "
                                           "password= or token=");
    // A folder and a missing file are both refused with a message that names the path.
    for (const std::string& other : {dir_.path().toStdString(), dir_.filePath("missing").toStdString()}) {
        const auto refused = LoadInfluxCredentials(other);
        ASSERT_TRUE(std::holds_alternative<std::string>(refused)) << other;
        EXPECT_NE(std::get<std::string>(refused).find(other), std::string::npos);
    }
}

// A writeUrl of nullptr marks a feed that must be refused. The message is then a piece of the
// error; otherwise it is a piece of the single warning expected, or nullptr for none.
struct TargetCase {
    const char* name;
    InfluxFeed feed;
    InfluxCredentials environment;
    std::string fileText;          // written with mode 0600 when not empty
    const char* writeUrl;          // nullptr: refused
    std::string authorization;     // expected header
    const char* message;           // a part of the error, or of the one warning
};

TEST_F(CredentialsFile, ChoosesTheCredentialsAndTheHeaderOfEachFeed) {
    const std::string pw = kPassword;
    const std::string tk = kToken;
    const std::string file = dir_.filePath("feed.credentials").toStdString();
    const InfluxCredentials user{"station", pw, ""};
    const InfluxCredentials token{"", "", tk};
    const InfluxCredentials both{"station", pw, tk};
    // The expected Basic header: Basic followed by the base64 of station:password.
    const std::string basic = "Basic " + QByteArray::fromStdString("station:" + pw).toBase64().toStdString();
    const std::string tokenHeader = "Token " + tk;
    const InfluxFeed v1{InfluxApi::V1, "http://127.0.0.1:8086/palux", "", "", ""};
    const InfluxFeed v2{InfluxApi::V2, "https://db.example.org:8086", "ops", "palux", ""};
    const InfluxFeed v1File{InfluxApi::V1, "http://127.0.0.1:8086/palux", "", "", file};
    const InfluxFeed v2File{InfluxApi::V2, "http://127.0.0.1:8086", "ops", "palux", file};
    // The write URLs: 1.x writes to /write with db, 2.x to /api/v2/write with org and bucket, and
    // both ask for ns precision.
    const char* v1Url = "http://127.0.0.1:8086/write?db=palux&precision=ns";
    const char* v2Url = "https://db.example.org:8086/api/v2/write?org=ops&bucket=palux&precision=ns";
    const char* v2LocalUrl = "http://127.0.0.1:8086/api/v2/write?org=ops&bucket=palux&precision=ns";
    // The cases pin down the order of sources: a credentials file is used before the environment,
    // and the address's user is used, with a warning, before the environment. With both kinds in
    // the environment, a feed sends Basic for 1.x and a token for 2.x. Refused: the address and
    // the file together, half a user pair, a control character, a 2.x feed without a bucket, and a
    // malformed address. None of these messages may show a secret.
    const TargetCase cases[] = {
        {"no credentials", v1, {}, "", v1Url, "", nullptr},
        {"1.x, user from the environment", v1, user, "", v1Url, basic, nullptr},
        {"1.x, token from the environment", v1, token, "", v1Url, tokenHeader, nullptr},
        {"1.x takes the user when both are set", v1, both, "", v1Url, basic, nullptr},
        {"2.x, token from the environment", v2, token, "", v2Url, tokenHeader, nullptr},
        {"2.x takes the token when both are set", v2, both, "", v2Url, tokenHeader, nullptr},
        {"2.x, user from the environment", v2, user, "", v2Url, basic, nullptr},
        {"2.x behind a proxy path", {InfluxApi::V2, "http://127.0.0.1:8086/tsdb/", "ops", "palux", ""}, token, "",
         "http://127.0.0.1:8086/tsdb/api/v2/write?org=ops&bucket=palux&precision=ns", tokenHeader, nullptr},
        {"the file before the environment", v1File, token, "username=station\npassword=" + pw + "\n", v1Url, basic,
         nullptr},
        {"2.x, token from the file", v2File, user, "token=" + tk + "\n", v2LocalUrl, tokenHeader, nullptr},
        {"the address's user, with a warning", {InfluxApi::V1, "http://station:" + pw + "@127.0.0.1:8086/palux", "",
                                                "", ""},
         token, "", v1Url, basic, "can be read by every user of this machine"},
        {"the address and the file", {InfluxApi::V1, "http://station:" + pw + "@127.0.0.1:8086/palux", "", "", file},
         {}, "token=" + tk + "\n", nullptr, "", "not both"},
        {"a user without password in the environment", v1, {"station", "", ""}, "", nullptr, "",
         "INFLUX_USERNAME is set, INFLUX_PASSWORD is not"},
        {"a password without user in the environment", v1, {"", pw, ""}, "", nullptr, "",
         "INFLUX_PASSWORD is set, INFLUX_USERNAME is not"},
        {"a control character in the environment", v2, {"", "", tk + "\n"}, "", nullptr, "",
         "INFLUX_TOKEN holds a control character"},
        {"2.x without bucket", {InfluxApi::V2, "http://127.0.0.1:8086", "ops", "", ""}, token, "", nullptr, "",
         "--influx-v2 needs --influx-org ORG and --influx-bucket BUCKET"},
        {"a bad address with a password", {InfluxApi::V1, "127.0.0.1:" + pw + "@x", "", "", ""}, {}, "", nullptr, "",
         "--influx needs an address http[s]://HOST[:PORT][/DB]"},
    };
    for (const TargetCase& c : cases) {
        ::unlink(file.c_str());
        if (!c.fileText.empty()) Write(c.fileText, 0600);
        std::string error;
        std::vector<std::string> warnings;
        const auto target = MakeInfluxTarget(c.feed, c.environment, error, warnings);
        // Warnings and errors are checked for secrets whether the target is made or not.
        for (const std::string& text : warnings) {
            EXPECT_EQ(text.find("7quartz"), std::string::npos) << c.name << ": " << text;
        }
        EXPECT_EQ(error.find("7quartz"), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(error.find("ZEBRA"), std::string::npos) << c.name << ": " << error;
        if (c.writeUrl == nullptr) {
            EXPECT_FALSE(target) << c.name;
            EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
            continue;
        }
        ASSERT_TRUE(target) << c.name << ": " << error;
        EXPECT_EQ(target->writeUrl.toString().toStdString(), c.writeUrl) << c.name;
        EXPECT_EQ(target->authorization.toStdString(), c.authorization) << c.name;
        EXPECT_EQ(target->shown.find("7quartz"), std::string::npos) << c.name << ": " << target->shown;
        // A case with a message whose target is made expects that one warning; the other made
        // targets must warn about nothing.
        ASSERT_EQ(warnings.size(), c.message != nullptr ? 1u : 0u) << c.name;
        if (c.message != nullptr) {
            EXPECT_NE(warnings[0].find(c.message), std::string::npos) << warnings[0];
        }
        // Every form of the secret sent is hidden from messages.
        if (!c.authorization.empty()) {
            // sent is the header's value after its first space: for a Token header it is the token
            // itself, for Basic the base64 of station:password.
            const std::string sent = c.authorization.substr(c.authorization.find(' ') + 1);
            // The echo carries the sent value, the raw password, the raw token and the
            // percent-encoded password; Hidden must remove at least the sent value and the raw
            // secret of the kind sent.
            const std::string echo = "denied " + sent + " / " + pw + " / " + tk + " / " +
                                     QUrl::toPercentEncoding(QString::fromStdString(pw)).toStdString();
            const std::string hidden = target->Hidden(echo);
            EXPECT_EQ(hidden.find(sent), std::string::npos) << c.name << ": " << hidden;
            // A Basic header must lose 7quartz and a Token header ZEBRA; the other secret was not
            // sent by that case and is not checked.
            EXPECT_EQ(hidden.find(c.authorization.starts_with("Basic") ? "7quartz" : "ZEBRA"), std::string::npos)
                << c.name << ": " << hidden;
        }
    }
}

}  // namespace
}  // namespace palux
