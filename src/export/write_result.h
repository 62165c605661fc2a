#pragma once

#include <string>

namespace palux {

// Outcome of writing an output file: ok, or a reason that names the problem.
struct WriteResult {
    bool ok = false;
    std::string path;
    std::string reason;  // empty when ok
};

}  // namespace palux
