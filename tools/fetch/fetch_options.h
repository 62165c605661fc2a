#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QStringList>

#include "palux_version.h"

namespace palux {

inline constexpr const char* kFetchVersion = "palux-fetch " PALUX_VERSION;

struct FetchOptions {
    bool help = false;
    bool version = false;
    std::uint32_t norad = 0;
    QString from;  // the API's form, or empty
    QString to;
    QString server;
    std::string output;                    // path bytes
    std::optional<std::string> tokenFile;  // path bytes
};

std::string FetchUsage();

// Reads the arguments (program name first); nothing and `error` on a usage error.
std::optional<FetchOptions> ParseFetchArgs(const QStringList& args, std::string& error);

}  // namespace palux
