#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "decoding/decoder_state.h"
#include "decoding/error.h"
#include "readers/beacon_sink.h"
#include "readers/kiss_reader.h"
#include "readers/reader_host.h"

namespace palux {

// What to do with a frame longer than the frame buffer.
enum class OverlongFrames {
    Stop,  // the read ends with the error (reading a file)
    Drop,  // drop, count and report it; read on from the next FEND (live link)
};

// Sees each frame as it ends, before the parser handles it, and the frames
// the parser drops. A live link uses it to log the frames it receives and
// to set FrameTime before a beacon is decoded.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    // `frame` is the de-escaped frame, command byte first; `closed` is false
    // for a frame cut off by the end of the stream.
    virtual void BeforeFrame(std::span<const std::uint8_t> frame, bool closed) = 0;
    // A frame was dropped under OverlongFrames::Drop; `error` says why.
    virtual void FrameDropped(const Error& error) = 0;
};

struct KissParserPolicy {
    OverlongFrames overlong = OverlongFrames::Stop;
    FrameObserver* observer = nullptr;  // not owned; may be null
};

// Cuts a stream of KISS bytes into frames and handles each frame as soon as
// it is complete. The stream may arrive in pieces of any size: the frames,
// hex log lines, records and counts that come out do not depend on where it
// is split.
//
// Framing: every FEND ends the frame before it and opens the next one, so
// frames that share one FEND are both read, and a run of FENDs counts as
// one delimiter (there are no empty frames). Bytes before the first FEND
// are skipped. Escapes are undone as the bytes arrive: FESC TFEND is 0xC0,
// FESC TFESC is 0xDB, and a FESC before any other byte, or at the end of a
// frame, stands for itself.
//
// Each frame's bytes go straight to FrameBuffer indices 1..length; the rest
// of the buffer keeps what it held. When a frame ends, FrameLength and
// FrameHex describe it, and then:
// - a timestamp frame (index 1 is 9) sets FrameTime to indices 2..length;
// - any other frame goes to the hex log as one line, and is decoded into a
//   record when it is a complete beacon of the selected spacecraft: closed
//   by a FEND, at least 32 bytes long, index 31 is 40 and index 32 is
//   SpacecraftId. The record is appended to the store, or handed to the
//   beacon sink the parser was given. A beacon shorter than 218 bytes is
//   cut short: the fields beyond its end have no value (never the bytes an
//   earlier frame left in the buffer), and the summary counts it.
// A frame cut off by the end of the stream is still logged or sets
// FrameTime, but never decoded.
//
// A timestamp frame of exactly 8 bytes after the command byte whose first
// byte is 0 is a binary time (milliseconds since 1970, big-endian, as
// gr-satellites writes it): FrameTime becomes its text
// "yyyy-MM-dd HH:mm:ss.zzz" (UTC). A text time never holds a NUL byte.
//
// What happens to a frame longer than the buffer is the policy's choice:
// reading a file stops there; a live link drops the frame, counts and
// reports it, and reads on from the next FEND.
class KissParser {
public:
    KissParser(DecoderState& state, ReaderHost& host, const KissParserPolicy& policy = {})
        : state_(state), host_(host), policy_(policy), storeSink_(state) {}
    KissParser(FrameState& state, ReaderHost& host, BeaconSink& sink, const KissParserPolicy& policy = {})
        : state_(state), host_(host), policy_(policy), sink_(&sink), hex_(sink.WantsHex()) {}
    KissParser(const KissParser&) = delete;
    KissParser& operator=(const KissParser&) = delete;

    // Handles the next bytes of the stream. Returns the error that ends the
    // read (frame longer than the buffer, store full); once failed, the
    // parser takes no more input and returns that error again.
    std::optional<Error> Feed(std::span<const std::uint8_t> bytes);

    // The stream has ended: a frame still open is handled as cut off.
    std::optional<Error> Finish();

    // Counts so far; `error` is set once the parser has failed.
    const KissReadSummary& Summary() const { return summary_; }

private:
    // Appends each beacon to the store (DecodeFrame).
    class StoreSink : public BeaconSink {
    public:
        explicit StoreSink(DecoderState& state) : state_(&state) {}
        StoreSink() = default;
        std::optional<Error> TakeBeacon(const FrameState&, std::uint64_t) override;

    private:
        DecoderState* state_ = nullptr;
    };

    // Adds one de-escaped byte to the open frame; false when it would be
    // byte 513.
    bool Put(std::uint8_t byte) {
        if (length_ == kFrameBufferSize) return false;
        state_.FrameBuffer.data()[++length_] = byte;
        ++summary_.frameBytes;
        return true;
    }
    // Adds a run of plain bytes as far as they fit (as byte by byte);
    // returns how many were stored.
    std::size_t PutRun(std::span<const std::uint8_t> run);
    // Skips the bytes from `at` up to the first FEND; returns the position
    // after it.
    std::size_t SkipToFirstFend(std::span<const std::uint8_t> bytes, std::size_t at);
    // Skips the rest of a dropped frame up to the next FEND, which opens
    // the next frame; returns the position after it.
    std::size_t SkipDropped(std::span<const std::uint8_t> bytes, std::size_t at);
    // The open frame does not fit: the error that ends the read, or, when
    // the policy drops such frames, nothing after dropping it (`lost`:
    // bytes of it that no other count holds).
    std::optional<Error> Overlong(long lost);
    // Handles a FEND or FESC, or any byte that follows a pending FESC.
    std::optional<Error> TakeSpecial(std::uint8_t byte, std::uint64_t offset);
    std::optional<Error> OnFend(std::uint64_t offset);
    std::optional<Error> HandleFrame(bool closed);
    std::optional<Error> Fail(Error error);
    Error TooLong() const;

    FrameState& state_;
    ReaderHost& host_;
    KissParserPolicy policy_;
    StoreSink storeSink_;
    BeaconSink* sink_ = &storeSink_;
    bool hex_ = true;  // FrameHex and the hex log are wanted
    KissReadSummary summary_;
    bool dropping_ = false;       // skipping a dropped frame up to the next FEND
    bool inFrame_ = false;        // a FEND has been seen
    bool escapePending_ = false;  // the last byte was a FESC not yet resolved
    int length_ = 0;              // de-escaped bytes of the open frame
    std::uint64_t offset_ = 0;    // stream offset of the next byte to feed
    std::uint64_t frameStart_ = 0;  // stream offset of the open frame's FEND
    bool finished_ = false;
};

}  // namespace palux
