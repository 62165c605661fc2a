// palux-mklog: writes a synthetic KISS log of PALUX beacons.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "mklog/log_generator.h"
#include "mklog/mklog_options.h"

namespace {

// Writes the log to a stream, remembering the first failure.
class FileSink : public palux::LogSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    // After the first failed write every later write is dropped, so error_ keeps the errno of that
    // first failure.
    void Write(std::span<const std::uint8_t> bytes) override {
        if (failed_) return;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
            failed_ = true;
            error_ = errno;
        }
    }
    bool Finish() {
        // The flush pushes out what stdio still buffers. Its error counts only when no write
        // failed before, so the first cause is the one reported.
        if (std::fflush(file_) != 0 && !failed_) {
            failed_ = true;
            error_ = errno;
        }
        return !failed_;
    }
    int Error() const { return error_; }

private:
    std::FILE* file_;
    bool failed_ = false;
    int error_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto request = palux::ParseMklogArgs(palux::ArgsOf(argc, argv), error);
    if (!request) {
        // Exit status 2 marks a usage error, as the help text lists.
        std::fprintf(stderr, "palux-mklog: %s\nTry 'palux-mklog --help'.\n", error.c_str());
        return 2;
    }
    // Help is checked before version, so when both are given only the help is printed.
    if (request->help) {
        std::fputs(palux::MklogUsage().c_str(), stdout);
        return 0;
    }
    if (request->version) {
        std::printf("%s\n", palux::kMklogVersion);
        return 0;
    }

    const bool toFile = !request->outputPath.empty();
    // Binary mode keeps the KISS bytes unchanged. Standard output is used as it is and never
    // closed.
    std::FILE* file = toFile ? std::fopen(request->outputPath.c_str(), "wb") : stdout;
    if (file == nullptr) {
        std::fprintf(stderr, "palux-mklog: cannot write %s: %s\n", request->outputPath.c_str(), std::strerror(errno));
        return 1;
    }
    FileSink sink(file);
    const palux::LogCounts counts = palux::WriteLog(request->log, sink);
    bool ok = sink.Finish();
    int err = sink.Error();
    // Only a file opened here is closed. A close error is reported only if writing and flushing
    // succeeded.
    if (toFile && std::fclose(file) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        const std::string where = toFile ? request->outputPath : "standard output";
        std::fprintf(stderr, "palux-mklog: cannot write %s: %s\n", where.c_str(), std::strerror(err));
        return 1;
    }
    // The summary goes to standard error and only for a file, since standard output may carry the
    // log itself.
    if (toFile) {
        std::fprintf(stderr, "%s: %ld frames, %ld beacons of PALUX-1, %ld beacons of PALUX-2, %ld timestamp frames, "
                             "%ld other frames, %ld bytes\n",
                     request->outputPath.c_str(), counts.frames, counts.beacons[0], counts.beacons[1],
                     counts.timestampFrames, counts.otherFrames, counts.bytes);
    }
    return 0;
}
