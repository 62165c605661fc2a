/*
 * Opens a secret file once and makes every check on that descriptor. fstat must show a plain file,
 * no group or other read bit, and a size within the limit; only then are the bytes read. Each
 * refusal is returned as a message string in the variant, and the descriptor is closed on every
 * path.
 */
#include "config/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace palux {
namespace {

std::string Mode(mode_t mode) {
    char text[8];
    // Keeps only the permission bits, as four octal digits: a file of mode 0644 shows "0644".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::variant<SecretFileBytes, std::string> ReadSecretFile(const std::string& path, std::string_view what,
                                                          std::size_t maxBytes) {
    const std::string named = std::string(what) + " " + path;
    // Not blocking on a FIFO, not becoming a controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return "cannot read " + named + ": " + std::strerror(errno);
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return "cannot read " + named + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return named + " is not a plain file";
    if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        return named + " can be read by other users (mode " + Mode(st.st_mode) +
               "); make it readable by its owner alone: chmod 600 " + path;
    }
    const std::string tooLarge = named + " is larger than " + std::to_string(maxBytes / 1024) + " KiB";
    if (static_cast<std::size_t>(st.st_size) > maxBytes) return tooLarge;
    SecretFileBytes file;
    // Reading asks for one byte beyond the limit, so a file that grew after fstat is still caught
    // by the check below.
    file.bytes.assign(maxBytes + 1, '\0');
    std::size_t got = 0;
    while (got < file.bytes.size()) {
        const ssize_t n = ::read(fd, file.bytes.data() + got, file.bytes.size() - got);
        // A read cut short by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "cannot read " + named + ": " + std::strerror(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) return tooLarge;
    file.bytes.resize(got);
    return file;
}

}  // namespace palux
