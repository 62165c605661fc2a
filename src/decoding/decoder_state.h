#pragma once

#include <cstdint>
#include <string>

#include "frame_buffer.h"
#include "record_store.h"
#include "spacecraft.h"

namespace palux {

// What a reader keeps while it reads: the frame being handled, the last
// reception time, and the spacecraft whose beacons it decodes.
struct FrameState {
    FrameBufferBytes FrameBuffer;
    std::string FrameTime;      // text of the last timestamp frame (bytes)
    std::string FrameHex;       // hex dump of the last frame, "HH " per byte
    std::int16_t FrameLength = 0;
    std::uint8_t SpacecraftId = kSpacecraftJ;
};

// Everything the decoder and the readers share for a whole run: the frame
// state and the store that decoded beacons are appended to. Owned by the
// application (or a test) and passed by reference.
struct DecoderState : FrameState {
    RecordStore Store;
};

}  // namespace palux
