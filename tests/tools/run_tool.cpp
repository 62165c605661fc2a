/*
 * Helpers for running built tools in a scratch folder and for reading and writing files. RunTool
 * builds one shell command that changes to the folder, clears locale variables, runs the
 * executable with each argument quoted, and redirects stdout and stderr to files in that folder.
 * It then reads those files back and deletes them. TempDir creates a uniquely named folder under
 * the system temp directory and removes it, with everything in it, on destruction.
 */
#include "run_tool.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace palux::test {
namespace {

std::string Quoted(const std::string& s) {
    std::string q = "'";
    // Shell single quoting: each quote closes the string, adds an escaped quote and reopens it, so
    // it's becomes 'it'\''s'.
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

ToolRun RunTool(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& dir,
                const std::string& env) {
    const std::filesystem::path out = dir / ".tool-stdout", err = dir / ".tool-stderr";
    // Clearing LANG, LC_ALL and LC_NUMERIC keeps number formatting independent of the caller's
    // locale; env is inserted unquoted so it can carry NAME=value settings.
    std::string command = "cd " + Quoted(dir.string()) + " && env -u LANG -u LC_ALL -u LC_NUMERIC " + env + " " +
                          Quoted(exe);
    for (const std::string& a : args) command += " " + Quoted(a);
    command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string()) + " </dev/null";
    const int status = std::system(command.c_str());
    ToolRun run;
    // A tool killed by a signal has no exit status and is reported as -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadBytes(out);
    run.err = ReadBytes(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TempDir::TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("palux-tools-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits at CRLF pairs; a trailing CRLF adds no empty last line, because the remainder is kept
    // only if it is non-empty.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace palux::test
