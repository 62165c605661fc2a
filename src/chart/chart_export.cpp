#include "chart/chart_export.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <qcustomplot.h>

#include "export/atomic_file.h"

namespace palux {
namespace {

constexpr char kCreator[] = "PALUX Telemetry Decoder";

struct Rendered {
    QByteArray bytes;
    QString problem;  // empty when rendered
};

// QCustomPlot draws the picture, as its savePng and savePdf do, but into
// memory: those write straight to the path, and a write that fails part way
// is not reported (a PNG cut off by a full disk counts as saved). The bytes
// then go to their place atomically.
Rendered Png(QCustomPlot& plot, QSize size) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QImage image = plot.toPixmap(size.width(), size.height()).toImage();
    if (image.isNull() || !image.save(&buffer, "PNG")) return {{}, QStringLiteral("The chart could not be drawn")};
    return {buffer.data(), {}};
}

// One page of exactly the chart's size in points, drawn as vectors.
Rendered Pdf(QCustomPlot& plot, QSize size) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QString::fromLatin1(kCreator));
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QCPPainter painter;
        if (!painter.begin(&writer)) return {{}, QStringLiteral("The chart could not be drawn")};
        painter.setMode(QCPPainter::pmVectorized);
        painter.setWindow(QRect(QPoint(0, 0), size));
        plot.toPainter(&painter, size.width(), size.height());
        painter.end();
    }
    return {buffer.data(), {}};
}

Rendered Svg(QCustomPlot& plot, QSize size) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QString::fromLatin1(kCreator));
    QCPPainter painter;
    if (!painter.begin(&generator)) return {{}, QStringLiteral("The chart could not be drawn")};
    plot.toPainter(&painter, size.width(), size.height());
    painter.end();
    // The generator gives the size in millimetres at its resolution, which
    // readers turn back into pixels at resolutions of their own; plain
    // numbers are pixels to every reader.
    QString svg = QString::fromUtf8(buffer.data());
    static const QRegularExpression kMillimetres(QStringLiteral("width=\"[0-9.]+mm\" height=\"[0-9.]+mm\""));
    const QRegularExpressionMatch found = kMillimetres.match(svg);
    if (found.hasMatch()) {
        svg.replace(found.capturedStart(), found.capturedLength(),
                    QStringLiteral("width=\"%1\" height=\"%2\"").arg(size.width()).arg(size.height()));
    }
    return {svg.toUtf8(), {}};
}

}  // namespace

std::optional<ChartFormat> ChartFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return ChartFormat::Png;
    if (suffix == QLatin1String("svg")) return ChartFormat::Svg;
    if (suffix == QLatin1String("pdf")) return ChartFormat::Pdf;
    return std::nullopt;
}

WriteResult SaveChart(QCustomPlot& plot, const QString& path, QSize size) {
    const std::string target = path.toStdString();
    const std::optional<ChartFormat> format = ChartFormatOf(path);
    if (!format) return {false, target, "The name ends in neither .png, .svg nor .pdf"};
    if (size.isEmpty()) size = plot.size();
    const Rendered rendered = *format == ChartFormat::Png   ? Png(plot, size)
                              : *format == ChartFormat::Svg ? Svg(plot, size)
                                                            : Pdf(plot, size);
    if (!rendered.problem.isEmpty()) return {false, target, rendered.problem.toStdString()};
    return WriteFileAtomically(target, rendered.bytes.toStdString());
}

QImage ChartImage(QCustomPlot& plot) { return plot.toPixmap().toImage(); }

}  // namespace palux
