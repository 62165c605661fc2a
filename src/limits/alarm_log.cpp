/*
 * Keeps alarm events, each with an acknowledged flag, and counts the red ones still open. It also
 * scans a store for the next record whose raw state leaves GREEN on any limited field.
 */
#include "limits/alarm_log.h"

#include <algorithm>
#include <cmath>

namespace palux {

void AlarmLog::Add(const std::vector<AlarmEvent>& events) {
    for (const AlarmEvent& e : events) entries.push_back({e, false});
}

void AlarmLog::Acknowledge(std::size_t index) {
    if (index < entries.size()) entries[index].acknowledged = true;
}

void AlarmLog::AcknowledgeAll() {
    for (Entry& e : entries) e.acknowledged = true;
}

int AlarmLog::UnacknowledgedRed() const {
    return static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) {
        return !e.acknowledged && IsRed(e.event.state);
    }));
}

std::optional<int> NextViolationRecord(const RecordStore& store, const LimitSet& limits, int after) {
    // Record n of a store that keeps the newest lies in slot SlotOf(n).
    const int last = std::min<int>(store.RecordCount, static_cast<int>(store.Records.size()) - 1);
    // Starts at after + 1 but never below 1, so an after of 0 or less searches from the first
    // record.
    for (int n = std::max(after + 1, 1); n <= last; ++n) {
        const TelemetryRecord& r = store.Records[store.SlotOf(n)];
        for (const FieldLimits& l : limits.fields) {
            const double v = r.Value[static_cast<std::size_t>(l.field)];
            // A NaN value (no value) is skipped, so it never reads as a violation. Persistence
            // plays no part in this search.
            if (!std::isnan(v) && RawState(l, v) != AlarmState::Green) return n;
        }
    }
    return std::nullopt;
}

}  // namespace palux
