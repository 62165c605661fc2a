/*
 * Reads a limits file whole into memory and hands the text to ParseLimits, refusing the file once
 * more than kMaxLimitsFileBytes have been read. A failure to open, a read error or a parse refusal
 * each comes back as one message string that names the path.
 */
#include "limits/limits_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace palux {

std::variant<LimitSet, std::string> LoadLimitsFile(const std::string& path) {
    const auto cannot = [&](const std::string& reason) { return path + ": cannot read (" + reason + ")"; };
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return cannot(std::strerror(errno));
    std::string text;
    char buffer[65536];
    while (true) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, n);
        if (text.size() > kMaxLimitsFileBytes) return cannot("larger than 1 MB");
        // A short read means either end of file or an error, and ferror below tells the two apart.
        if (n < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return cannot(std::strerror(errno));
    LimitsParse parse = ParseLimits(text);
    if (auto* error = std::get_if<LimitsError>(&parse)) return LimitsErrorMessage(path, *error);
    return std::move(std::get<LimitSet>(parse));
}

}  // namespace palux
