#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "geo/visibility_circle.h"

namespace palux {

// The window's own choices, kept between events besides its controls; the
// work (records, files, hex log, link) is its Session's.
struct WindowChoices {
    int SelectedField = 0;    // the field the chart is asked for
    std::vector<int> ChartFields;  // the fields the chart shows, the asked-for one first
    std::optional<GeoPoint> Station;  // the ground station on the map, from conf.ini
};

}  // namespace palux
