#include "export/streamed_file.h"

#include "export/straight_writer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace palux {
namespace {

// A name beside `path` that no file has yet: ".NAME.XXXXXXXX.part".
std::string TemporaryName(const std::string& path, unsigned attempt) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto clock = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%08llx.part", (clock ^ (static_cast<unsigned long long>(::getpid()) << 20) ^
                                                          attempt) & 0xFFFFFFFFull);
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + suffix;
}

}  // namespace

StreamedFile::StreamedFile(std::string path, Writing writing) : path_(std::move(path)), writing_(writing) {}

StreamedFile::~StreamedFile() { Cancel(); }

bool StreamedFile::Fail(int errorNumber) {
    if (reason_.empty()) reason_ = std::strerror(errorNumber != 0 ? errorNumber : EIO);
    Cancel();
    return false;
}

bool StreamedFile::Open() {
    struct stat existing {};
    const bool replaces = ::stat(path_.c_str(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode)) return Fail(EISDIR);
    // A file the user may not write is not replaced either.
    if (replaces && ::access(path_.c_str(), W_OK) != 0) return Fail(errno);
    if (replaces && !S_ISREG(existing.st_mode)) {
        // A device or a pipe (/dev/null, a FIFO a collector reads) is written
        // to as it is; it cannot be replaced.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        return fd_ >= 0 || Fail(errno);
    }
    if (replaces) {
        // Through a symbolic link the file it names is replaced, not the link.
        if (char* real = ::realpath(path_.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
        }
    }
    for (unsigned attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = TemporaryName(target_.empty() ? path_ : target_, attempt);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
            temporary_.clear();
            return Fail(errno);
        }
    }
    // A file that replaces another keeps that one's permissions.
    if (replaces) ::fchmod(fd_, existing.st_mode & 07777);
    // Straight to the disk where the file system takes it (the system
    // refuses the flag otherwise); asked after the file is made, so that a
    // refusal leaves no file behind.
    if (writing_ == Writing::kStraight) {
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0 && ::fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0) {
            try {
                straight_ = std::make_unique<StraightWriter>(fd_);
            } catch (const std::bad_alloc&) {
                // No memory for its buffers: through the cache after all.
                ::fcntl(fd_, F_SETFL, flags);
            }
        }
    }
    return true;
}

bool StreamedFile::Write(std::string_view bytes) {
    if (fd_ < 0) return false;
    // Once a file written through the cache grows long, its blocks are
    // taken ahead of its bytes, a quarter of what it holds at a time: the
    // system then finds each write's blocks ready, which costs it less
    // processor time than taking them page by page. (Written straight, the
    // blocks come in large pieces anyway.) Commit cuts the file back to its
    // bytes. Only a help: where the file system cannot do it, or the disk
    // lacks room for the reserve, the bytes are written as they come.
    constexpr std::uint64_t kReserveFrom = 8u << 20;
    if (reserving_ && !straight_ && !temporary_.empty() && size_ + bytes.size() > reserved_ && size_ >= kReserveFrom) {
        // Never past a limit of the file size (ulimit -f): a reserve beyond
        // it would end the program, where its bytes alone may fit.
        std::uint64_t until = size_ + bytes.size() + size_ / 4;
        struct rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            until = std::min<std::uint64_t>(until, limit.rlim_cur);
        }
        if (until > reserved_ &&
            ::fallocate(fd_, 0, static_cast<off_t>(reserved_), static_cast<off_t>(until - reserved_)) == 0) {
            reserved_ = until;
        } else {
            reserving_ = false;
        }
    }
    size_ += bytes.size();
    if (straight_) return straight_->Write(bytes) || Fail(straight_->Error());
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool StreamedFile::Commit() {
    if (fd_ < 0) return false;
    const bool direct = temporary_.empty();
    if (straight_ && !straight_->Finish()) return Fail(straight_->Error());
    if (!direct && reserved_ > size_ && ::ftruncate(fd_, static_cast<off_t>(size_)) != 0) return Fail(errno);
    if (!direct && ::fsync(fd_) != 0) return Fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail(errno);
    if (direct) return true;
    if (::rename(temporary_.c_str(), (target_.empty() ? path_ : target_).c_str()) != 0) return Fail(errno);
    temporary_.clear();
    return true;
}

void StreamedFile::StartWriteback(std::uint64_t offset, std::uint64_t length) {
    if (fd_ < 0 || temporary_.empty() || straight_ || length == 0) return;
    ::sync_file_range(fd_, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
}

void StreamedFile::Cancel() {
    straight_.reset();  // its thread ends before the file is closed
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace palux
