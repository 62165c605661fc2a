#include "export/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palux {
namespace {

// The path is used as the bytes it is: a file name need not be UTF-8, and
// Qt's file classes would turn such a name into another one.

WriteResult Failed(const std::string& path, std::string reason) {
    WriteResult result;
    result.path = path;
    result.reason = std::move(reason);
    return result;
}

std::string SystemReason(int errorNumber) { return std::strerror(errorNumber != 0 ? errorNumber : EIO); }

// Writes a symbolic link's target rather than replacing the link.
std::string FinalPath(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(path, ec);
    return ec ? path : target.native();
}

// Permissions of the new file: those of the file it replaces, or read and
// write for everyone as the umask allows.
mode_t NewFileMode(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t remaining = bytes.size();
    while (remaining > 0) {
        // A short write is retried; the retry reports the cause (disk full,
        // file too large) in errno.
        const ssize_t written = ::write(fd, data, remaining);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        remaining -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

WriteResult WriteFileAtomically(const std::string& path, const std::string& bytes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return Failed(path, "Filename refers to a directory");
    }
    const std::string finalPath = FinalPath(path);
    // A temporary file beside the final one, renamed into place once it is
    // complete and on the disk.
    std::string temporary = finalPath + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return Failed(path, SystemReason(errno));
    int cause = 0;
    const mode_t mode = NewFileMode(finalPath);
    errno = 0;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0) cause = errno != 0 ? errno : EIO;
    if (::close(fd) != 0 && cause == 0) cause = errno;
    if (cause == 0 && ::rename(temporary.c_str(), finalPath.c_str()) != 0) cause = errno;
    if (cause == 0) return WriteResult{true, path, {}};
    ::unlink(temporary.c_str());
    return Failed(path, SystemReason(cause));
}

}  // namespace palux
