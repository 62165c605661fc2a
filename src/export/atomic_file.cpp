#include "export/atomic_file.h"

#include <sys/stat.h>

#include "export/streamed_file.h"

namespace palux {

WriteResult WriteFileAtomically(const std::string& path, const std::string& bytes) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return WriteResult{false, path, "Filename refers to a directory"};
    }
    // The path is used as the bytes it is: a file name need not be UTF-8,
    // and Qt's file classes would turn such a name into another one.
    StreamedFile file(path);
    if (file.Open() && file.Write(bytes) && file.Commit()) return WriteResult{true, path, {}};
    return WriteResult{false, path, file.Reason()};
}

}  // namespace palux
