/*
 * Turns alarm events into line-protocol points, keeping each field's last timestamp so that no two
 * points of one field share a time.
 */
#include "timeseries/alarm_points.h"

#include <cmath>

#include "decoding/reception_time.h"
#include "timeseries/line_protocol.h"

namespace palux {

AlarmPoints::AlarmPoints(std::string_view spacecraftName)
    : tag_(",spacecraft=" + EscapeLineProtocolName(spacecraftName)) {}

bool AlarmPoints::Make(std::string& out, const AlarmEvent& event) {
    out.clear();
    const std::optional<std::int64_t> received = ReceptionTimeNs(event.time);
    if (!received) {
        // Only a missing reception time is counted for Untimed; a bad value or field below is
        // refused without counting.
        ++untimed_;
        return false;
    }
    if (!std::isfinite(event.value) || event.field < 0 || event.field >= kFieldCount) return false;
    const auto f = static_cast<std::size_t>(event.field);
    std::int64_t t = *received;
    // Keeps each field's times rising: with 100 used last, another event at 100 gets 101, and a
    // third gets 102.
    if (hasLast_[f] && t <= lastNs_[f]) t = lastNs_[f] + 1;
    lastNs_[f] = t;
    hasLast_[f] = true;

    out += kAlarmMeasurement;
    out += tag_;
    out += ",field=";
    out += EscapeLineProtocolName(kFieldTable[f].caption);
    out += " state=\"";
    out += AlarmStateName(event.state);
    out += "\",value=";
    char number[24];
    out.append(number, static_cast<std::size_t>(ShortestNumberChars(event.value, number)));
    out += ' ';
    out += std::to_string(t);
    out += '\n';
    return true;
}

}  // namespace palux
