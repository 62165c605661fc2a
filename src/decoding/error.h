#pragma once

#include <string>

namespace palux {

// An error handed from the core to the window, which turns it into a message.
struct Error {
    int number = 0;
    std::string description;
};

// Error numbers shown in the reader's message.
inline constexpr int kErrorSubscriptOutOfRange = 9;  // store full, frame too long
inline constexpr int kErrorFileNotFound = 53;
inline constexpr int kErrorPermissionDenied = 70;
inline constexpr int kErrorPathFileAccess = 75;
inline constexpr int kErrorDeviceIo = 57;

}  // namespace palux
