#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "geo/visibility_circle.h"
#include "model/telemetry_model.h"

namespace palux {

// What the window keeps between events besides its controls: the model's
// reading state (store, selection, current file, paste scan), which the
// window owns and its model works on, and the window's own choices.
struct AppState : ReadingState {
    int SelectedField = 0;    // the field the chart is asked for
    std::vector<int> ChartFields;  // the fields the chart shows, the asked-for one first
    QString ImagePath;        // picture folder, ends in a separator
    std::optional<GeoPoint> Station;  // the ground station on the map, from conf.ini
};

}  // namespace palux
