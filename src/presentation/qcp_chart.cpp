#include "presentation/qcp_chart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>

#include "decoding/cp1252.h"
#include "presentation/number_text.h"

namespace palux {

namespace {

const QString kDefaultToolTip = QStringLiteral("graphical value");
const QColor kSeriesColor(31, 95, 170);

constexpr double kBarWidth = 0.8;          // of a category
constexpr double kThinnestBarPixels = 2.0; // narrower bars are drawn as impulses
constexpr double kLabelGapPixels = 10.0;
constexpr double kPointMarkPixels = 8.0;   // category width from which line points get a mark
constexpr double kHitPixels = 4.0;         // slack around bars and points for the tooltip
constexpr int kLabelSample = 64;           // labels measured to find the widest

// Pixel width of a series pen: the pen width counts in hundredths of a
// thick line, so 1 (bars) is a hairline and 100 (the line) two pixels.
double PenPixels(float width) { return std::clamp(static_cast<double>(width) / 50.0, 1.0, 8.0); }

}  // namespace

QcpChart::QcpChart(QWidget* parent) : QCustomPlot(parent), rowTicker_(new QCPAxisTickerText) {
    SetNumberLocale(QLocale());
    setAntialiasedElements(QCP::aeNone);
    setNotAntialiasedElements(QCP::aeAll);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phFastPolylines, true);
    setPlottingHint(QCP::phCacheLabels, true);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    setToolTip(kDefaultToolTip);

    graph_ = addGraph(xAxis, yAxis);
    bars_ = new QCPBars(xAxis, yAxis);
    bars_->setWidth(kBarWidth);
    bars_->setVisible(false);

    rowTicker_->setSubTickCount(0);
    xAxis->setTicker(rowTicker_);
    xAxis->grid()->setVisible(false);
    xAxis->setSubTicks(false);
    yAxis->grid()->setPen(QPen(QColor(220, 220, 220), 0, Qt::DotLine));
    // Room at the sides for the first and last time label when they lie flat.
    axisRect()->setMinimumMargins(QMargins(34, 10, 30, 10));

    connect(this, &QCustomPlot::beforeReplot, this, [this] { PrepareForDraw(); });
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& range) { KeepRangeInRows(range); });
    changed_ = true;
}

void QcpChart::SetChartKind(ChartKind kind) {
    kind_ = kind;
    MarkChanged();
}

void QcpChart::SetPenWidth(float width) {
    penWidth_ = width;
    MarkChanged();
}

void QcpChart::SetRowCount(int rows) {
    rows_ = std::max(rows, 0);
    currentRow_ = 0;
    values_.assign(static_cast<std::size_t>(rows_), kNoValue);
    labels_.assign(static_cast<std::size_t>(rows_), QString());
    MarkChanged();
}

int QcpChart::RowCount() const { return rows_; }

void QcpChart::SetAutoSpacing(bool automatic) {
    autoSpacing_ = automatic;
    MarkChanged();
}

void QcpChart::SetTickAndLabelSpacing(int k) {
    spacing_ = std::max(k, 1);
    MarkChanged();
}

void QcpChart::SetCurrentRow(int row) { currentRow_ = row; }

void QcpChart::SetDataText(const QString& value) {
    if (currentRow_ < 1 || currentRow_ > rows_) return;
    values_[static_cast<std::size_t>(currentRow_ - 1)] = ParseNumber(value);
    MarkChanged();
}

void QcpChart::SetRowLabel(const QString& label) {
    if (currentRow_ < 1 || currentRow_ > rows_) return;
    labels_[static_cast<std::size_t>(currentRow_ - 1)] = label;
    MarkChanged();
}

void QcpChart::SetNumberLocale(const QLocale& locale) {
    numberLocale_ = locale;
    numberLocale_.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString point = locale.decimalPoint();
    const QString minus = locale.negativeSign();
    decimalPoint_ = point.size() == 1 ? point[0] : QLatin1Char('.');
    negativeSign_ = minus.size() == 1 ? minus[0] : QLatin1Char('-');
    setLocale(numberLocale_);  // the value axis writes its numbers the same way
    MarkChanged();
}

