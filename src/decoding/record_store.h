#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "field_table.h"

namespace palux {

inline constexpr int kStoreCapacity = 10000;

// One decoded beacon. Time and HexDump hold the bytes of the texts as read
// from the log (one byte per character, Windows-1252).
struct TelemetryRecord {
    std::string Time;
    std::string HexDump;
    std::array<double, kFieldCount> Value{};
    // Time read as UTC, in milliseconds since 1970; nothing when Time is no
    // "yyyy-MM-dd HH:mm:ss[.zzz]". Set with Time when the record is decoded.
    std::optional<std::int64_t> ReceivedMs;
};

// Fixed store of decoded beacons: slots 0..10000, slot 0 never written,
// records 1..RecordCount valid. Made once at its full size; resetting the
// count leaves the slots as they are.
struct RecordStore {
    std::vector<TelemetryRecord> Records = std::vector<TelemetryRecord>(kStoreCapacity + 1);
    std::int32_t RecordCount = 0;
    // Appends made since the store was created; never reset. Lets a reader
    // tell whether anything was appended since it last looked.
    std::uint64_t AppendCount = 0;

    const TelemetryRecord& Record(int n) const { return Records.at(static_cast<std::size_t>(n)); }
};

}  // namespace palux
