#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/decoder_state.h"
#include "decoding/error.h"
#include "readers/beacon_sink.h"
#include "readers/reader_host.h"

namespace palux {

inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;
inline constexpr std::uint8_t kTimestampCommand = 9;

// Two upper-case hex digits of a byte.
std::array<char, 2> HexByte(std::uint8_t byte);

// What a log file holds: a KISS log, or one of the SatNOGS network's files
// of hex frames (network_files.h).
enum class LogForm { Kiss, ExportLines, ApiJson };

// What one read found, for summaries and tests.
struct KissReadSummary {
    long frames = 0;              // data and timestamp frames, cut-off ones included
    long timestampFrames = 0;
    long beaconsDecoded = 0;      // records appended
    long cutShort = 0;            // of those, beacons whose frame ends before their last field
    long otherSpacecraft = 0;     // beacons of the spacecraft not selected
    long cutOff = 0;              // frames cut off by the end of the input
    long skippedBytes = 0;        // bytes outside any frame (before the first FEND)
    long droppedFrames = 0;       // frames too long, dropped (live links only)
    long droppedBytes = 0;        // bytes of dropped frames that no other count holds
    // Where the other input bytes went; without error the four add up, with
    // skippedBytes and droppedBytes, to the input's size.
    long delimiters = 0;          // FEND bytes
    long escapes = 0;             // FESC bytes that began an escape pair
    long frameBytes = 0;          // bytes stored into frames, after de-escaping
    std::optional<Error> error;   // the error that ended the read, if any
    // Network files (their frames read as a KISS log of our own would hold
    // them; the byte counts above are then left at 0):
    LogForm form = LogForm::Kiss;
    long unreadable = 0;          // lines or results that could not be read, left out
    // The first of them in file order: line number (from 1) or result index
    // (from 0), and why.
    std::vector<std::pair<long, std::string>> unreadableItems;
};

// Reads one KISS log file into `state`, frame by frame as KissParser
// (kiss_parser.h) describes. An error (file not readable, frame longer than
// 512 bytes, store full) ends the read: the error, whose description names
// the file, goes to host.ReadFailed; records appended before it stay, and
// there is no post-load refresh. The error is also returned in the summary.
// Without error the host's post-load refresh runs at the end.
KissReadSummary LoadKissFile(const std::string& path, DecoderState& state, ReaderHost& host);

// The same, handing each beacon to `sink` instead of the record store.
KissReadSummary LoadKissFile(const std::string& path, FrameState& state, ReaderHost& host, BeaconSink& sink);

// The same on bytes already in memory, with the same error and refresh
// calls as for a file.
KissReadSummary LoadKissBytes(std::span<const std::uint8_t> bytes, DecoderState& state, ReaderHost& host);

// The same on bytes that come in pieces: `next` gives the next piece, an
// empty one at the end. The parser is the caller's, so that it can choose
// its rules; errors name the source `name` as they name a file.
class KissParser;
using KissPieces = std::function<std::span<const std::uint8_t>()>;
KissReadSummary LoadKissPieces(const KissPieces& next, const std::string& name, KissParser& parser,
                               ReaderHost& host);

// The text of a failed read: "The following error occured: ", "Error # "
// and the number, and the description, on three lines. The window's message
// box ends its lines in CR LF; the programs' error stream in LF.
// Ends a read: reports its error to the host, or else asks for the
// post-load refresh; gives the summary with the error in it.
KissReadSummary ConcludeRead(KissReadSummary summary, std::optional<Error> error, ReaderHost& host);

std::string KissErrorMessage(const Error& error, std::string_view lineEnd = "\r\n");

}  // namespace palux
