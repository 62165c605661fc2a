/*
 * Plots one or more fields of a record store in a QCustomPlot of its own, or hands one field over
 * record numbers to the default chart when one is set, and gives whichever is shown a statistics
 * line, a context menu and limit lines with their marks. Plot builds the series and picks the
 * chart, then draws the graphs, the limits, the full key range and the statistics, in that order.
 * Signals on the x axis keep pans and zooms between fullLow_ and fullHigh_ and refresh the zoomed
 * statistics, and each replot of the own plot first decides whether points get marks. Saving goes
 * through a replaceable chooser to SaveChart, and the tooltip names the point nearest the pointer.
 */
#include "chart/series_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "chart/chart_export.h"
#include "decoding/cp1252.h"
#include "presentation/number_text.h"
#include "presentation/qcp_chart.h"
#include "presentation/record_display.h"

namespace palux {
namespace {

// Shown where no point lies within reach of the pointer, and anywhere outside the axis rect.
const QString kDefaultToolTip = QStringLiteral("graphical value");

// One colour per series, the first the default chart's; all dark enough to
// read on the white plot.
const std::array<QColor, kMaxChartFields> kSeriesColors{
    QColor(31, 95, 170),  QColor(214, 96, 0),   QColor(34, 139, 34),  QColor(190, 30, 45),
    QColor(120, 70, 170), QColor(120, 80, 40),  QColor(200, 40, 150), QColor(0, 128, 128),
};
const QColor kText(0, 0, 0);
const QColor kGrid(220, 220, 220);
// Limit lines and the marks of points beyond them: red, and a dark amber
// that shows on white; told apart by form too (solid and dashed lines,
// filled diamonds and hollow circles).
const QColor kRedLimit(200, 30, 30);
const QColor kYellowLimit(215, 150, 0);
constexpr double kBeyondMarkPixels = 7.0;

// How near the pointer must be to a point, in pixels, for the tooltip to name it.
constexpr double kHitPixels = 6.0;
constexpr double kLinePixels = 2.0;
// Size of the discs on line graphs when ChoosePointMarks finds room for them.
constexpr double kMarkPixels = 5.0;
constexpr double kMinimumTimeSpan = 2.0;     // seconds in view at the closest zoom
constexpr double kMinimumRecordSpan = 2.0;   // records in view at the closest zoom

// UTC date-time labels in a form that suits the span in view.
class SpanDateTimeTicker : public QCPAxisTickerDateTime {
public:
    // Keys on the time axis are seconds since the epoch, shown as UTC, with about six ticks.
    SpanDateTimeTicker() {
        setDateTimeSpec(Qt::UTC);
        setTickCount(6);
    }

protected:
    // The format is chosen again on each tick pass from the span in view: up to 600 s shows
    // seconds, up to 259200 s (three days) hours and minutes, and longer spans dates only; a span
    // of two hours gives HH:mm over the date.
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override {
        if (range.size() <= 10 * 60) {
            setDateTimeFormat(QStringLiteral("HH:mm:ss\nyyyy-MM-dd"));
        } else if (range.size() <= 3 * 86400) {
            setDateTimeFormat(QStringLiteral("HH:mm\nyyyy-MM-dd"));
        } else {
            setDateTimeFormat(QStringLiteral("yyyy-MM-dd"));
        }
        return QCPAxisTickerDateTime::createTickVector(tickStep, range);
    }
};

// Uses the field's own display text for the value where it has one, else the plain number in the
// locale.
QString ValueText(int field, double v, const QLocale& locale) {
    if (auto text = FieldDisplayText(field, v, locale)) return *text;
    return PlainNumberText(v, locale);
}

// Adds the text in a new row below the layout's existing rows, in column 0; the tiny stretch
// factor keeps that row at the height of its text while the axis rect takes the rest, and zero row
// spacing keeps it close under the plot.
QCPTextElement* AddStatisticsLine(QCustomPlot* plot) {
    auto* text = new QCPTextElement(plot);
    text->setTextColor(kText);
    text->setFont(plot->font());
    text->setTextFlags(Qt::AlignLeft | Qt::AlignVCenter);
    text->setMargins(QMargins(8, 0, 8, 2));
    QCPLayoutGrid* layout = plot->plotLayout();
    layout->addElement(layout->rowCount(), 0, text);
    layout->setRowStretchFactor(layout->rowCount() - 1, 0.001);
    layout->setRowSpacing(0);
    return text;
}

// Black axis, ticks and labels drawn with cosmetic pens of width 0, and dotted light grey grid
// lines.
void StyleAxis(QCPAxis* axis) {
    axis->setBasePen(QPen(kText, 0));
    axis->setTickPen(QPen(kText, 0));
    axis->setSubTickPen(QPen(kText, 0));
    axis->setTickLabelColor(kText);
    axis->setLabelColor(kText);
    axis->grid()->setPen(QPen(kGrid, 0, Qt::DotLine));
}

// Points of a series for QCPGraph; lines get a NaN between points that lie
// too far apart, and at a record without a value, which breaks the line there.
QVector<QCPGraphData> GraphPoints(const SeriesData& data, std::size_t series, bool breakAtGaps) {
    const std::vector<double>& values = data.values[series];
    QVector<QCPGraphData> points;
    // Room for every value and, when breaking, one extra point per gap.
    points.reserve(static_cast<qsizetype>(values.size() + (breakAtGaps ? data.gapsBefore.size() : 0)));
    auto gap = data.gapsBefore.begin();
    for (std::size_t p = 0; p < values.size(); ++p) {
        // gapsBefore is read as ascending point indices and walked in step with p; the break goes
        // halfway between the keys on either side, so keys 10 and 40 put a NaN at 25.
        if (breakAtGaps && gap != data.gapsBefore.end() && *gap == p) {
            points.append(QCPGraphData((data.keys[p - 1] + data.keys[p]) / 2,
                                       std::numeric_limits<double>::quiet_NaN()));
            ++gap;
        }
        // Without breaks (bars), a point without a finite value is simply left out.
        if (std::isfinite(values[p])) {
            points.append(QCPGraphData(data.keys[p], values[p]));
        } else if (breakAtGaps) {
            // A record without the value (a beacon cut short): the line
            // breaks there instead of joining its neighbours.
            points.append(QCPGraphData(data.keys[p], std::numeric_limits<double>::quiet_NaN()));
        }
    }
    return points;
}

}  // namespace

// ---------------------------------------------------------------------------
// Save dialog

std::optional<ChartSaveRequest> DialogChartSaveChooser::Choose(QWidget* parent, QSize current) {
    QString filter;
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save chart as"), folder_,
                                                QStringLiteral("PNG picture (*.png);;SVG picture (*.svg);;PDF document (*.pdf)"),
                                                &filter);
    if (path.isEmpty()) return std::nullopt;
    // When the typed name has none of the three suffixes, the chosen filter adds one, so "run1"
    // with the SVG filter becomes run1.svg; any other filter gives .png.
    if (!ChartFormatOf(path)) {
        path += filter.startsWith(QLatin1String("SVG"))   ? QStringLiteral(".svg")
                : filter.startsWith(QLatin1String("PDF")) ? QStringLiteral(".pdf")
                                                          : QStringLiteral(".png");
    }
    // The folder is remembered, and the next save dialog opens there.
    folder_ = QFileInfo(path).absolutePath();

    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Chart size"));
    auto* form = new QFormLayout(&dialog);
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    for (QSpinBox* box : {width, height}) {
        // Each side ranges from 50 to 20000 pixels, and the spin box clamps a current size that
        // lies outside that range.
        box->setRange(50, 20000);
        box->setSuffix(QStringLiteral(" px"));
    }
    width->setValue(current.width());
    height->setValue(current.height());
    form->addRow(QStringLiteral("Width"), width);
    form->addRow(QStringLiteral("Height"), height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Cancelling either the file dialog or the size dialog gives nothing.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return ChartSaveRequest{path, QSize(width->value(), height->value())};
}

// ---------------------------------------------------------------------------
// Building

SeriesChart::SeriesChart(QWidget* parent) : QWidget(parent), chooser_(std::make_unique<DialogChartSaveChooser>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    plot_ = new QCustomPlot(this);
    plot_->setObjectName(QStringLiteral("SeriesPlot"));
    layout->addWidget(plot_);
    BuildPlot();
    BuildMenu();
    // The own plot gets its statistics line and menu here; the default chart gets them in
    // SetDefaultChart.
    AttachTools(plot_, statistics_);
}

SeriesChart::~SeriesChart() = default;

void SeriesChart::BuildPlot() {
    plot_->setBackground(Qt::white);
    // No antialiasing, even while dragging, plus fast polylines and cached labels: drawing speed
    // comes before smoothness.
    plot_->setNotAntialiasedElements(QCP::aeAll);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->setPlottingHint(QCP::phFastPolylines, true);
    plot_->setPlottingHint(QCP::phCacheLabels, true);
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // Dragging and wheel zoom act on the key axis only; the value ranges come from SetValueRanges
    // and DrawLimits.
    plot_->axisRect()->setRangeDrag(Qt::Horizontal);
    plot_->axisRect()->setRangeZoom(Qt::Horizontal);
    plot_->axisRect()->setMinimumMargins(QMargins(34, 10, 30, 10));
    plot_->setToolTip(kDefaultToolTip);
    for (QCPAxis* axis : {plot_->xAxis, plot_->yAxis, plot_->yAxis2}) StyleAxis(axis);
    plot_->xAxis->grid()->setVisible(false);
    plot_->yAxis2->grid()->setVisible(false);

    QCPLegend* legend = plot_->legend;
    legend->setBrush(QColor(255, 255, 255, 220));
    legend->setBorderPen(QPen(QColor(160, 160, 160), 0));
    legend->setTextColor(kText);
    legend->setIconSize(16, 8);
    legend->setRowSpacing(-2);
    // The legend sits in the top left corner inside the axis rect.
    plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);

