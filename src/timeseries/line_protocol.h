#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/field_table.h"
#include "decoding/reception_time.h"
#include "decoding/record_store.h"

namespace palux {

inline constexpr std::string_view kMeasurement = "palux_beacon";

// The bytes of std::to_chars(out, out + 24, v): the shortest text that
// reads back as exactly v, in fixed notation unless the exponent form is
// shorter, made faster. Returns the number of bytes (at most 24).
int ShortestNumberChars(double v, char* out);

// A measurement name, tag key, tag value or field key with the characters
// that the line protocol reads as separators (comma, equals sign, space)
// escaped by a backslash.
std::string EscapeLineProtocolName(std::string_view name);

// The point of a record in the InfluxDB line protocol:
//   palux_beacon,spacecraft=PALUX-1 Message\ Number=7,...,Latest\ Activity=3 1475689770123000000
// one field per value, keyed by its caption, each value in its shortest
// exact decimal form. A value that is not finite has no line-protocol form
// and is left out, as is a field beyond the end of a beacon cut short
// (kNoValue); a record without any value has no point at all.
class LineProtocolWriter {
public:
    explicit LineProtocolWriter(std::string_view spacecraftName);
    void AppendPoint(std::string& out, const TelemetryRecord& record, std::int64_t timeNs);
    // The same point written at `at`, which has room for MaxPointSize()
    // bytes; returns its end.
    char* PutPoint(char* at, const TelemetryRecord& record, std::int64_t timeNs);
    std::size_t MaxPointSize() const { return scratch_.size(); }

private:
    // The exact shortest text of a double takes far longer than anything
    // else in a point, and most fields take few distinct values (a one-digit
    // field at most 256), so each field remembers the texts of recent values
    // in a small direct-mapped table (about 800 kB for all fields).
    struct RememberedText {
        double value;
        std::uint8_t length;  // 0: nothing remembered
        char text[24];
    };
    static constexpr std::size_t kRemembered = 256;
    // A field whose values are mostly new (a position, a current) gains
    // nothing from its table and loses a cache miss per value: after its
    // first kTrialValues values, a field that found fewer than half of them
    // in its table makes each text afresh.
    static constexpr int kTrialValues = 4096;
    struct FieldMemory {
        int looked = 0;
        int found = 0;
        bool remembers = true;
    };
    // Appends the text of value v of `field` at `at`; returns its end.
    char* PutNumber(char* at, std::size_t field, double v);

    std::string prefix_;                         // measurement, tag set and the space before the fields
    std::array<std::string, kFieldCount> keys_;  // escaped caption and "=", padded to whole pieces
    std::array<std::size_t, kFieldCount> keyLengths_{};
    std::vector<RememberedText> remembered_;     // kRemembered per field
    std::array<FieldMemory, kFieldCount> memory_{};
    std::string scratch_;                        // room for the longest point
};

// Point times in reading order. A record's time is its reception time; a
// record that shares its reception time with the record before it is placed
// 1 ns after that one, so that no point overwrites another (the database
// keeps one point per series and time). The same records give the same times.
class PointClock {
public:
    // The time of the next record, or nothing when its text is not a time.
    std::optional<std::int64_t> Next(std::string_view receptionTime);

private:
    std::optional<std::int64_t> lastReception_;
    std::int64_t lastPoint_ = 0;
};

// Records as points in reading order: each record's line with its time from
// a PointClock; a record without a reception time has no point and is counted.
class RecordPoints {
public:
    explicit RecordPoints(std::string_view spacecraftName) : writer_(spacecraftName) {}

    // The point of `record` in `out` (cleared first); false when it has none
    // (no reception time, or no field with a value).
    bool Make(std::string& out, const TelemetryRecord& record);
    long Untimed() const { return untimed_; }

private:
    LineProtocolWriter writer_;
    PointClock clock_;
    long untimed_ = 0;
};

}  // namespace palux
