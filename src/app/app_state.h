#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "decoding/decoder_state.h"
#include "geo/visibility_circle.h"
#include "readers/pasted_text.h"

namespace palux {

// What the window keeps between events besides its controls.
struct AppState {
    // Frame buffer, record store and the reader's values; large, so on the heap.
    std::unique_ptr<DecoderState> decoder = std::make_unique<DecoderState>();
    QString CurrentFile;      // the log file read last
    int SelectedField = 0;    // the field the chart is asked for
    std::vector<int> ChartFields;  // the fields the chart shows, the asked-for one first
    QString ImagePath;        // picture folder, ends in a separator
    PasteScanState paste;     // records of the last scan of the paste box
    QStringList List3;        // the last selection of log files, sorted
    std::optional<GeoPoint> Station;  // the ground station on the map, from conf.ini
};

}  // namespace palux
