#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QLocale>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include "decoding/record_store.h"
#include "chart/limit_lines.h"
#include "export/write_result.h"
#include "limits/limits_file.h"
#include "presentation/chart_series.h"

class QAction;
class QCPAbstractItem;
class QCPGraph;
class QCPRange;
class QCPTextElement;
class QCustomPlot;
class QMenu;

namespace palux {

class QcpChart;

// Where "Save chart as..." is to write, and at which size.
struct ChartSaveRequest {
    QString path;
    QSize size;
};

// Asks the user for the file and size of a chart picture. Replaceable in tests.
class ChartSaveChooser {
public:
    virtual ~ChartSaveChooser() = default;
    // Nothing when the user cancelled.
    virtual std::optional<ChartSaveRequest> Choose(QWidget* parent, QSize current) = 0;
};

// A save dialog with PNG, SVG and PDF, then the picture size (preset to the chart's).
class DialogChartSaveChooser : public ChartSaveChooser {
public:
    std::optional<ChartSaveRequest> Choose(QWidget* parent, QSize current) override;

private:
    QString folder_;
};

// The window's chart beyond the record-spaced default: several fields at
// once, and records placed by their reception time. It has a QCustomPlot of
// its own for that, and stands aside for the default chart (one field over
// record numbers, drawn by QcpChart) while that is what is asked for. Both
// get a statistics line under the plot and a context menu to save the chart
// as a picture or copy it or its data to the clipboard.
class SeriesChart : public QWidget {
    Q_OBJECT

public:
    explicit SeriesChart(QWidget* parent = nullptr);
    ~SeriesChart() override;

    // The record-spaced chart shown for one field over record numbers.
    void SetDefaultChart(QcpChart* chart);
    void SetSaveChooser(std::unique_ptr<ChartSaveChooser> chooser);
    // The limits of the fields: the chart of a field with limits draws its
    // limit lines (red solid, yellow dashed) and marks the points beyond
    // them (red: filled diamonds, yellow: hollow circles), on either axis,
    // from the next Plot on. Only the first field's limits are drawn.
    void SetLimits(const LimitSet& limits) { limits_ = limits; }

    // Plots `fields` (the first is the selected one, whose statistics are
    // shown) of the store along `axis`, as bars (impulses on the time axis)
    // or lines. The store must outlive the plot.
    void Plot(const RecordStore& store, const std::vector<int>& fields, AxisKind axis, bool bars, const QLocale& locale);

    bool ShowsDefaultChart() const;
    QCustomPlot* OwnPlot() const { return plot_; }
    QCustomPlot* ShownPlot() const;
    const SeriesData& Series() const { return series_; }
    QCPGraph* Graph(std::size_t series) const;
    // What the shown chart draws of the first field's limits (empty without
    // limits), and the graphs of its marks beyond the red and the yellow
    // limits (null without such points).
    const ChartLimits& LimitMarks() const { return limitMarks_; }
    QCPGraph* BeyondGraph(bool red) const;
    QString StatisticsText() const;
    QString ToolTipAt(const QPoint& pos) const;  // pos in OwnPlot()'s coordinates
    QMenu* ContextMenu() const { return menu_; }
    QAction* SaveAction() const { return saveAction_; }
    QAction* CopyChartAction() const { return copyChartAction_; }
    QAction* CopyDataAction() const { return copyDataAction_; }

    // Draws now; shows every point again.
    void Redraw();
    void ShowAll();

    // Writes the shown chart as a picture (see SaveChart).
    WriteResult Save(const QString& path, QSize size = {});

signals:
    // After "Save chart as...", with what became of the file.
    void chartSaved(const palux::WriteResult& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildPlot();
    void BuildMenu();
    void AttachTools(QCustomPlot* plot, QCPTextElement*& statistics);
    void DrawSeries(bool bars);
    void SetValueRanges(bool bars);
    void KeepRangeInData(const QCPRange& range);
    void ChoosePointMarks();
    void UpdateStatistics(bool wholeRange = false);
    void DrawLimits();
    void RemoveLimits();
    void OnSave();
    void OnCopyChart();
    void OnCopyData();

    QCustomPlot* plot_ = nullptr;
    QCPTextElement* statistics_ = nullptr;
    QPointer<QcpChart> defaultChart_;
    QCPTextElement* defaultStatistics_ = nullptr;
    std::unique_ptr<ChartSaveChooser> chooser_;
    QMenu* menu_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* copyChartAction_ = nullptr;
    QAction* copyDataAction_ = nullptr;

    const RecordStore* store_ = nullptr;
    SeriesData series_;
    QLocale locale_;
    bool useDefault_ = true;
    double fullLow_ = 0.0;
    double fullHigh_ = 1.0;
    std::vector<QCPGraph*> graphs_;

    LimitSet limits_;
    ChartLimits limitMarks_;
    std::vector<QPointer<QCPAbstractItem>> limitItems_;
    QPointer<QCPGraph> beyondRed_;
    QPointer<QCPGraph> beyondYellow_;
};

}  // namespace palux
