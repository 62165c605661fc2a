#pragma once

// Frames as the SatNOGS network keeps them, made from our own log
// generator's logs, and the network's files and pages of them.

#include <cstdint>
#include <string>
#include <vector>

namespace palux::test {

// One frame: the time text of our timestamp frames and the AX.25 bytes (a
// KISS data frame's bytes after its command byte).
struct NetFrame {
    std::string time;  // "YYYY-MM-DD HH:MM:SS.zzz"
    std::vector<std::uint8_t> bytes;
};

// The data frames of a generated log (beacons of both spacecraft and some
// other frames), oldest first, each with its own reception time.
std::vector<NetFrame> GeneratedNetFrames(long beacons, std::uint64_t seed = 21);

std::string HexText(const std::vector<std::uint8_t>& bytes);
// "2016-10-05 17:49:30.125" as the API writes it: "2016-10-05T17:49:30.125Z".
std::string ApiTime(std::string time);
// One API result of the frame, as the database lists it.
std::string ApiResult(const NetFrame& frame);
// The results of frames[first, last) newest first, comma-separated.
std::string ApiResultsNewestFirst(const std::vector<NetFrame>& frames, std::size_t first, std::size_t last);

// The KISS log our reception log writes for these frames.
std::vector<std::uint8_t> ReceptionLogBytes(const std::vector<NetFrame>& frames);

}  // namespace palux::test