    // Every change of the x range, from the user or from code, passes through KeepRangeInData,
    // which may set it again; that second change comes back here already within bounds and is left
    // alone.
    connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this](const QCPRange& range) { KeepRangeInData(range); });
    // Marks are chosen before every replot, so they follow zooming and resizing.
    connect(plot_, &QCustomPlot::beforeReplot, this, [this] { ChoosePointMarks(); });
    // A double click goes back to the whole key range.
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] {
        ShowAll();
        plot_->replot();
    });
    // The plot's tooltip events are handled in eventFilter.
    plot_->installEventFilter(this);
}

void SeriesChart::BuildMenu() {
    menu_ = new QMenu(this);
    saveAction_ = menu_->addAction(QStringLiteral("Save chart as..."));
    copyChartAction_ = menu_->addAction(QStringLiteral("Copy chart"));
    copyDataAction_ = menu_->addAction(QStringLiteral("Copy data"));
    connect(saveAction_, &QAction::triggered, this, [this] { OnSave(); });
    connect(copyChartAction_, &QAction::triggered, this, [this] { OnCopyChart(); });
    connect(copyDataAction_, &QAction::triggered, this, [this] { OnCopyData(); });
}

// The statistics line under the plot, the context menu and statistics that
// follow the zoom.
void SeriesChart::AttachTools(QCustomPlot* plot, QCPTextElement*& statistics) {
    statistics = AddStatisticsLine(plot);
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this,
            [this, plot](const QPoint& pos) { menu_->popup(plot->mapToGlobal(pos)); });
    // Both plots share one series_, so a plot's range change refreshes the statistics only while
    // that plot is the one shown.
    connect(plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this, plot] {
        if (plot == ShownPlot()) UpdateStatistics();
    });
}

