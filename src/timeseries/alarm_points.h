#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "limits/limit_evaluator.h"

namespace palux {

inline constexpr std::string_view kAlarmMeasurement = "palux_alarm";

// Alarm events as points in the InfluxDB line protocol:
//   palux_alarm,spacecraft=PALUX-1,field=Battery\ Volt state="RED_LOW",value=3.72 1475689770123000000
// at the record's reception time. Two events of one field at the same time
// (records that share a reception time) would be one point, so a later one
// is placed 1 ns after the one before.
class AlarmPoints {
public:
    explicit AlarmPoints(std::string_view spacecraftName);

    // The point of `event` in `out` (cleared first); false when its record
    // has no reception time (counted) or its value is not finite.
    bool Make(std::string& out, const AlarmEvent& event);
    long Untimed() const { return untimed_; }

private:
    std::string tag_;  // ",spacecraft=..."
    std::array<std::int64_t, kFieldCount> lastNs_{};
    std::array<bool, kFieldCount> hasLast_{};
    long untimed_ = 0;
};

}  // namespace palux
