#pragma once

#include <cstddef>
#include <vector>

#include <QString>
#include <QWidget>

#include "limits/alarm_log.h"
#include "limits/limit_evaluator.h"
#include "presentation/regional_settings.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace palux {

// The non-modal window "Limits and alarms": a table of the fields with
// limits (state now, value, since when, records that violated a limit) and
// below it the list of events with "Acknowledge" and "Acknowledge all". It
// shows data that the application owns and reports what the user asks for;
// acknowledging changes nothing until the application shows the log again.
class LimitsWindow : public QWidget {
    Q_OBJECT

public:
    explicit LimitsWindow(QWidget* parent = nullptr);

    // Shows the limits with their status (Status() of the evaluator, one per
    // entry of `limits`) and the events of `log`.
    void Show(const LimitSet& limits, const std::vector<FieldAlarmStatus>& status, const AlarmLog& log,
              const RegionalSettings& settings);

    // "Limits", or "Limits (3)" while 3 red events are not acknowledged.
    static QString MenuText(int unacknowledgedRed);

    QTableWidget* FieldTable() const { return fields_; }
    QTableWidget* EventTable() const { return events_; }

signals:
    // Indices into the log's entries, in ascending order.
    void acknowledgeRequested(const std::vector<std::size_t>& entries);
    void acknowledgeAllRequested();

private:
    void RequestAcknowledge();

    QTableWidget* fields_;
    QTableWidget* events_;
    QLabel* summary_;
    QPushButton* acknowledge_;
    QPushButton* acknowledgeAll_;
};

}  // namespace palux
