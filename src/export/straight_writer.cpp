#include "export/straight_writer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace palux {
namespace {

// Turns writing past the cache off for `fd`; returns 0 or an errno.
int WriteThroughCache(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return errno;
    if ((flags & O_DIRECT) != 0 && ::fcntl(fd, F_SETFL, flags & ~O_DIRECT) != 0) return errno;
    return 0;
}

}  // namespace

StraightWriter::StraightWriter(int fd) : fd_(fd) {
    buffers_.reserve(kBuffers);
    for (std::size_t i = 0; i < kBuffers; ++i) {
        // On huge pages where the system has them: the system then pins a
        // buffer's memory for the disk in a few steps instead of page by page.
        buffers_.push_back(Buffer{{static_cast<char*>(std::aligned_alloc(kHugePage, kBufferBytes)), std::free}, 0});
        if (!buffers_.back().bytes) throw std::bad_alloc();
        ::madvise(buffers_.back().bytes.get(), kBufferBytes, MADV_HUGEPAGE);
    }
    filling_ = &buffers_[0];
    for (std::size_t i = 1; i < kBuffers; ++i) free_.push_back(&buffers_[i]);
}

StraightWriter::~StraightWriter() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

int StraightWriter::Error() {
    const std::lock_guard lock(mutex_);
    return error_;
}

bool StraightWriter::Straight() {
    const std::lock_guard lock(mutex_);
    return straight_;
}

bool StraightWriter::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kBufferBytes - filling_->size);
        std::memcpy(filling_->bytes.get() + filling_->size, bytes.data(), n);
        filling_->size += n;
        bytes.remove_prefix(n);
        if (filling_->size == kBufferBytes) Hand(filling_);
    }
    const std::lock_guard lock(mutex_);
    return error_ == 0;
}

// Passes a full buffer to the thread and takes a free one to fill.
void StraightWriter::Hand(Buffer* full) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { WriteLoop(); });
    full_.push_back(full);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !free_.empty(); });
    filling_ = free_.front();
    free_.pop_front();
    filling_->size = 0;
}

void StraightWriter::WriteLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !full_.empty(); });
        if (ending_) return;
        Buffer* buffer = full_.front();
        full_.pop_front();
        busy_ = true;
        const std::uint64_t offset = handed_;
        handed_ += buffer->size;
        // After a failure the rest is dropped: the file is not kept.
        if (error_ == 0) {
            lock.unlock();
            const int error = WriteAt(buffer->bytes.get(), buffer->size, offset);
            lock.lock();
            if (error_ == 0) error_ = error;
        }
        busy_ = false;
        free_.push_back(buffer);
        changed_.notify_all();
    }
}

int StraightWriter::WriteAt(const char* bytes, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd_, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EINVAL && straight_) {
            // The file system (or a write cut short off the block size)
            // does not take writes past the cache: the rest goes through it.
            if (const int error = WriteThroughCache(fd_); error != 0) return error;
            const std::lock_guard lock(mutex_);
            straight_ = false;
            continue;
        }
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return 0;
}

bool StraightWriter::Finish() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return full_.empty() && !busy_; });
        ending_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::unique_lock lock(mutex_);
    if (error_ != 0) return false;
    // The whole blocks go past the cache, the last few bytes through it (a
    // write past the cache takes whole blocks only).
    const std::size_t size = filling_->size;
    const std::size_t whole = size - size % kAlignment;
    const std::uint64_t offset = handed_;
    handed_ += size;
    filling_->size = 0;
    lock.unlock();
    int error = WriteAt(filling_->bytes.get(), whole, offset);
    if (error == 0 && whole < size) error = WriteThroughCache(fd_);
    if (error == 0 && whole < size) error = WriteAt(filling_->bytes.get() + whole, size - whole, offset + whole);
    lock.lock();
    error_ = error;
    return error_ == 0;
}

}  // namespace palux
