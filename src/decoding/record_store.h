#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "field_table.h"

namespace palux {

inline constexpr int kStoreCapacity = 10000;

// The value of a field that does not lie wholly inside its own frame (a
// beacon cut short, a pasted line too short): it has none. Decoded values
// are otherwise always finite, so a NaN never means anything else.
inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
inline bool HasValue(double v) { return !std::isnan(v); }

// One decoded beacon. Time and HexDump hold the bytes of the texts as read
// from the log (one byte per character, Windows-1252).
struct TelemetryRecord {
    std::string Time;
    std::string HexDump;
    std::array<double, kFieldCount> Value{};  // kNoValue where the frame ends before the field
    // Time read as UTC, in milliseconds since 1970; nothing when Time is no
    // "yyyy-MM-dd HH:mm:ss[.zzz]". Set with Time when the record is decoded.
    std::optional<std::int64_t> ReceivedMs;
    // Made from a line pasted into the paste box, not received from a log or
    // a link: the next scan of the box replaces it.
    bool Pasted = false;
};

// True when some field of the record lay beyond the end of its frame.
inline bool IsCutShort(const TelemetryRecord& record) {
    for (const double v : record.Value) {
        if (!HasValue(v)) return true;
    }
    return false;
}

// Fixed store of decoded beacons: slots 0..10000, slot 0 never written,
// records 1..RecordCount valid. Made once at its full size; resetting the
// count leaves the slots as they are.
//
// Reads of files refuse a record once the store is full. A live link keeps
// the newest records instead (AppendNewest): the oldest leaves and its slot
// takes the new one, so that record n lies in slot SlotOf(n).
struct RecordStore {
    std::vector<TelemetryRecord> Records = std::vector<TelemetryRecord>(kStoreCapacity + 1);
    std::int32_t RecordCount = 0;
    // Appends made since the store was created; never reset. Lets a reader
    // tell whether anything was appended since it last looked.
    std::uint64_t AppendCount = 0;
    // How many slots record 1 lies past slot 1; 0 until a full store keeps
    // the newest, and again after Reset.
    std::int32_t Rotation = 0;

    // The slot of record n; slot 0 and numbers past the store stand as they are.
    std::size_t SlotOf(int n) const {
        if (n <= 0 || n > kStoreCapacity || Rotation == 0) return static_cast<std::size_t>(n);
        return static_cast<std::size_t>((n - 1 + Rotation) % kStoreCapacity + 1);
    }
    const TelemetryRecord& Record(int n) const { return Records.at(SlotOf(n)); }
    TelemetryRecord& Record(int n) { return Records.at(SlotOf(n)); }

    // Empties the store: no records, record 1 in slot 1 again.
    void Reset() {
        RecordCount = 0;
        Rotation = 0;
    }
    // Takes the pasted records out; the others keep their order and move up
    // to fill the room. Returns how many were taken out.
    int RemovePasted() {
        int kept = 0;
        for (int n = 1; n <= RecordCount; ++n) {
            if (Record(n).Pasted) continue;
            ++kept;
            if (kept != n) std::swap(Record(kept), Record(n));
        }
        const int removed = RecordCount - kept;
        RecordCount = kept;
        return removed;
    }
    // Appends `record`; a full store lets its oldest record leave for it.
    // Returns true when one left.
    bool AppendNewest(const TelemetryRecord& record) {
        ++AppendCount;
        if (RecordCount < kStoreCapacity) {
            Record(++RecordCount) = record;
            return false;
        }
        Rotation = (Rotation + 1) % kStoreCapacity;
        Record(kStoreCapacity) = record;
        return true;
    }
};

}  // namespace palux
