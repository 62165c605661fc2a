/*
 * Turns one field's limits into what a chart draws for one series: a line for each limit that is
 * set, in the order red low, yellow low, yellow high, red high, and every point that is not NaN
 * and whose raw state is not green.
 */
#include "chart/limit_lines.h"

#include <cmath>

#include "limits/limit_evaluator.h"

namespace palux {

ChartLimits ChartLimitsOf(const SeriesData& data, std::size_t series, const FieldLimits& limits) {
    ChartLimits out;
    // A series index past either vector, or a series of another field, gives no lines and no
    // points.
    if (series >= data.fields.size() || series >= data.values.size() || data.fields[series] != limits.field) return out;
    const struct {
        const std::optional<double>& value;
        AlarmState side;
    } sides[] = {{limits.redLow, AlarmState::RedLow},
                 {limits.yellowLow, AlarmState::YellowLow},
                 {limits.yellowHigh, AlarmState::YellowHigh},
                 {limits.redHigh, AlarmState::RedHigh}};
    for (const auto& s : sides) {
        if (s.value) out.lines.push_back({*s.value, s.side, IsRed(s.side)});
    }
    const std::vector<double>& values = data.values[series];
    for (std::size_t p = 0; p < values.size(); ++p) {
        if (std::isnan(values[p])) continue;
        const AlarmState state = RawState(limits, values[p]);
        if (state != AlarmState::Green) out.beyond.push_back({p, state});
    }
    return out;
}

}  // namespace palux
