/*
 * Builds the Limits and alarms window from two view-only tables, a summary label and two buttons,
 * and refills both tables wholesale on each Show call. The data comes from the limits, the
 * evaluator's per-field status and the alarm log. Event rows follow the log's entry order, so a
 * selected row number is also the index of that log entry, which RequestAcknowledge sends out
 * sorted. Acknowledging only emits signals, and the tables change only when the application calls
 * Show again with the updated log.
 */
#include "limits_view/limits_window.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "limits_view/alarm_style.h"
#include "presentation/record_display.h"

namespace palux {
namespace {

// Latin1 maps each byte to one character and is used for state names and time texts, while
// captions go through Utf8.
QString Latin(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
QString Utf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// Time texts are kept as the log's bytes, one per character (Windows-1252).
QString TimeText(const std::string& time) { return Latin(time); }

// Tables are view-only: no editing, whole-row selection, no row numbers, and the last column
// stretched to the window's width.
QTableWidget* MakeTable(const QStringList& headings, const char* name) {
    auto* table = new QTableWidget(0, static_cast<int>(headings.size()));
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    return table;
}

// A state cell: marker and name, in the state's colours.
QTableWidgetItem* StateItem(AlarmState state) {
    const QString marker = AlarmMarker(state);
    auto* item = new QTableWidgetItem((marker.isEmpty() ? QString() : marker + QLatin1Char(' ')) +
                                      Latin(AlarmStateName(state)));
    if (state != AlarmState::Green) {
        // Empty limits and a zero value are enough here, because only the colours of the style are
        // used.
        const AlarmStyle style = AlarmStyleOf(state, FieldLimits{}, 0.0, RegionalSettings());
        item->setBackground(style.background);
        item->setForeground(style.text);
    }
    return item;
}

QString ValueText(int field, double v, const RegionalSettings& settings) {
    // A field for which FieldDisplayText gives no text shows an empty cell.
    return FieldDisplayText(field, v, settings).value_or(QString());
}

}  // namespace

LimitsWindow::LimitsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("limitsWindow"));
    setWindowTitle(QStringLiteral("Limits and alarms"));
    fields_ = MakeTable({QStringLiteral("Field"), QStringLiteral("State"), QStringLiteral("Value"),
                         QStringLiteral("Since"), QStringLiteral("Violations")},
                        "limitsTable");
    // The field table is for reading only and takes no selection. The event table allows several
    // rows so they can be acknowledged together.
    fields_->setSelectionMode(QAbstractItemView::NoSelection);
    events_ = MakeTable({QStringLiteral("Time"), QStringLiteral("Record"), QStringLiteral("Field"),
                         QStringLiteral("State"), QStringLiteral("Value"), QStringLiteral("Acknowledged")},
                        "eventsTable");
    events_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("alarmSummary"));
    acknowledge_ = new QPushButton(QStringLiteral("Acknowledge"));
    acknowledge_->setObjectName(QStringLiteral("acknowledgeButton"));
    acknowledgeAll_ = new QPushButton(QStringLiteral("Acknowledge all"));
    acknowledgeAll_->setObjectName(QStringLiteral("acknowledgeAllButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(summary_, 1);
    buttons->addWidget(acknowledge_);
    buttons->addWidget(acknowledgeAll_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields_, 1);
    layout->addWidget(new QLabel(QStringLiteral("Events")));
    layout->addWidget(events_, 1);
    layout->addLayout(buttons);
    resize(720, 560);

    connect(acknowledge_, &QPushButton::clicked, this, &LimitsWindow::RequestAcknowledge);
    connect(acknowledgeAll_, &QPushButton::clicked, this, &LimitsWindow::acknowledgeAllRequested);
    // Acknowledge is enabled only while at least one event row is selected, and it starts disabled
    // because the table starts empty.
    connect(events_, &QTableWidget::itemSelectionChanged, this,
            [this] { acknowledge_->setEnabled(!events_->selectionModel()->selectedRows().isEmpty()); });
    acknowledge_->setEnabled(false);
}

QString LimitsWindow::MenuText(int unacknowledgedRed) {
    // Example: 3 gives "Limits (3)", while 0 or a negative count gives plain "Limits".
    return unacknowledgedRed > 0 ? QStringLiteral("Limits (%1)").arg(unacknowledgedRed) : QStringLiteral("Limits");
}

void LimitsWindow::Show(const LimitSet& limits, const std::vector<FieldAlarmStatus>& status, const AlarmLog& log,
                        const RegionalSettings& settings) {
    fields_->setRowCount(static_cast<int>(limits.fields.size()));
    for (std::size_t k = 0; k < limits.fields.size(); ++k) {
        const int row = static_cast<int>(k);
        const int field = limits.fields[k].field;
        // Status is matched to limits by position, and an entry without a status gets a
        // default-constructed one.
        const FieldAlarmStatus s = k < status.size() ? status[k] : FieldAlarmStatus{};
        // kFieldTable is indexed by field number, so each field in the limit set must be a valid
        // index into it.
        fields_->setItem(row, 0, new QTableWidgetItem(Utf8(kFieldTable[static_cast<std::size_t>(field)].caption)));
        fields_->setItem(row, 1, StateItem(s.state));
        fields_->setItem(row, 2, new QTableWidgetItem(s.value ? ValueText(field, *s.value, settings) : QString()));
        // A sinceRecord of 0 means the state has held since the start. Otherwise, for example,
        // record 42 at time T shows as "#42  T".
        const QString since = s.sinceRecord == 0
                                  ? QStringLiteral("start")
                                  : QStringLiteral("#%1  %2").arg(s.sinceRecord).arg(TimeText(s.sinceTime));
        fields_->setItem(row, 3, new QTableWidgetItem(since));
        fields_->setItem(row, 4, new QTableWidgetItem(QString::number(s.violations)));
        if (s.state != AlarmState::Green) {
            const AlarmStyle style = AlarmStyleOf(s.state, limits.fields[k], s.value.value_or(0.0), settings);
            fields_->item(row, 1)->setToolTip(style.toolTip);
        }
    }

    // Read before the rows change: if the user was at the bottom of the events, the view follows
    // new ones; otherwise it stays where they scrolled.
    const bool keepBottom = events_->verticalScrollBar() == nullptr ||
                            events_->verticalScrollBar()->value() == events_->verticalScrollBar()->maximum();
    events_->setRowCount(static_cast<int>(log.entries.size()));
    for (std::size_t k = 0; k < log.entries.size(); ++k) {
        const int row = static_cast<int>(k);
        const AlarmLog::Entry& entry = log.entries[k];
        const AlarmEvent& e = entry.event;
        events_->setItem(row, 0, new QTableWidgetItem(TimeText(e.time)));
        events_->setItem(row, 1, new QTableWidgetItem(QString::number(e.record)));
        events_->setItem(row, 2, new QTableWidgetItem(Utf8(kFieldTable[static_cast<std::size_t>(e.field)].caption)));
        events_->setItem(row, 3, StateItem(e.state));
        events_->setItem(row, 4, new QTableWidgetItem(ValueText(e.field, e.value, settings)));
        events_->setItem(row, 5, new QTableWidgetItem(entry.acknowledged ? QStringLiteral("yes") : QString()));
        // Red events waiting for the operator stand out in bold.
        const bool waiting = IsRed(e.state) && !entry.acknowledged;
        // Bold is set on every cell of the row, and each cell was created just above, so item(row,
        // c) is never null.
        for (int c = 0; c < events_->columnCount(); ++c) {
            QFont font = events_->item(row, c)->font();
            font.setBold(waiting);
            events_->item(row, c)->setFont(font);
        }
    }
    // Sized to the contents while the lists are short; later rows keep them.
    if (fields_->rowCount() < 200) fields_->resizeColumnsToContents();
    if (events_->rowCount() < 200) events_->resizeColumnsToContents();
    if (keepBottom) events_->scrollToBottom();
    // The summary counts only red events not yet acknowledged, while Acknowledge all below is
    // enabled by any unacknowledged entry, yellow ones included.
    const int red = log.UnacknowledgedRed();
    summary_->setText(red > 0 ? QStringLiteral("%1 red events not acknowledged").arg(red)
                              : QStringLiteral("No red event waiting"));
    acknowledgeAll_->setEnabled(std::any_of(log.entries.begin(), log.entries.end(),
                                            [](const AlarmLog::Entry& e) { return !e.acknowledged; }));
}

void LimitsWindow::RequestAcknowledge() {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : events_->selectionModel()->selectedRows()) {
        rows.push_back(static_cast<std::size_t>(index.row()));
    }
    // Rows arrive in the order of the user's selection, so they are sorted to give the ascending
    // order that acknowledgeRequested promises. No signal goes out for an empty selection.
    std::sort(rows.begin(), rows.end());
    if (!rows.empty()) emit acknowledgeRequested(rows);
}

}  // namespace palux
