#pragma once

#include <cstdint>
#include <optional>

#include "decoding/decoder_state.h"
#include "decoding/error.h"

namespace palux {

// Where a reader hands each beacon of the selected spacecraft. The window's
// reads append it to the record store; the command-line converter writes it
// out at once instead.
class BeaconSink {
public:
    virtual ~BeaconSink() = default;
    // The beacon is in state.FrameBuffer, indices 1..state.FrameLength, with
    // FrameTime and FrameHex set. `frameOffset` is the input offset of the
    // FEND that opened it. An error ends the read.
    virtual std::optional<Error> TakeBeacon(const FrameState& state, std::uint64_t frameOffset) = 0;
    // False when neither the sink nor its reader's host needs the frames'
    // hex text: the reader then leaves FrameHex empty and adds no hex log
    // lines, which saves a third of a fast read.
    virtual bool WantsHex() const { return true; }
};

}  // namespace palux
