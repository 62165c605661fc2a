#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "decoding/record_store.h"
#include "limits/limit_evaluator.h"

namespace palux {

// The alarm events of a session with what the operator has acknowledged.
struct AlarmLog {
    struct Entry {
        AlarmEvent event;
        bool acknowledged = false;
    };
    std::vector<Entry> entries;

    void Add(const std::vector<AlarmEvent>& events);
    void Acknowledge(std::size_t index);  // out of range: nothing
    void AcknowledgeAll();
    void Clear() { entries.clear(); }
    // Red events (RED_LOW, RED_HIGH) not acknowledged yet.
    int UnacknowledgedRed() const;
};

// The first record after `after` (1..RecordCount of the store) with a value
// outside a limit of `limits` (its raw state, not the reported one), or
// nothing; the search does not wrap around.
std::optional<int> NextViolationRecord(const RecordStore& store, const LimitSet& limits, int after);

}  // namespace palux
