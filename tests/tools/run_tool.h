#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace palux::test {

// What a run of a built tool gave.
struct ToolRun {
    int exitCode = -1;
    std::string out;  // standard output, bytes
    std::string err;  // standard error
};

// Runs `exe` with `args` in `dir`, with the locale variables LANG, LC_ALL
// and LC_NUMERIC removed and then `env` ("NAME=value ...") set.
ToolRun RunTool(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& dir,
                const std::string& env = "");

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A fresh, empty folder for one test, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The lines of a text with CR LF line ends (the last, empty piece dropped).
std::vector<std::string> CrLfLines(const std::string& text);

}  // namespace palux::test