// Each call adds a statistics line and the context-menu connections to the given chart.
void SeriesChart::SetDefaultChart(QcpChart* chart) {
    defaultChart_ = chart;
    AttachTools(chart, defaultStatistics_);
}

void SeriesChart::SetSaveChooser(std::unique_ptr<ChartSaveChooser> chooser) { chooser_ = std::move(chooser); }

// ---------------------------------------------------------------------------
// Plotting

bool SeriesChart::ShowsDefaultChart() const { return useDefault_ && defaultChart_; }

QCustomPlot* SeriesChart::ShownPlot() const {
    if (ShowsDefaultChart()) return defaultChart_;
    return plot_;
}

// Null for an index past the last graph.
QCPGraph* SeriesChart::Graph(std::size_t series) const { return series < graphs_.size() ? graphs_[series] : nullptr; }

void SeriesChart::Plot(const RecordStore& store, const std::vector<int>& fields, AxisKind axis, bool bars,
                       const QLocale& locale) {
    // The store is kept by pointer for the tooltip's record times and for Copy data.
    store_ = &store;
    locale_ = locale;
    // Without group separators, numbers on the axes, in tooltips and in statistics read like
    // 12345.6.
    locale_.setNumberOptions(QLocale::OmitGroupSeparator);
    series_ = BuildSeries(store, fields, axis);
    // One field, or none, over record numbers goes to the default chart, but only when one has
    // been set.
    useDefault_ = axis == AxisKind::Record && fields.size() <= 1;
    if (ShowsDefaultChart()) {
        // The default chart draws from its own operations; it takes its new
        // range when it draws next, and the statistics follow then.
        hide();
        defaultChart_->show();
        // Limits still go to the default chart, because DrawLimits draws on ShownPlot.
        DrawLimits();
        UpdateStatistics(true);
        return;
    }
    // Graphs come first, since DrawLimits takes its value axis from graphs_ and widens the ranges
    // that SetValueRanges set; ShowAll then uses the fullLow_ and fullHigh_ that DrawSeries worked
    // out.
    DrawSeries(bars);
    DrawLimits();
    ShowAll();
    UpdateStatistics();
    if (defaultChart_) defaultChart_->hide();
    show();
    // Queued, so that several requests in one pass of the event loop draw only once.
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void SeriesChart::DrawSeries(bool bars) {
    // This also deletes any beyond-limit mark graphs on this plot, which the QPointers in
    // RemoveLimits then read as null.
    plot_->clearGraphs();
    graphs_.clear();
    plot_->setLocale(locale_);
    const bool time = series_.axis == AxisKind::Time;
    if (time) {
        // A fresh ticker each time: date-times on the time axis, plain numbers for record numbers.
        plot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new SpanDateTimeTicker));
    } else {
        plot_->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    }

    const std::vector<QString> units = ChartUnits(series_.fields);
    for (std::size_t s = 0; s < series_.fields.size(); ++s) {
        const int field = series_.fields[s];
        // A series whose unit is the first in units goes on the left axis; a series with any later
        // unit goes on the right axis.
        const auto unit = std::find(units.begin(), units.end(), ChartUnits({field}).front()) - units.begin();
        QCPGraph* graph = plot_->addGraph(plot_->xAxis, unit == 0 ? plot_->yAxis : plot_->yAxis2);
        // Colours repeat after kMaxChartFields series.
        const QColor color = kSeriesColors[s % kSeriesColors.size()];
        graph->setName(FieldLegendText(field));
        graph->setPen(QPen(color, bars ? 1.0 : kLinePixels));
        graph->setLineStyle(bars ? QCPGraph::lsImpulse : QCPGraph::lsLine);
        graph->setAdaptiveSampling(true);
        // Lines break at gaps and bars do not; the points go in marked as already sorted by key.
        graph->data()->set(GraphPoints(series_, s, !bars), true);
        graphs_.push_back(graph);
    }
    plot_->yAxis->setLabel(units.empty() ? QString() : units[0]);
    plot_->yAxis2->setVisible(units.size() > 1);
    plot_->yAxis2->setLabel(units.size() > 1 ? units[1] : QString());
    // The legend is shown only for two or more fields.
    plot_->legend->setVisible(series_.fields.size() > 1);
    SetValueRanges(bars);

    // The whole range of keys with a little room at either end.
    const bool empty = series_.keys.empty();
    const double first = empty ? 0.0 : series_.keys.front();
    const double last = empty ? 1.0 : series_.keys.back();
    // Keys from 100 to 600 pad by 10, giving 90 to 610; a single key pads by 60 s on the time axis
    // or by half a record otherwise, and no keys at all give about 0 to 1.
    const double pad = last > first ? (last - first) * 0.02 : (time ? 60.0 : 0.5);
    fullLow_ = first - pad;
    fullHigh_ = last + pad;
}

