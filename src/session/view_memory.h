#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

namespace palux {

// What the window remembers between runs: the chart's "B" and "T", the
// chosen field and the fields added to the chart, and where the main and
// the map window stood and how large they were.
struct ViewMemory {
    bool barChart = true;
    bool timeAxis = false;
    int selectedField = 0;
    std::vector<int> chartFields;  // the chosen field first; empty: the chosen field alone
    QByteArray mainGeometry;       // QWidget::saveGeometry(); empty: none kept
    QByteArray mapGeometry;

    bool operator==(const ViewMemory&) const = default;
};

// Reads the memory from the settings file at `iniPath` (QSettings, ini
// form). What is missing or cannot be taken keeps its default: a field
// number outside 0..94, chart fields that do not begin with the chosen
// field, repeat one, hold more than 8 or more than two units.
ViewMemory LoadViewMemory(const QString& iniPath);

// Writes the memory to `iniPath`; false when it could not be written.
bool SaveViewMemory(const QString& iniPath, const ViewMemory& memory);

// The window's settings file in the user's configuration folder.
QString DefaultViewMemoryPath();

}  // namespace palux
