/*
 * Reads KISS input from a file, a memory buffer or a caller's source of pieces through a
 * KissParser, and ends every read the same way. A file is opened in binary with stdio buffering
 * off, fed to the parser in fixed chunks, then finished so that a frame still open is handled as
 * cut off. Errors met in the contents get the file or source name appended. ConcludeRead then
 * either reports the error to the host or asks for the post-load refresh, never both, and returns
 * the parser's summary with the error in it.
 */
#include "readers/kiss_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "readers/kiss_parser.h"

namespace palux {
namespace {

// The chunk size changes only how many Feed calls a file takes; the parser's output does not
// depend on where the input is split.
constexpr std::size_t kChunkSize = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The error for a file that cannot be opened, by the reason the system gave.
Error OpenError(const std::string& path, int errorNumber) {
    int number = kErrorPathFileAccess;
    // ENOENT or ENOTDIR gives kErrorFileNotFound, EACCES or EPERM gives kErrorPermissionDenied,
    // and any other reason keeps kErrorPathFileAccess.
    if (errorNumber == ENOENT || errorNumber == ENOTDIR) number = kErrorFileNotFound;
    if (errorNumber == EACCES || errorNumber == EPERM) number = kErrorPermissionDenied;
    return Error{number, "Cannot open " + Quoted(path) + ": " + std::strerror(errorNumber)};
}

std::optional<Error> Open(const std::string& path, File& file) {
    std::error_code ec;
    // A folder is refused with its own message before fopen is tried; the error_code keeps
    // is_directory from throwing, so a failed check just falls through to fopen.
    if (std::filesystem::is_directory(path, ec)) {
        return Error{kErrorPathFileAccess, "Cannot open " + Quoted(path) + ": it is a folder, not a file"};
    }
    // errno is cleared so that a value left by an earlier call is not reported; if fopen sets
    // none, EIO is reported.
    errno = 0;
    file.reset(std::fopen(path.c_str(), "rb"));
    if (!file) return OpenError(path, errno != 0 ? errno : EIO);
    std::setvbuf(file.get(), nullptr, _IONBF, 0);  // reads are chunked already
    return std::nullopt;
}

// An error found in the file's contents, such as a frame too long or a full
// store, names the file as the open and read errors do.
std::optional<Error> InFile(std::optional<Error> error, const std::string& path) {
    // An empty optional passes through unchanged.
    if (error) error->description += " in " + Quoted(path);
    return error;
}

// Feeds the whole file to the parser, chunk by chunk.
std::optional<Error> FeedFile(const std::string& path, std::FILE* file, KissParser& parser) {
    std::vector<std::uint8_t> chunk(kChunkSize);
    for (;;) {
        errno = 0;
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
        // The bytes of a short read are fed before ferror is checked, so data read before a read
        // error is still parsed.
        if (n > 0) {
            if (auto error = parser.Feed(std::span(chunk.data(), n))) return InFile(std::move(error), path);
        }
        // A short read means end of file or a read error; ferror tells them apart.
        if (n < chunk.size()) {
            if (std::ferror(file)) {
                return Error{kErrorDeviceIo,
                             "Cannot read " + Quoted(path) + ": " + std::strerror(errno != 0 ? errno : EIO)};
            }
            return std::nullopt;
        }
    }
}

// Reads the file through `parser`.
KissReadSummary ReadFile(const std::string& path, KissParser& parser, ReaderHost& host) {
    std::optional<Error> error;
    {
        File file;
        error = Open(path, file);
        if (!error) error = FeedFile(path, file.get(), parser);
        // Finish runs only when the open and every chunk succeeded.
        if (!error) error = InFile(parser.Finish(), path);
    }  // the file is closed before the message or the refresh
    return ConcludeRead(parser.Summary(), std::move(error), host);
}

}  // namespace

KissReadSummary LoadKissFile(const std::string& path, DecoderState& state, ReaderHost& host) {
    KissParser parser(state, host);
    return ReadFile(path, parser, host);
}

KissReadSummary LoadKissFile(const std::string& path, FrameState& state, ReaderHost& host, BeaconSink& sink) {
    KissParser parser(state, host, sink);
    return ReadFile(path, parser, host);
}

KissReadSummary LoadKissBytes(std::span<const std::uint8_t> bytes, DecoderState& state, ReaderHost& host) {
    KissParser parser(state, host);
    std::optional<Error> error = parser.Feed(bytes);
    if (!error) error = parser.Finish();
    return ConcludeRead(parser.Summary(), std::move(error), host);
}

KissReadSummary LoadKissPieces(const KissPieces& next, const std::string& name, KissParser& parser,
                               ReaderHost& host) {
    std::optional<Error> error;
    // The first empty piece ends the input, so a source must not give an empty piece before its
    // end.
    for (std::span<const std::uint8_t> piece = next(); !piece.empty(); piece = next()) {
        error = InFile(parser.Feed(piece), name);
        if (error) break;
    }
    if (!error) error = InFile(parser.Finish(), name);
    return ConcludeRead(parser.Summary(), std::move(error), host);
}

KissReadSummary ConcludeRead(KissReadSummary summary, std::optional<Error> error, ReaderHost& host) {
    // On error there is no refresh; records appended before the error stay.
    if (error) {
        summary.error = std::move(error);
        host.ReadFailed(*summary.error);
        return summary;
    }
    host.PostLoadRefresh();
    return summary;
}

std::string KissErrorMessage(const Error& error, std::string_view lineEnd) {
    std::string text = "The following error occured: ";
    text += lineEnd;
    text += "Error # " + std::to_string(error.number);
    text += lineEnd;
    return text + error.description;
}

}  // namespace palux