// Each value axis spans its fields' values with a margin; impulses keep
// their base line 0 in view.
void SeriesChart::SetValueRanges(bool bars) {
    for (QCPAxis* axis : {plot_->yAxis, plot_->yAxis2}) {
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (QCPGraph* graph : graphs_) {
            if (graph->valueAxis() != axis) continue;
            bool found = false;
            const QCPRange range = graph->data()->valueRange(found);
            // Graphs without values are skipped, and an axis with no values at all gets 0 to 1.
            if (!found) continue;
            low = std::min(low, range.lower);
            high = std::max(high, range.upper);
        }
        if (!std::isfinite(low)) {
            low = 0.0;
            high = 1.0;
        }
        if (bars) {
            low = std::min(low, 0.0);
            high = std::max(high, 0.0);
        }
        // Values from 2 to 12 pad by 0.5, giving 1.5 to 12.5; a flat value of 4 pads by 0.4,
        // giving 3.6 to 4.4; a flat zero pads by 1.
        const double pad = high > low ? (high - low) * 0.05 : (low == 0.0 ? 1.0 : std::abs(low) * 0.1);
        // Bars whose values are all non-negative start exactly at 0, so values from 0 to 10 give 0
        // to 10.5.
        axis->setRange(bars && low == 0.0 ? low : low - pad, high + pad);
    }
}