void QcpChart::SetRecordStore(const RecordStore* store) { store_ = store; }

void QcpChart::SetValuesInView(std::vector<double> values) {
    if (values == valuesInView_) return;
    valuesInView_ = std::move(values);
    MarkChanged();
}

void QcpChart::Redraw() { replot(); }

double QcpChart::Value(int row) const {
    if (row < 1 || row > rows_) return kNoValue;
    return values_[static_cast<std::size_t>(row - 1)];
}

QString QcpChart::RowLabel(int row) const {
    if (row < 1 || row > rows_) return QString();
    return labels_[static_cast<std::size_t>(row - 1)];
}

bool QcpChart::DrawsImpulses() const {
    return kind_ == ChartKind::Bar2d && graph_->visible() && graph_->lineStyle() == QCPGraph::lsImpulse;
}

// Collected changes are drawn once, from the event loop after the caller
// (PlotField) is done, or earlier when a paint or Redraw() asks for it.
void QcpChart::MarkChanged() {
    changed_ = true;
    if (drawQueued_) return;
    drawQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            drawQueued_ = false;
            if (changed_) replot();
        },
        Qt::QueuedConnection);
}

void QcpChart::paintEvent(QPaintEvent* event) {
    if (changed_) replot(rpQueuedRefresh);
    QCustomPlot::paintEvent(event);
}

// Runs at the start of every replot: new data first, then what depends on
// the visible range and the plot's size (bar form, row labels).
void QcpChart::PrepareForDraw() {
    if (changed_) ApplyData();
    updateLayout();
    ChooseSeriesForm();
    UpdateRowTicks();
}

