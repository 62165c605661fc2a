#pragma once

#include <optional>

#include <QImage>
#include <QSize>
#include <QString>

#include "export/write_result.h"

class QCustomPlot;

namespace palux {

enum class ChartFormat { Png, Svg, Pdf };

// The picture format a file name asks for by its suffix (any case).
std::optional<ChartFormat> ChartFormatOf(const QString& path);

// Draws the plot at `size` (its own size when empty) into `path`, in the
// format its suffix names: PNG and PDF as QCustomPlot draws them for its own
// writers, SVG through QSvgGenerator. The file is written whole or not at all: it
// replaces an existing file only once complete, and a failure leaves an
// existing file as it was and says why.
WriteResult SaveChart(QCustomPlot& plot, const QString& path, QSize size = {});

// The plot as a picture at its own size, for the clipboard.
QImage ChartImage(QCustomPlot& plot);

}  // namespace palux
