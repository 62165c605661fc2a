// The credentials file's parser on arbitrary text. Checks that what it takes
// is either a token or a user with a password, without control characters
// and without ":" in the user; that a refusal never shows a value of the
// file (only line numbers and key names); and that CR LF and LF line ends
// read alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_support.h"
#include "timeseries/influx_credentials.h"

namespace {

bool Clean(const std::string& s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// The values of the lines "key=value" of the text, trimmed as the parser
// trims them.
template <typename F>
void EachValue(std::string_view text, F f) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
            value.remove_suffix(1);
        }
        f(value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = palux::ParseInfluxCredentials(text);
    if (const auto* c = std::get_if<palux::InfluxCredentials>(&parsed)) {
        FUZZ_CHECK(!c->Empty());
        FUZZ_CHECK(c->HasToken() != c->HasUser());
        FUZZ_CHECK(c->HasUser() == !c->password.empty());
        FUZZ_CHECK(c->username.find(':') == std::string::npos);
        FUZZ_CHECK(Clean(c->username) && Clean(c->password) && Clean(c->token));
    } else {
        const std::string& error = std::get<std::string>(parsed);
        FUZZ_CHECK(!error.empty() && error.size() < 200);
        // A value that could not be a piece of the message's own words
        // (it holds a character those never use) never shows in it.
        EachValue(text, [&](std::string_view value) {
            if (value.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 :=,()\".") !=
                std::string_view::npos) {
                FUZZ_CHECK(error.find(value) == std::string::npos);
            }
        });
    }

    // The same lines with LF endings only.
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf.push_back(text[i]);
    }
    if (lf.find("\r\n") != std::string::npos) return 0;
    const auto same = palux::ParseInfluxCredentials(lf);
    FUZZ_CHECK(same.index() == parsed.index());
    if (const auto* c = std::get_if<palux::InfluxCredentials>(&parsed)) {
        const auto& d = std::get<palux::InfluxCredentials>(same);
        FUZZ_CHECK(c->username == d.username && c->password == d.password && c->token == d.token);
    } else {
        FUZZ_CHECK(std::get<std::string>(parsed) == std::get<std::string>(same));
    }
    return 0;
}