void QcpChart::ApplyData() {
    changed_ = false;
    barsFilled_ = false;

    QVector<QCPGraphData> points;
    points.reserve(rows_);
    lowest_ = std::numeric_limits<double>::infinity();
    highest_ = -lowest_;
    for (int i = 0; i < rows_; ++i) {
        const double v = values_[static_cast<std::size_t>(i)];
        if (!std::isfinite(v)) continue;
        points.append(QCPGraphData(i + 1, v));
        lowest_ = std::min(lowest_, v);
        highest_ = std::max(highest_, v);
    }
    graph_->data()->set(points, true);

    const double pen = PenPixels(penWidth_);
    if (kind_ == ChartKind::Bar2d) {
        bars_->setPen(QPen(kSeriesColor.darker(130), pen));
        bars_->setBrush(kSeriesColor);
        graph_->setPen(QPen(kSeriesColor, 1));
        graph_->setBrush(Qt::NoBrush);
    } else {
        graph_->setPen(QPen(kSeriesColor, pen));
        graph_->setBrush(Qt::NoBrush);
    }

    // Value axis: the data with a margin; bars always show their base line 0.
    double low = points.isEmpty() ? 0.0 : lowest_;
    double high = points.isEmpty() ? 1.0 : highest_;
    if (!points.isEmpty()) {
        for (const double v : valuesInView_) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    const bool bars = kind_ == ChartKind::Bar2d;
    if (bars) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    if (high == low) {
        const double pad = low == 0.0 ? 1.0 : std::abs(low) * 0.1;
        if (!(bars && low == 0.0)) low -= pad;
        high += pad;
    } else {
        const double pad = (high - low) * 0.05;
        if (!(bars && low == 0.0)) low -= pad;
        if (!(bars && high == 0.0)) high += pad;
    }
    yAxis->setRange(low, high);
    ShowAllRows();
}

void QcpChart::ShowAllRows() { xAxis->setRange(0.5, std::max(rows_, 1) + 0.5); }

// Panning and zooming stay within the rows; at least two rows stay in view.
void QcpChart::KeepRangeInRows(const QCPRange& range) {
    const double lowest = 0.5;
    const double highest = std::max(rows_, 1) + 0.5;
    const double size = std::clamp(range.size(), std::min(2.0, highest - lowest), highest - lowest);
    const double lower = std::clamp(range.lower, lowest, highest - size);
    if (std::abs(lower - range.lower) > 1e-9 || std::abs(lower + size - range.upper) > 1e-9) {
        xAxis->setRange(lower, lower + size);
    }
}

double QcpChart::AxisPixels() const {
    const int width = axisRect()->width();
    return width > 0 ? width : std::max(this->width(), 1);
}

double QcpChart::CategoryPixels() const { return AxisPixels() / std::max(xAxis->range().size(), 1e-9); }

// Bars narrower than a couple of pixels become one-pixel impulses: they look
// the same and cost a fraction to draw. Points of a line get a mark when
// there is room for it.
void QcpChart::ChooseSeriesForm() {
    const double category = CategoryPixels();
    if (kind_ == ChartKind::Line2d) {
        bars_->setVisible(false);
        graph_->setVisible(true);
        graph_->setLineStyle(QCPGraph::lsLine);
        graph_->setScatterStyle(category >= kPointMarkPixels ? QCPScatterStyle(QCPScatterStyle::ssDisc, 5)
                                                              : QCPScatterStyle());
        return;
    }
    const bool thin = category * kBarWidth < kThinnestBarPixels;
    graph_->setLineStyle(QCPGraph::lsImpulse);
    graph_->setScatterStyle(QCPScatterStyle());
    graph_->setVisible(thin);
    bars_->setVisible(!thin);
    if (!thin && !barsFilled_) {
        QVector<QCPBarsData> points;
        points.reserve(rows_);
        for (int i = 0; i < rows_; ++i) {
            const double v = values_[static_cast<std::size_t>(i)];
            if (std::isfinite(v)) points.append(QCPBarsData(i + 1, v));
        }
        bars_->data()->set(points, true);
        barsFilled_ = true;
    }
}

// A spacing that keeps the visible labels side by side without overlap.
int QcpChart::AutomaticSpacing() const {
    const QFontMetrics metrics(xAxis->tickLabelFont());
    const int step = std::max(rows_ / kLabelSample, 1);
    int widest = 0;
    for (int i = 0; i < rows_; i += step) widest = std::max(widest, metrics.horizontalAdvance(labels_[static_cast<std::size_t>(i)]));
    return std::max(1, static_cast<int>(std::ceil((widest + kLabelGapPixels) / CategoryPixels())));
}

// Ticks at every k-th row (1, 1 + k, ...) within the visible range. With the
// spacing set by hand, k is scaled down as the user zooms in, so the number
// of labels stays about the same. Labels that would overlap are turned on
// their side, and if even then too close, only every n-th tick is labelled.
void QcpChart::UpdateRowTicks() {
    rowTicker_->clear();
    xAxis->setTickLabelRotation(0);
    if (rows_ == 0) return;

    const QCPRange range = xAxis->range();
    const int first = std::max(1, static_cast<int>(std::ceil(range.lower)));
    const int last = std::min(rows_, static_cast<int>(std::floor(range.upper)));
    if (first > last) return;

    int step = 1;
    if (autoSpacing_) {
        step = AutomaticSpacing();
    } else {
        const double shown = range.size() / rows_;
        step = std::max(1, static_cast<int>(std::lround(spacing_ * shown)));
    }

    const QFontMetrics metrics(xAxis->tickLabelFont());
    const int firstTick = 1 + ((first - 1 + step - 1) / step) * step;
    int widest = 0;
    for (int row = firstTick; row <= last; row += step) {
        widest = std::max(widest, metrics.horizontalAdvance(labels_[static_cast<std::size_t>(row - 1)]));
    }
    const double tickPixels = CategoryPixels() * step;
    int labelEvery = 1;
    if (tickPixels < widest + kLabelGapPixels) {
        xAxis->setTickLabelRotation(-90);
        labelEvery = std::max(1, static_cast<int>(std::ceil((metrics.height() + 2) / tickPixels)));
    }
    for (int row = firstTick; row <= last; row += step) {
        const bool labelled = ((row - 1) / step) % labelEvery == 0;
        rowTicker_->addTick(row, labelled ? labels_[static_cast<std::size_t>(row - 1)] : QString());
    }
}

// The plain number text back to a number: digits, the locale's decimal
// separator and minus sign, and an exponent if one ever appears. The text
// has no digit grouping, so a point or a comma can only be the decimal
// separator and is taken as one whatever the locale. Other forms go through
// the locale; text that is no number leaves a gap.
double QcpChart::ParseNumber(const QString& text) const {
    std::array<char, 64> buffer{};
    const qsizetype size = text.size();
    bool simple = size > 0 && size < static_cast<qsizetype>(buffer.size());
    for (qsizetype i = 0; simple && i < size; ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || u == 'e' || u == 'E' || u == '+') {
            buffer[static_cast<std::size_t>(i)] = static_cast<char>(u);
        } else if (c == decimalPoint_ || u == '.' || u == ',') {
            buffer[static_cast<std::size_t>(i)] = '.';
        } else if (u == '-' || c == negativeSign_) {
            buffer[static_cast<std::size_t>(i)] = '-';
        } else {
            simple = false;
        }
    }
    if (simple) {
        double value = 0.0;
        const char* end = buffer.data() + size;
        const auto [stop, error] = std::from_chars(buffer.data(), end, value);
        if (error == std::errc() && stop == end) return value;
    }
    bool ok = false;
    double value = numberLocale_.toDouble(text, &ok);
    if (ok) return value;
    value = QLocale::c().toDouble(text, &ok);
    return ok ? value : kNoValue;
}