QCPGraph* SeriesChart::BeyondGraph(bool red) const { return red ? beyondRed_.data() : beyondYellow_.data(); }

void SeriesChart::RemoveLimits() {
    for (const QPointer<QCPAbstractItem>& item : limitItems_) {
        // An item may already be gone with its plot or through a clear, and the QPointer then
        // reads null.
        if (item) item->parentPlot()->removeItem(item.data());
    }
    limitItems_.clear();
    for (QPointer<QCPGraph>* g : {&beyondRed_, &beyondYellow_}) {
        if (*g) (*g)->parentPlot()->removeGraph(g->data());
        *g = nullptr;
    }
    // Tells the default chart that no limit values need to stay in view.
    if (defaultChart_) defaultChart_->SetValuesInView({});
    limitMarks_ = {};
}

// The first field's limit lines across the whole plot, and its points
// beyond them marked; the value axis keeps the lines in view.
void SeriesChart::DrawLimits() {
    RemoveLimits();
    if (series_.fields.empty()) return;
    const auto limits = std::find_if(limits_.fields.begin(), limits_.fields.end(),
                                     [&](const FieldLimits& l) { return l.field == series_.fields.front(); });
    // Nothing is drawn when the first field has no entry in limits_.
    if (limits == limits_.fields.end()) return;
    // Series 0 only: just the first field's lines and points.
    limitMarks_ = ChartLimitsOf(series_, 0, *limits);
    QCustomPlot* plot = ShownPlot();
    // Lines and marks go on the axis of the first field's graph, which may be the right one.
    QCPAxis* valueAxis = ShowsDefaultChart() || graphs_.empty() ? plot->yAxis : graphs_.front()->valueAxis();
    std::vector<double> lineValues;
    for (const LimitLine& line : limitMarks_.lines) {
        auto* item = new QCPItemStraightLine(plot);
        item->setObjectName(line.red ? QStringLiteral("redLimit") : QStringLiteral("yellowLimit"));
        item->setSelectable(false);
        item->setClipToAxisRect(true);
        for (QCPItemPosition* p : {item->point1, item->point2}) p->setAxes(plot->xAxis, valueAxis);
        // Points at x 0 and x 1 define a straight line that crosses the whole axis rect at the
        // limit's value.
        item->point1->setCoords(0, line.value);
        item->point2->setCoords(1, line.value);
        item->setPen(line.red ? QPen(kRedLimit, 1.5) : QPen(kYellowLimit, 1.5, Qt::DashLine));
        limitItems_.emplace_back(item);
        lineValues.push_back(line.value);
    }
    QVector<QCPGraphData> red, yellow;
    // Each beyond point indexes series_, so values[0] is the first field.
    for (const BeyondPoint& b : limitMarks_.beyond) {
        (IsRed(b.state) ? red : yellow).append(QCPGraphData(series_.keys[b.point], series_.values[0][b.point]));
    }
    const auto marks = [&](const QVector<QCPGraphData>& points, bool isRed) -> QCPGraph* {
        if (points.isEmpty()) return nullptr;
        QCPGraph* graph = plot->addGraph(plot->xAxis, valueAxis);
        graph->setName(isRed ? QStringLiteral("beyond red limits") : QStringLiteral("beyond yellow limits"));
        // Mark graphs stay out of the legend and out of graphs_, so the tooltip and
        // ChoosePointMarks pass them over.
        graph->removeFromLegend();
        graph->setLineStyle(QCPGraph::lsNone);
        graph->setScatterStyle(isRed ? QCPScatterStyle(QCPScatterStyle::ssDiamond, kRedLimit, kRedLimit, kBeyondMarkPixels)
                                     : QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(kYellowLimit, 1.5), Qt::NoBrush,
                                                       kBeyondMarkPixels));
        graph->setSelectable(QCP::stNone);
        graph->data()->set(points, true);
        return graph;
    };
    // Yellow is added first, so red marks draw over yellow ones.
    beyondYellow_ = marks(yellow, false);
    beyondRed_ = marks(red, true);
    if (ShowsDefaultChart()) {
        // The default chart is given the line values and keeps them in view itself.
        defaultChart_->SetValuesInView(lineValues);
        return;
    }
    // The axis grows only towards lines outside it, by 3% of the new span on each side that grew;
    // a view of 0 to 10 with a line at 14 becomes 0 to 14.42.
    const QCPRange shown = valueAxis->range();
    QCPRange range = shown;
    for (const double v : lineValues) range.expand(v);
    if (range == shown) return;
    const double pad = range.size() * 0.03;
    valueAxis->setRange(range.lower - (range.lower < shown.lower ? pad : 0), range.upper + (range.upper > shown.upper ? pad : 0));
}

