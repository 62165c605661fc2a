#include "readers/kiss_writer.h"

#include "readers/kiss_reader.h"

namespace palux {

void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame) {
    // Room for the worst case (every byte escaped), written through a
    // pointer, then cut to what was written.
    const std::size_t start = out.size();
    out.resize(start + 2 * frame.size() + 2);
    std::uint8_t* at = out.data() + start;
    *at++ = kFend;
    for (const std::uint8_t b : frame) {
        if (b == kFend) {
            *at++ = kFesc;
            *at++ = kTfend;
        } else if (b == kFesc) {
            *at++ = kFesc;
            *at++ = kTfesc;
        } else {
            *at++ = b;
        }
    }
    *at++ = kFend;
    out.resize(static_cast<std::size_t>(at - out.data()));
}

}  // namespace palux
