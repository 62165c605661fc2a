#pragma once

#include <string>

namespace palux {

// Output file beside the input: the part of the file name in front of its
// first "." followed by `extension` (".csv", ".tlm"); a file name without
// "." gets the extension appended. "/" and "\" both separate folders.
std::string OutputPathFor(const std::string& currentFile, const std::string& extension);

}  // namespace palux
