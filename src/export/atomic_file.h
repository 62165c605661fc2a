#pragma once

#include <string>

#include "export/write_result.h"

namespace palux {

// Writes `bytes` to `path` through a temporary file in the same folder that
// is renamed into place only once it is complete. On failure no partial file
// is left and an existing file of that name is unchanged; the result then
// carries the reason (e.g. "Permission denied", "No space left on device").
// `path` is the file name's bytes, which need not be UTF-8.
WriteResult WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace palux
