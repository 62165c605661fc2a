#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/decoder_state.h"
#include "decoding/error.h"
#include "readers/beacon_sink.h"
#include "readers/kiss_reader.h"
#include "readers/reader_host.h"

namespace palux {

// The files of the SatNOGS network hold frames as hex text: the bytes of the
// AX.25 frame without KISS framing and without CRC, which are the bytes a
// KISS data frame carries after its command byte.
//
// - The database's export: lines "YYYY-MM-DD HH:MM:SS|HEX" (UTC).
// - The telemetry API's JSON: a page {"next": ..., "previous": ...,
//   "results": [...]}, or a bare array of results (older servers); several
//   such values one after another are read as one list. Each result's
//   "frame" is the hex and its "timestamp" the time (ISO, UTC:
//   "2026-06-01T08:00:13Z", a fraction and "+00:00" allowed).

// How many first bytes of a file LogFormOf looks at.
inline constexpr std::size_t kLogFormHead = 4096;

// The form of a log by its first bytes (after a UTF-8 byte order mark and
// blanks): '{' or '[' is the API's JSON, a line that starts with a time and
// '|' is the export; anything else is read as a KISS log.
LogForm LogFormOf(std::span<const std::uint8_t> head);
// The same for a file; KISS when it cannot be read (the KISS reader then
// says why).
LogForm LogFormOfFile(const std::string& path);

// A time as the network writes it, "YYYY-MM-DD HH:MM:SS" or with 'T' for the
// blank, with an optional fraction of 1 to 9 digits and an optional "Z" or
// "+00:00": nanoseconds since 1970, and the text a timestamp frame of our
// own logs holds for it ("YYYY-MM-DD HH:MM:SS", and ".zzz" when a fraction
// was given: its first three digits).
struct NetworkTime {
    std::int64_t ns = 0;
    std::string text;
};
std::optional<NetworkTime> ParseNetworkTime(std::string_view text);

// The value of a hex digit (either case), or -1.
int HexDigitValue(char c);

// Hex digits to bytes, appended to `out`. Nothing is appended and the reason
// is returned when the text is empty, has an odd number of digits or a
// character that is not a hex digit.
std::optional<std::string> AppendHexBytes(std::string_view hex, std::vector<std::uint8_t>& out);

// One frame of a network file, found where it stands on file.
struct NetworkItem {
    std::int64_t timeNs = 0;
    std::uint64_t hexOffset = 0;   // its first hex digit in the file
    std::uint64_t timeOffset = 0;  // its time text in the file
    std::uint32_t hexLength = 0;
    std::uint16_t timeLength = 0;
    long where = 0;                // line number (export, from 1) or result index (JSON, from 0)
};

// What a network file holds, in file order.
struct NetworkList {
    LogForm form = LogForm::Kiss;
    std::vector<NetworkItem> items;
    // Lines or results that could not be read: line or index, and the reason.
    std::vector<std::pair<long, std::string>> unreadable;
    // JSON that breaks off: the items before the break were listed.
    std::optional<Error> error;
};

// Lists the items of a network file's bytes (form ExportLines or ApiJson).
NetworkList ListNetworkItems(std::span<const std::uint8_t> bytes, LogForm form);

// Reads a network file's bytes as if they were a KISS log of our own: each
// listed item, oldest first, becomes a
// timestamp frame with its time text and a data frame (command byte 0 and
// the frame's bytes), read by a KissParser. Items of equal time keep the
// file's order, read from its end when it lists the newest first. So every frame decodes exactly
// as the same bytes do in a KISS log, and the hex log shows it the same way.
// Items whose hex cannot be read, or whose frame is longer than 511 bytes,
// are counted with the unreadable ones and left out; they never end the
// read. With a sink, each beacon's frameOffset is the place of its first hex
// digit in the file. Errors and the refresh reach the host as a KISS read's
// do; `name` is the file's name for the messages.
KissReadSummary ReadNetworkBytes(std::span<const std::uint8_t> bytes, LogForm form, const std::string& name,
                                 DecoderState& state, ReaderHost& host);
KissReadSummary ReadNetworkBytes(std::span<const std::uint8_t> bytes, LogForm form, const std::string& name,
                                 FrameState& state, ReaderHost& host, BeaconSink& sink);

// Reads any log file by its contents: a KISS log (LoadKissFile) or a
// network file (ReadNetworkBytes).
KissReadSummary LoadLogFile(const std::string& path, DecoderState& state, ReaderHost& host);
KissReadSummary LoadLogFile(const std::string& path, FrameState& state, ReaderHost& host, BeaconSink& sink);

// The lines of a read's unreadable items, "line 7: odd number of hex digits"
// or "result 3: no timestamp", the first `most` of them.
std::vector<std::string> UnreadableTexts(const KissReadSummary& summary, std::size_t most = 20);

}  // namespace palux
