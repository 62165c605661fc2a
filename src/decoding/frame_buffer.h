#pragma once

#include <array>
#include <cassert>
#include <cstdint>

namespace palux {

// Size of the frame buffer; it is indexed 1..kFrameBufferSize like the
// frames it holds, index 0 is never used.
inline constexpr int kFrameBufferSize = 512;

// Buffer index at which payload offset 0 lies.
inline constexpr int kPayloadOrigin = 25;

// The bytes of the frame or pasted line being handled. Zero at start and
// never cleared: a reader overwrites only the indices of what it stores.
class FrameBufferBytes {
public:
    std::uint8_t operator()(int index) const {
        assert(index >= 1 && index <= kFrameBufferSize);
        return bytes_[static_cast<std::size_t>(index)];
    }
    std::uint8_t& operator()(int index) {
        assert(index >= 1 && index <= kFrameBufferSize);
        return bytes_[static_cast<std::size_t>(index)];
    }
    static constexpr bool InRange(int index) { return index >= 1 && index <= kFrameBufferSize; }

    // Raw storage: element i is buffer index i (element 0 unused).
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }

private:
    std::array<std::uint8_t, kFrameBufferSize + 1> bytes_{};
};

}  // namespace palux