QString QcpChart::RecordTime(int row) const {
    if (store_ == nullptr || row < 1 || row > store_->RecordCount) return QString();
    return QString::fromStdString(Utf8FromCp1252(store_->Record(row).Time));
}

// Whether pos lies on the bar of the row (with some slack, so that thin bars
// can be hit) or, for a line, near its point.
bool QcpChart::IsOverRow(const QPoint& pos, int row) const {
    const double v = Value(row);
    if (!std::isfinite(v)) return false;
    const double x = xAxis->coordToPixel(row);
    const double y = yAxis->coordToPixel(v);
    const double category = CategoryPixels();
    if (kind_ == ChartKind::Line2d) {
        return std::abs(pos.x() - x) <= std::max(category / 2, kHitPixels) && std::abs(pos.y() - y) <= 2 * kHitPixels;
    }
    const double base = yAxis->coordToPixel(std::clamp(0.0, yAxis->range().lower, yAxis->range().upper));
    const double halfWidth = std::max(category * kBarWidth / 2, kHitPixels);
    return std::abs(pos.x() - x) <= halfWidth && pos.y() >= std::min(y, base) - kHitPixels &&
           pos.y() <= std::max(y, base) + kHitPixels;
}

QString QcpChart::ToolTipAt(const QPoint& pos) const {
    if (rows_ == 0 || !axisRect()->rect().contains(pos)) return kDefaultToolTip;
    const int row = static_cast<int>(std::lround(xAxis->pixelToCoord(pos.x())));
    if (row < 1 || row > rows_ || !IsOverRow(pos, row)) return kDefaultToolTip;
    QString text = QStringLiteral("Record %1").arg(row);
    const QString time = RecordTime(row);
    if (!time.isEmpty()) text += QLatin1Char('\n') + time;
    return text + QLatin1Char('\n') + PlainNumberText(Value(row), numberLocale_);
}

bool QcpChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), ToolTipAt(help->pos()), this);
        return true;
    }
    return QCustomPlot::event(event);
}

void QcpChart::mouseMoveEvent(QMouseEvent* event) {
    QCustomPlot::mouseMoveEvent(event);
    if (QToolTip::isVisible() && event->buttons() == Qt::NoButton) {
        QToolTip::showText(event->globalPosition().toPoint(), ToolTipAt(event->position().toPoint()), this);
    }
}

void QcpChart::mouseDoubleClickEvent(QMouseEvent* event) {
    QCustomPlot::mouseDoubleClickEvent(event);
    ShowAllRows();
    replot();
}

}  // namespace palux
