#pragma once

#include <vector>

#include <QLocale>
#include <QSharedPointer>
#include <QString>
#include <qcustomplot.h>

#include "decoding/record_store.h"
#include "presentation/field_chart.h"

namespace palux {

// The field chart: one series over categories 1..r, drawn by QCustomPlot as
// bars or as a line, with the row labels on the horizontal axis.
//
// The chart operations only collect the data; it is handed to the plot and
// drawn in one go, from the event loop right after the caller returns, or
// before the next paint if that comes first (Redraw() does it at once).
// The mouse wheel zooms and dragging pans the horizontal axis; a double click
// shows all rows again. Hovering a bar or point tells its record, time and value.
class QcpChart : public QCustomPlot, public ChartOps {
public:
    explicit QcpChart(QWidget* parent = nullptr);

    void SetChartKind(ChartKind kind) override;
    void SetPenWidth(float width) override;
    void SetRowCount(int rows) override;
    int RowCount() const override;
    void SetAutoSpacing(bool automatic) override;
    void SetTickAndLabelSpacing(int k) override;
    void SetCurrentRow(int row) override;
    void SetDataText(const QString& value) override;
    void SetRowLabel(const QString& label) override;

    // The locale of the data texts, the one given to PlotField.
    void SetNumberLocale(const QLocale& locale);

    // The store whose records the rows are, for the tooltips (may be null).
    void SetRecordStore(const RecordStore* store);

    // Values the value axis keeps in view beside the data (lines drawn on
    // the chart, such as limits); none by default.
    void SetValuesInView(std::vector<double> values);

    // Hands pending data over and draws now.
    void Redraw();

    // What the chart shows, for tests and tooltips.
    ChartKind Kind() const { return kind_; }
    float PenWidth() const { return penWidth_; }
    bool AutoSpacing() const { return autoSpacing_; }
    int TickAndLabelSpacing() const { return spacing_; }
    double Value(int row) const;             // NaN when the row has no number
    QString RowLabel(int row) const;
    bool DrawsImpulses() const;              // bars thinner than a pixel drawn as lines
    QString ToolTipAt(const QPoint& pos) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void MarkChanged();
    void PrepareForDraw();
    void ApplyData();
    void ShowAllRows();
    void KeepRangeInRows(const QCPRange& range);
    void ChooseSeriesForm();
    void UpdateRowTicks();
    double CategoryPixels() const;
    double AxisPixels() const;
    int AutomaticSpacing() const;
    double ParseNumber(const QString& text) const;
    QString RecordTime(int row) const;
    bool IsOverRow(const QPoint& pos, int row) const;

    ChartKind kind_ = ChartKind::Bar2d;
    float penWidth_ = 1.0f;
    int rows_ = 0;
    bool autoSpacing_ = true;
    int spacing_ = 1;
    int currentRow_ = 0;
    std::vector<double> values_;
    std::vector<QString> labels_;
    std::vector<double> valuesInView_;

    QLocale numberLocale_;
    QChar decimalPoint_;
    QChar negativeSign_;
    const RecordStore* store_ = nullptr;

    bool changed_ = false;      // data or settings not yet handed to the plot
    bool drawQueued_ = false;
    bool barsFilled_ = false;   // bars_ holds the current data
    double lowest_ = 0.0;       // value range of the data
    double highest_ = 0.0;

    QCPGraph* graph_ = nullptr;  // the line, or bars as one-pixel impulses
    QCPBars* bars_ = nullptr;
    QSharedPointer<QCPAxisTickerText> rowTicker_;
};

}  // namespace palux
