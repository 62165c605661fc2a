#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace palux {

// Appends one KISS frame: FEND, the bytes with C0 and DB escaped, FEND.
void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame);

}  // namespace palux
