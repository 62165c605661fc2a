#pragma once

#include <cstddef>
#include <vector>

#include "limits/limits_file.h"
#include "presentation/chart_series.h"

namespace palux {

// A horizontal line of the chart at a limit of the plotted field.
struct LimitLine {
    double value;
    AlarmState side;  // the state beyond it: RED_LOW for red_low, ...
    bool red;
};

// A point of a series that lies beyond a limit.
struct BeyondPoint {
    std::size_t point;  // index into the series' keys and values
    AlarmState state;   // its raw state
};

// What the chart draws for a field with limits: its lines, yellow and red,
// and the points beyond them, for either axis (the points are those of
// `data`, in its order).
struct ChartLimits {
    std::vector<LimitLine> lines;
    std::vector<BeyondPoint> beyond;
};

// The limit lines and marked points of `series` of `data`, whose field
// `limits` describes; nothing when the series is another field's.
ChartLimits ChartLimitsOf(const SeriesData& data, std::size_t series, const FieldLimits& limits);

}  // namespace palux
