#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace palux {

// Writes a file front to back straight from the program's memory to the
// disk, past the system's cache (a descriptor opened with O_DIRECT): the
// bytes are gathered in aligned buffers, and a thread of its own writes
// each full buffer while the next one fills. The disk then works while the
// caller makes the next bytes, and the processor copies nothing into the
// cache and keeps no cache pages for it. Where the file system refuses such
// writes, the rest goes the ordinary way, through the cache.
//
//   StraightWriter writer(fd);      // fd: O_DIRECT, at offset 0, kept open by the caller
//   writer.Write(bytes);            // as often as needed
//   writer.Finish();                // writes the rest; then fsync as usual
class StraightWriter {
public:
    // Buffers are aligned to and sized in multiples of this, which suits the
    // block sizes of disks (512 and 4096 bytes).
    static constexpr std::size_t kAlignment = 4096;
    static constexpr std::size_t kBufferBytes = 4u << 20;
    static constexpr std::size_t kHugePage = 2u << 20;
    static constexpr std::size_t kBuffers = 3;

    explicit StraightWriter(int fd);
    ~StraightWriter();  // waits for the thread; what it has not written is lost
    StraightWriter(const StraightWriter&) = delete;
    StraightWriter& operator=(const StraightWriter&) = delete;

    // Each returns false once a write failed; Error() then holds its errno.
    bool Write(std::string_view bytes);
    // Writes what is gathered and waits until every byte is written.
    bool Finish();
    int Error();
    // Whether the writes still go past the cache (for tests).
    bool Straight();

private:
    struct Buffer {
        std::unique_ptr<char, void (*)(void*)> bytes;
        std::size_t size = 0;
    };

    void Hand(Buffer* full);
    void WriteLoop();
    // Writes [bytes, bytes + size) at offset; returns 0 or an errno.
    int WriteAt(const char* bytes, std::size_t size, std::uint64_t offset);

    int fd_;
    std::vector<Buffer> buffers_;
    Buffer* filling_ = nullptr;
    std::uint64_t handed_ = 0;  // bytes handed to the thread, in order
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Buffer*> free_;
    std::deque<Buffer*> full_;
    bool busy_ = false;  // the thread is writing a buffer
    bool ending_ = false;
    int error_ = 0;
    bool straight_ = true;
    std::thread thread_;  // started with the first full buffer
};

}  // namespace palux