// Does nothing for the default chart, which sets its own range.
void SeriesChart::ShowAll() {
    if (ShowsDefaultChart()) return;
    plot_->xAxis->setRange(fullLow_, fullHigh_);
}

// Panning and zooming stay within the data; a little of it stays in view.
void SeriesChart::KeepRangeInData(const QCPRange& range) {
    // least is the closest zoom, capped at the whole span; with fullLow_ 90 and fullHigh_ 610, a
    // pan to 600..700 keeps the size 100 and moves the range to 510..610.
    const double whole = fullHigh_ - fullLow_;
    const double least = std::min(series_.axis == AxisKind::Time ? kMinimumTimeSpan : kMinimumRecordSpan, whole);
    const double size = std::clamp(range.size(), least, whole);
    const double lower = std::clamp(range.lower, fullLow_, fullHigh_ - size);
    // The range is set only when it is off by more than a tiny fraction of the span, so the
    // rangeChanged that this setRange emits ends the cycle.
    if (std::abs(lower - range.lower) > 1e-9 * whole || std::abs(lower + size - range.upper) > 1e-9 * whole) {
        plot_->xAxis->setRange(lower, lower + size);
    }
}

// Points get a mark where there is room for it, so that a record alone
// between two gaps still shows.
void SeriesChart::ChoosePointMarks() {
    const QCPRange range = plot_->xAxis->range();
    // Keys are taken as ascending, and first..last counts the points in view.
    const auto first = std::lower_bound(series_.keys.begin(), series_.keys.end(), range.lower);
    const auto last = std::upper_bound(series_.keys.begin(), series_.keys.end(), range.upper);
    const double pixels = std::max(plot_->axisRect()->width(), 1);
    // There is room when each point in view has at least kMarkPixels, 5 pixels, to itself: 100
    // points need an axis rect 500 pixels wide.
    const bool room = static_cast<double>(last - first) * 2 * kMarkPixels <= 2 * pixels;
    for (QCPGraph* graph : graphs_) {
        // Bars (impulses) never get marks.
        graph->setScatterStyle(room && graph->lineStyle() == QCPGraph::lsLine
                                   ? QCPScatterStyle(QCPScatterStyle::ssDisc, kMarkPixels)
                                   : QCPScatterStyle());
    }
}

void SeriesChart::Redraw() {
    if (ShowsDefaultChart()) {
        defaultChart_->Redraw();
    } else {
        plot_->replot();
    }
}

// ---------------------------------------------------------------------------
// Statistics

void SeriesChart::UpdateStatistics(bool wholeRange) {
    // Writes to the statistics line of whichever plot is shown, and does nothing while that line
    // does not exist yet.
    QCPTextElement* line = ShowsDefaultChart() ? defaultStatistics_ : statistics_;
    if (line == nullptr) return;
    if (series_.fields.empty()) {
        line->setText(QString());
        return;
    }
    const int field = series_.fields.front();
    const FieldStatistics all = StatisticsOf(series_, 0);
    QString text = palux::StatisticsText(QStringLiteral("All"), all, field, locale_);
    // A Zoomed line is added only when fewer points are in view than in all, for example 40 of
    // 120.
    if (!wholeRange) {
        const QCPRange range = ShownPlot()->xAxis->range();
        const FieldStatistics shown = StatisticsOf(series_, 0, range.lower, range.upper);
        if (shown.count < all.count) text += QLatin1Char('\n') + palux::StatisticsText(QStringLiteral("Zoomed"), shown, field, locale_);
    }
    // With several fields, the line names the field it describes.
    if (series_.fields.size() > 1) text = FieldLegendText(field) + QStringLiteral(" - ") + text;
    line->setText(text);
}

