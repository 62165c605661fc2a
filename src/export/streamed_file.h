#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace palux {

class StraightWriter;

// A file written piece by piece and put in place only once it is complete:
// the pieces go to a temporary file in the same folder, which Commit renames
// to the path. Until then, and after any failure, an existing file of that
// name stays as it was; a path that names a device or a pipe is written to
// directly, and through a symbolic link the file it names is replaced.
// Writes through the cache are unbuffered, so that a full disk shows up at
// the write that meets it; written straight, it shows up at a later Write
// or at Commit. The path is taken as bytes, exactly as the
// system names the file, so that a name that is not UTF-8 is kept.
class StreamedFile {
public:
    // How the bytes of a new file reach the disk.
    enum class Writing {
        kThroughCache,  // each write as it comes, through the system's cache
        // Straight from the program's memory, past the cache, in large pieces
        // written on a thread of their own (see StraightWriter): for long
        // files written once, front to back, which need no cache and whose
        // bytes the processor then need not copy. Where the file system
        // cannot, through the cache; a device or a pipe is written as usual.
        kStraight,
    };

    explicit StreamedFile(std::string path, Writing writing = Writing::kThroughCache);
    ~StreamedFile();  // removes the temporary file unless committed
    StreamedFile(const StreamedFile&) = delete;
    StreamedFile& operator=(const StreamedFile&) = delete;

    // Each returns false once something failed; Reason() then says what
    // ("Permission denied", "No space left on device").
    bool Open();
    bool Write(std::string_view bytes);
    bool Commit();
    // Drops what was written; the path is left as it was.
    void Cancel();

    // Asks the system to start putting the bytes written at [offset, offset
    // + length) on the disk now, without waiting for it, so that the disk
    // works while the next bytes are made and Commit's flush finds little
    // left to do. Only a hint: nothing happens for a device or a pipe.
    void StartWriteback(std::uint64_t offset, std::uint64_t length);

    const std::string& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }

private:
    bool Fail(int errorNumber);

    std::string path_;
    std::string target_;     // the file a symbolic link names, else empty
    std::string temporary_;  // empty when writing directly
    int fd_ = -1;
    std::string reason_;
    Writing writing_;
    std::unique_ptr<StraightWriter> straight_;  // while writing straight
    // A long file's blocks are reserved ahead of its bytes (see Write).
    std::uint64_t size_ = 0;
    std::uint64_t reserved_ = 0;
    bool reserving_ = true;
};

}  // namespace palux
