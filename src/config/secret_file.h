#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace palux {

// The bytes of a file that holds secrets (a password, an API key).
struct SecretFileBytes {
    std::string bytes;
};

// Reads a file of secrets. Refused, with a message that starts with `what`
// and the path ("the token file /home/u/key"), when it cannot be read, is no
// plain file, may be read by its group or other users (with the chmod that
// mends it) or is larger than `maxBytes`. No message holds the file's bytes.
std::variant<SecretFileBytes, std::string> ReadSecretFile(const std::string& path, std::string_view what,
                                                          std::size_t maxBytes = 64 * 1024);

}  // namespace palux
