#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decoding/decoder_state.h"

namespace palux {

// The bytes by which two beacons are the same beacon: from the payload tag
// (buffer index 25) to the end of the frame. Stations differ in the frame
// header in front of it and in the reception time, not in these.
std::span<const std::uint8_t> BeaconIdentity(const FrameState& state);

// Whether the frame whose bytes on file follow its opening FEND in
// `onFile` (escaped as KISS escapes them, up to its closing FEND) has
// `identity` as its bytes from the payload tag to its end.
bool FrameOnFileHasIdentity(std::span<const std::uint8_t> onFile, std::span<const std::uint8_t> identity);

// The same for a network file's frame, whose place is its first hex digit:
// `onFile` holds its hex digits (either case) and what follows them.
bool HexOnFileHasIdentity(std::span<const std::uint8_t> onFile, std::span<const std::uint8_t> identity);

// A 64-bit hash of bytes.
std::uint64_t HashBytes(std::span<const std::uint8_t> bytes);

// Remembers the beacons kept so far, to leave out those heard again (by
// another station, or twice in one log).
//
// Memory: 16 bytes per table slot (a 64-bit hash and the beacon's place in
// its log), with 4/3 to 8/3 slots per kept beacon: 21 to 43 bytes per
// beacon, 32 MB for a million, in huge pages where the system has them (a
// slot is a random place in the table, so fewer pages mean fewer misses of
// the address cache). The beacons' bytes are not kept. When a new beacon's
// hash equals that of a kept one, the kept one is read again from its log
// (the logs are files, read once and left unchanged; 64 kB of it at a time)
// and the bytes are compared, so a hash collision never leaves out a beacon
// that differs.
class UniqueBeacons {
public:
    // `logs`: the paths in reading order; a beacon's place names its log by
    // its index here. A log is a KISS log or a network file of hex frames,
    // where a beacon's place is that of its first hex digit.
    // The table is made at once for about `expectedBeacons` (up to 1.5
    // million), so that it need not grow while the logs are read.
    explicit UniqueBeacons(std::vector<std::string> logs, std::size_t expectedBeacons = 0);
    ~UniqueBeacons();
    UniqueBeacons(const UniqueBeacons&) = delete;
    UniqueBeacons& operator=(const UniqueBeacons&) = delete;

    // True when the beacon in `state`, whose frame opens at `frameOffset` of
    // log `logIndex`, is the first of its kind (it is then remembered); false
    // when an equal one was kept before.
    bool Keep(const FrameState& state, std::size_t logIndex, std::uint64_t frameOffset) {
        return Keep(state, Prepare(state), logIndex, frameOffset);
    }

    // The same in two steps, so that the table's memory can be fetched while
    // the caller does other work (such as decoding the beacon): Prepare
    // gives the beacon's hash and starts loading its place in the table;
    // Keep then decides, for the same beacon.
    std::uint64_t Prepare(const FrameState& state) const;
    bool Keep(const FrameState& state, std::uint64_t hash, std::size_t logIndex, std::uint64_t frameOffset);

    std::size_t Kept() const { return count_; }
    // Beacons whose hash matched a kept one, and those of them that differed.
    long Comparisons() const { return comparisons_; }
    long Collisions() const { return collisions_; }

private:
    struct Slot {
        std::uint64_t hash;
        std::uint64_t place;  // log index << 44 | frame offset; kEmpty for none
    };
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    struct FreeSlots {
        void operator()(Slot* table) const { std::free(table); }
    };
    using Slots = std::unique_ptr<Slot[], FreeSlots>;
    static Slots MakeSlots(std::size_t count);

    bool SameAsKept(std::span<const std::uint8_t> bytes, std::uint64_t place);
    // Whether the log is one of the network's files of hex frames (looked at once).
    bool IsHexLog(std::size_t logIndex);
    // Reads from `offset` of log `logIndex` a block of at least `need` bytes.
    bool ReadBlock(std::size_t logIndex, std::uint64_t offset, std::size_t need);
    void Grow();

    std::vector<std::string> logs_;
    Slots slots_;
    std::size_t slotCount_ = 0;  // a power of two
    std::size_t count_ = 0;
    long comparisons_ = 0;
    long collisions_ = 0;
    // The log last read again, kept open, and the block last read of it.
    static constexpr std::size_t kReadBlock = 64 * 1024;
    int openFd_ = -1;
    std::size_t openLog_ = 0;
    std::uint64_t blockStart_ = 0;
    std::size_t blockLength_ = 0;
    std::vector<std::uint8_t> readBack_;
    std::vector<signed char> hexLogs_;  // per log: -1 not yet known, 0 KISS, 1 hex frames
};

}  // namespace palux
