#pragma once

#include <QLocale>
#include <QString>

#include "decoding/record_store.h"

namespace palux {

enum class ChartKind { Bar2d = 1, Line2d = 3 };

// The chart operations that PlotField uses, in its order.
class ChartOps {
public:
    virtual ~ChartOps() = default;
    virtual void SetChartKind(ChartKind kind) = 0;
    virtual void SetPenWidth(float width) = 0;
    virtual void SetRowCount(int rows) = 0;
    virtual int RowCount() const = 0;
    virtual void SetAutoSpacing(bool automatic) = 0;
    virtual void SetTickAndLabelSpacing(int k) = 0;
    virtual void SetCurrentRow(int row) = 0;              // 1..RowCount()
    virtual void SetDataText(const QString& value) = 0;   // plain number text
    virtual void SetRowLabel(const QString& label) = 0;
};

// Everything PlotField reads besides the store.
struct PlotInputs {
    bool barChart = true;   // the "B" check box
    QString caption;        // the field's option caption
    QString unit;           // the field's unit label
};

// Plots field `index` of records 1..RecordCount; returns the frame caption.
QString PlotField(int index, const RecordStore& store, const PlotInputs& inputs, ChartOps& chart, const QLocale& locale);

// The frame caption: "name" or "name (unit)".
QString ChartCaption(const QString& caption, const QString& unit);

// Label spacing k for r rows (0 means automatic: 40 rows or fewer).
int CategorySpacing(int rows);

}  // namespace palux
