#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoding/record_store.h"
#include "limits/limits_file.h"

namespace palux {

// One change of a field's reported state.
struct AlarmEvent {
    std::string time;         // the record's Time text, as stored
    std::int64_t record = 0;  // the record's number in reading order, from 1
    int field = 0;            // field index
    AlarmState state = AlarmState::Green;  // the new state
    double value = 0;         // the field's value in that record
    std::optional<double> limit;  // the limit crossed; nothing for GREEN
};

// The state of a value against `limits`, without persistence: RED_LOW below
// red_low, else YELLOW_LOW below yellow_low, else RED_HIGH above red_high,
// else YELLOW_HIGH above yellow_high, else GREEN. A value equal to a limit
// is inside it.
AlarmState RawState(const FieldLimits& limits, double value);

// Where one field with limits stands after the records checked so far.
struct FieldAlarmStatus {
    AlarmState state = AlarmState::Green;  // reported state
    std::int64_t sinceRecord = 0;          // record of its last event; 0: GREEN since the start
    std::string sinceTime;                 // that record's Time text
    std::optional<double> value;           // the value last checked
    std::int64_t violations = 0;           // records whose value was outside a limit
};

// Checks records, once each and in reading (or arrival) order, against a
// limit set. Every field starts GREEN; its reported state changes when
// `persistence` consecutive records give the same new raw state, and each
// change, back to GREEN too, is one event. A value that is not a number
// (no value) is skipped: it neither counts for a run nor breaks one.
class LimitEvaluator {
public:
    LimitEvaluator() = default;
    explicit LimitEvaluator(LimitSet limits);

    // Checks `record`, numbered `recordNumber`; its events in the order of
    // the limit set. They stay valid until the next check: their room is
    // used again, so that a record with events allocates nothing.
    std::span<const AlarmEvent> Check(const TelemetryRecord& record, std::int64_t recordNumber);
    // The same, the events appended to `events`; returns how many.
    std::size_t Check(const TelemetryRecord& record, std::int64_t recordNumber, std::vector<AlarmEvent>& events);

    // Every field GREEN again, as before the first record.
    void Reset();

    const LimitSet& Limits() const { return limits_; }
    // One per entry of Limits().fields, in its order.
    std::vector<FieldAlarmStatus> Status() const;
    bool Empty() const { return limits_.fields.empty(); }

private:
    // What the check of every record touches, field by field in arrays of
    // their own (a missing limit as an infinite one), so that a record
    // whose states stay as they were costs a few instructions per field.
    struct Bounds {
        double redLow, yellowLow, yellowHigh, redHigh;
    };
    struct Since {
        std::int64_t record = 0;
        std::string time;
    };
    LimitSet limits_;
    // The values for which a field reported GREEN, with no new state under
    // way, stays as it is: the whole check then is two comparisons. NaN
    // (no value passes) while the field is in another state or a run is
    // under way, or the value is not a number.
    struct Quiet {
        double low, high;
    };
    void UpdateQuiet(std::size_t k);

    std::vector<Quiet> quiet_;
    std::vector<Bounds> bounds_;
    std::vector<int> fields_;
    std::vector<int> persistence_;
    std::vector<AlarmState> reported_;
    std::vector<AlarmState> pending_;  // a new raw state seen on run_ consecutive records
    std::vector<int> run_;
    std::vector<std::int64_t> violations_;
    std::vector<double> values_;  // NaN until a value was checked
    std::vector<Since> since_;
    std::vector<AlarmEvent> events_;  // the last check's events are the first eventCount_
    std::size_t eventCount_ = 0;
};

}  // namespace palux