QString SeriesChart::StatisticsText() const {
    const QCPTextElement* line = ShowsDefaultChart() ? defaultStatistics_ : statistics_;
    return line != nullptr ? line->text() : QString();
}

// ---------------------------------------------------------------------------
// Tooltip

QString SeriesChart::ToolTipAt(const QPoint& pos) const {
    // Only positions inside the own plot's axis rect are considered.
    if (series_.keys.empty() || !plot_->axisRect()->rect().contains(pos)) return kDefaultToolTip;
    const double key = plot_->xAxis->pixelToCoord(pos.x());
    // Only the records on either side of the pointer's key are tested: the one before at, and at
    // itself.
    const auto at = std::lower_bound(series_.keys.begin(), series_.keys.end(), key) - series_.keys.begin();
    // best starts at kHitPixels, so a point more than 6 pixels away is not a hit; the nearest
    // point wins, and a later point at an equal distance replaces an earlier one.
    double best = kHitPixels;
    std::optional<std::pair<std::size_t, std::size_t>> hit;  // (series, point)
    for (auto p = std::max<std::ptrdiff_t>(at - 1, 0); p <= at && p < static_cast<std::ptrdiff_t>(series_.keys.size()); ++p) {
        const auto point = static_cast<std::size_t>(p);
        for (std::size_t s = 0; s < graphs_.size(); ++s) {
            const double v = series_.values[s][point];
            if (!std::isfinite(v)) continue;
            const double dx = plot_->xAxis->coordToPixel(series_.keys[point]) - pos.x();
            const double y = graphs_[s]->valueAxis()->coordToPixel(v);
            double dy = y - pos.y();
            if (graphs_[s]->lineStyle() == QCPGraph::lsImpulse) {
                // An impulse is hit anywhere between its base and its top.
                const double base = graphs_[s]->valueAxis()->coordToPixel(0.0);
                if (pos.y() >= std::min(y, base) && pos.y() <= std::max(y, base)) dy = 0;
            }
            const double distance = std::hypot(dx, dy);
            if (distance <= best) {
                best = distance;
                hit = std::make_pair(s, point);
            }
        }
    }
    if (!hit) return kDefaultToolTip;
    const auto [s, point] = *hit;
    // The text names the record the point came from, that record's time and the field's value.
    const int record = series_.records[point];
    QString text = QStringLiteral("Record %1").arg(record);
    if (store_ != nullptr) {
        // The time is stored as CP1252 and converted for display; an empty time is left out.
        const std::string& time = store_->Record(record).Time;
        if (!time.empty()) text += QLatin1Char('\n') + QString::fromStdString(Utf8FromCp1252(time));
    }
    const int field = series_.fields[s];
    return text + QLatin1Char('\n') + FieldLegendText(field) + QStringLiteral(": ") +
           ValueText(field, series_.values[s][point], locale_);
}

bool SeriesChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == plot_ && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), ToolTipAt(help->pos()), plot_);
        // Returning true keeps Qt from showing the plot's default tooltip as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Context menu

WriteResult SeriesChart::Save(const QString& path, QSize size) { return SaveChart(*ShownPlot(), path, size); }

void SeriesChart::OnSave() {
    // The size dialog starts at the shown plot's size, and chartSaved reports what happened to the
    // file, failures included.
    const std::optional<ChartSaveRequest> request = chooser_->Choose(window(), ShownPlot()->size());
    if (!request) return;
    emit chartSaved(Save(request->path, request->size));
}

void SeriesChart::OnCopyChart() { QApplication::clipboard()->setImage(ChartImage(*ShownPlot())); }

void SeriesChart::OnCopyData() {
    // Copy data does nothing before the first Plot.
    if (store_ == nullptr) return;
    QApplication::clipboard()->setText(SeriesTabText(series_, *store_, locale_));
}

}  // namespace palux
