#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decoding/field_table.h"
#include "readers/kiss_writer.h"  // AppendKissFrame

namespace palux {

enum class SpacecraftChoice { First, Second, Both };

struct LogOptions {
    std::uint64_t seed = 1;
    long beacons = 300;                 // beacon frames in all
    SpacecraftChoice spacecraft = SpacecraftChoice::First;
    double otherFrames = 0.03;          // chance of a non-beacon data frame before a beacon
    double secondShare = 0.2;           // share of spacecraft 2's beacons with Both
    double timestampShare = 0.97;       // chance that a frame gets its own timestamp frame
    std::int64_t startMs = 1475689770000;  // 2016-10-05 17:49:30 UTC
};

// One beacon as the generator meant it.
struct GeneratedBeacon {
    std::uint8_t spacecraftId = 106;
    std::int64_t unixMs = 0;  // the moment it describes
    std::string time;         // reception time text a reader holds when it decodes it
    std::array<double, kFieldCount> intended{};  // values the model asked for
    std::array<double, kFieldCount> encoded{};   // values its bytes decode to
};

// What a log holds, by kind of frame.
struct LogCounts {
    long frames = 0;
    long beacons[2] = {0, 0};  // of spacecraft 1 ('j') and 2 ('k')
    long timestampFrames = 0;
    long otherFrames = 0;
    long bytes = 0;
};

// Receives the log as it is made.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    virtual void Beacon(const GeneratedBeacon&) {}
};

// The bytes of a beacon frame (before KISS escaping), command byte first,
// whose fields decode to `encoded`, the representable values nearest
// `intended`.
std::vector<std::uint8_t> BeaconFrame(std::uint8_t spacecraftId, const std::array<double, kFieldCount>& intended,
                                      std::array<double, kFieldCount>& encoded);

// Makes a whole log; the same options give the same bytes.
LogCounts WriteLog(const LogOptions& options, LogSink& sink);

// The same into memory, with every beacon kept.
struct GeneratedLog {
    std::vector<std::uint8_t> bytes;
    std::vector<GeneratedBeacon> beacons;
    LogCounts counts;
};
GeneratedLog GenerateLog(const LogOptions& options);

}  // namespace palux
