#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QString>

#include "network/db_fetch.h"

namespace palux {

// What an archive (a KISS log of ours) holds already: each data frame by its
// reception time text and its bytes after the command byte.
struct ArchiveKeys {
    std::unordered_set<std::string> frames;
    long count = 0;  // data frames read
};

// Reads the keys of the log at `path`; none when it does not exist. The
// problem when it exists but cannot be read to its end.
std::optional<QString> ReadArchiveKeys(const std::string& path, ArchiveKeys& keys);

std::string ArchiveKey(const std::string& time, const std::vector<std::uint8_t>& bytes);

struct ArchiveWrite {
    long added = 0;
    long present = 0;    // in the log already (or twice in the download)
    long tooLong = 0;    // longer than 511 bytes: a KISS reader could not read them
    std::optional<QString> problem;  // the log could not be written
};

// Adds the frames not in `keys` to the log at `path` as our reception log
// writes them: a timestamp frame with the time text, then the data frame
// (command byte 0 and the frame's bytes).
ArchiveWrite AddToArchive(const std::string& path, const std::vector<FetchedFrame>& frames, ArchiveKeys& keys);

}  // namespace palux
