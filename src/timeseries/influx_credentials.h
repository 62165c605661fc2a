#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace palux {

// What a database server is told to let the points in: a user name and a
// password (HTTP Basic authentication, InfluxDB 1.x and VictoriaMetrics) or
// a token (InfluxDB 2 and 3). These texts are secrets: they go into the
// Authorization header and into no message.
struct InfluxCredentials {
    std::string username;
    std::string password;
    std::string token;

    bool HasUser() const { return !username.empty(); }
    bool HasToken() const { return !token.empty(); }
    bool Empty() const { return !HasUser() && !HasToken(); }
};

// The text of a credentials file: lines "username=...", "password=..." or
// "token=..." (key in any case, blanks around key and value trimmed), empty
// lines and lines starting with "#" ignored; either a token or a user name
// with its password. What is wrong names the line and the key, never what
// the line holds.
std::variant<InfluxCredentials, std::string> ParseInfluxCredentials(std::string_view text);

// Reads a credentials file. Refused when it is not a plain file, when its
// group or other users may read it, or when it is larger than 64 KiB.
std::variant<InfluxCredentials, std::string> LoadInfluxCredentials(const std::string& path);

// The environment variable names.
inline constexpr const char* kInfluxUsernameVariable = "INFLUX_USERNAME";
inline constexpr const char* kInfluxPasswordVariable = "INFLUX_PASSWORD";
inline constexpr const char* kInfluxTokenVariable = "INFLUX_TOKEN";

// INFLUX_USERNAME, INFLUX_PASSWORD and INFLUX_TOKEN as they are set (an
// empty variable counts as not set); not checked.
InfluxCredentials InfluxCredentialsFromEnvironment();

}  // namespace palux
