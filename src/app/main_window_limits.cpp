// Limits and alarms in the window. The session checks every record once as
// it is read and keeps the events; the window shows them: the shown
// record's value boxes in their states' colours with a marker and a tool
// tip, limit lines on the chart, "Limits" on the menu bar (with the count of
// red events not acknowledged) opening the "Limits and alarms" window, and
// "Next alarm". While a link's data are stale, the boxes carry a clock and
// the status line says so.
#include <cmath>

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTimer>

#include "app/light_palette.h"
#include "app/main_window.h"
#include "chart/series_chart.h"
#include "limits/limit_evaluator.h"
#include "limits_view/alarm_style.h"

namespace palux {
namespace {

const QColor kSelectedBox(255, 255, 192);  // as the selected field's box
const QColor kPlainBox = kFormWhite;
constexpr int kLimitsViewLiveMs = 250;

}  // namespace

QString StaleText(std::string_view spacecraft, int minutes, const std::optional<QDateTime>& lastBeacon) {
    const QString name = QString::fromLatin1(spacecraft.data(), static_cast<qsizetype>(spacecraft.size()));
    const QString since = lastBeacon ? QStringLiteral("last at %1 UTC")
                                           .arg(lastBeacon->toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                     : QStringLiteral("none since connecting");
    return QStringLiteral("No beacon of %1 for %2 minutes (%3)").arg(name).arg(minutes).arg(since);
}

void MainWindow::OnLimitsChanged() {
    ShowLimitsCommands();
    // Fields that lost their limits show plainly again.
    for (int f = 0; f < kFieldCount; ++f) {
        const auto idx = static_cast<std::size_t>(f);
        if (boxStates_[idx] == AlarmState::Green || session_.LimitsOf(f) != nullptr) continue;
        ApplyAlarmStyle(*text1_[idx], AlarmStyle{});
        boxStates_[idx] = AlarmState::Green;
        PaintPlainBox(f);
    }
    seriesChart_->SetLimits(session_.Limits());
    if (Records().RecordCount > 0) {
        StyleValueBoxes();
        PlotChartFields();
    }
    RefreshLimitsView();
}

void MainWindow::ShowLimitsCommands() {
    // Without a limits file the menu bar stays as it was.
    const bool shown = menuBar()->actions().contains(mnuLimits_);
    const bool wanted = !session_.LimitsFile().isEmpty();
    if (shown == wanted) return;
    for (QAction* a : {mnuLimits_, mnuNextAlarm_}) {
        if (wanted) {
            menuBar()->addAction(a);
            addAction(a);  // its shortcut
        } else {
            menuBar()->removeAction(a);
            removeAction(a);
        }
    }
}

void MainWindow::PaintPlainBox(int field) {
    QLineEdit* box = text1_[static_cast<std::size_t>(field)];
    QPalette p = box->palette();
    p.setColor(QPalette::Base, field == choices_.SelectedField ? kSelectedBox : kPlainBox);
    box->setPalette(p);
}

void MainWindow::StyleValueBoxes() {
    const RecordStore& store = Records();
    const bool shown = shownRecord_ >= 1 && shownRecord_ <= store.RecordCount;
    for (const FieldLimits& l : session_.Limits().fields) {
        const auto idx = static_cast<std::size_t>(l.field);
        const double v = shown ? store.Record(shownRecord_).Value[idx] : std::nan("");
        const AlarmState state = std::isnan(v) ? AlarmState::Green : RawState(l, v);
        // A box that stays GREEN needs nothing; one in alarm gets its value's tool tip.
        if (state == AlarmState::Green && boxStates_[idx] == AlarmState::Green) continue;
        ApplyAlarmStyle(*text1_[idx], AlarmStyleOf(state, l, v, Forms()));
        if (state == AlarmState::Green) PaintPlainBox(l.field);
        boxStates_[idx] = state;
    }
}

void MainWindow::ScheduleLimitsView() {
    if (limitsViewDue_) return;
    limitsViewDue_ = true;
    // While connected, as often as the live display: the events' list is
    // built anew each time.
    QTimer::singleShot(session_.Live() ? kLimitsViewLiveMs : 0, this, [this] {
        limitsViewDue_ = false;
        RefreshLimitsView();
    });
}

void MainWindow::RefreshLimitsView() {
    mnuLimits_->setText(LimitsWindow::MenuText(session_.Alarms().UnacknowledgedRed()));
    if (limitsWindow_ && limitsWindow_->isVisible()) {
        limitsWindow_->Show(session_.Limits(), session_.AlarmStatus(), session_.Alarms(), Forms());
    }
}

void MainWindow::OnLimits() {
    if (!limitsWindow_) {
        // Kept when closed (hidden), and shown again by the next command.
        limitsWindow_ = new LimitsWindow(this);
        connect(limitsWindow_, &LimitsWindow::acknowledgeRequested, &session_,
                [this](const std::vector<std::size_t>& entries) { session_.Acknowledge(entries); });
        connect(limitsWindow_, &LimitsWindow::acknowledgeAllRequested, &session_, [this] { session_.AcknowledgeAll(); });
    }
    limitsWindow_->show();
    limitsWindow_->raise();
    limitsWindow_->activateWindow();
    RefreshLimitsView();
}

void MainWindow::OnNextAlarm() {
    const int from = Records().RecordCount > 0 ? hscroll1_->value() : 0;
    if (const std::optional<int> next = session_.NextAlarmRecord(from)) {
        hscroll1_->setValue(*next);  // shows it, as a scroll would
        return;
    }
    ShowStatus(QStringLiteral("No record after #%1 has a value outside its limits").arg(from));
}

void MainWindow::OnStaleChanged(bool stale) {
    const QString why =
        stale ? StaleText(SpacecraftName(session_.Spacecraft()), session_.Settings().staleMinutes, session_.LastBeaconAt())
              : QString();
    for (QLineEdit* box : text1_) ApplyStaleMarker(*box, stale, why);
    if (session_.Live()) ShowStatus(LiveStatusText());
}

}  // namespace palux
