/*
 * Turns the text of a credentials file into a user name, password and token, and reads those three
 * from the environment. ParseInfluxCredentials goes line by line, stops at the first bad line, and
 * checks at the end that the texts form a valid pair. LoadInfluxCredentials reads the file through
 * ReadSecretFile, parses it, overwrites the read bytes with zeros, and puts the file's path in
 * front of any error.
 */
#include "timeseries/influx_credentials.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "config/secret_file.h"

namespace palux {
namespace {

// The trailing '\r' is removed, so files with CRLF line endings parse. A leading '\r' is kept.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Folds only ASCII A to Z, so "Token" and "TOKEN" both match "token".
bool SameLetters(std::string_view a, std::string_view lowerCase) {
    if (a.size() != lowerCase.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const char c = a[k] >= 'A' && a[k] <= 'Z' ? static_cast<char>(a[k] - 'A' + 'a') : a[k];
        if (c != lowerCase[k]) return false;
    }
    return true;
}

// A tab counts here too. Trimming has already removed tabs at the ends, so only a tab inside the
// value is caught.
bool HasControl(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return false;
}

}  // namespace

std::variant<InfluxCredentials, std::string> ParseInfluxCredentials(std::string_view text) {
    InfluxCredentials c;
    const std::array<std::pair<std::string_view, std::string*>, 3> keys{
        {{"username", &c.username}, {"password", &c.password}, {"token", &c.token}}};
    // Holds the line each key was first seen on. Line numbers start at 1, so 0 means not seen yet.
    std::array<int, 3> seenAt{};
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // With no newline left, the rest of the text is consumed and the loop ends after this
        // line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string_view line = Trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        const std::string at = "line " + std::to_string(lineNumber) + ": ";
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return at + "not a line username=, password= or token=";
        }
        const std::string_view key = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        std::size_t k = 0;
        while (k < keys.size() && !SameLetters(key, keys[k].first)) ++k;
        if (k == keys.size()) return at + "unknown key (the keys are username, password and token)";
        const std::string name(keys[k].first);
        // The repeat check comes before the empty check. A repeated key with an empty value is
        // therefore reported as repeated.
        if (seenAt[k] != 0) return at + name + " given again (first on line " + std::to_string(seenAt[k]) + ")";
        seenAt[k] = lineNumber;
        if (value.empty()) return at + "empty " + name;
        if (HasControl(value)) return at + "the " + name + " holds a control character";
        if (k == 0 && value.find(':') != std::string_view::npos) {
            return at + "the username holds \":\", which HTTP Basic authentication cannot carry";
        }
        *keys[k].second = value;
    }
    // A token next to a lone password is refused as well.
    if (c.HasToken() && (c.HasUser() || !c.password.empty())) {
        return std::string("either token= or username= with password=, not both");
    }
    if (c.HasUser() != !c.password.empty()) {
        return std::string(c.HasUser() ? "username= without password=" : "password= without username=");
    }
    // Reached only when all three texts are empty, for example when the file holds nothing but
    // comments and blank lines.
    if (c.Empty()) return std::string("no username= with password=, nor token=");
    return c;
}

std::variant<InfluxCredentials, std::string> LoadInfluxCredentials(const std::string& path) {
    auto read = ReadSecretFile(path, "the credentials file");
    if (auto* problem = std::get_if<std::string>(&read)) return *problem;
    std::string& bytes = std::get<SecretFileBytes>(read).bytes;
    // The parse assigns the values into its own strings, so the file's bytes can be wiped after
    // it.
    auto parsed = ParseInfluxCredentials(bytes);
    // The file's bytes are not kept beyond the parse.
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (auto* problem = std::get_if<std::string>(&parsed)) *problem = "the credentials file " + path + ", " + *problem;
    return parsed;
}

InfluxCredentials InfluxCredentialsFromEnvironment() {
    InfluxCredentials c;
    for (const auto& [name, value] : {std::pair{kInfluxUsernameVariable, &c.username},
                                      std::pair{kInfluxPasswordVariable, &c.password},
                                      std::pair{kInfluxTokenVariable, &c.token}}) {
        // An unset variable leaves its text empty. The values are not checked for ':' or control
        // characters.
        if (const char* v = std::getenv(name)) *value = v;
    }
    return c;
}

}  // namespace palux
