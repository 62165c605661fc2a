#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace palux {

// A file written piece by piece and put in place only once it is complete:
// the pieces go to a temporary file in the same folder, which Commit renames
// to the path. Until then, and after any failure, an existing file of that
// name stays as it was; a path that names a device or a pipe is written to
// directly, and through a symbolic link the file it names is replaced.
// Writes are unbuffered, so that a full disk shows up
// at the write that meets it. The path is taken as bytes, exactly as the
// system names the file, so that a name that is not UTF-8 is kept.
class StreamedFile {
public:
    explicit StreamedFile(std::string path);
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
    // A long file's blocks are reserved ahead of its bytes (see Write).
    std::uint64_t size_ = 0;
    std::uint64_t reserved_ = 0;
    bool reserving_ = true;
};

}  // namespace palux
