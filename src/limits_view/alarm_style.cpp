#include "limits_view/alarm_style.h"

#include <cmath>

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include "presentation/number_text.h"
#include "presentation/record_display.h"

namespace palux {
namespace {

// Dark text on yellow, white text on a dark red: both far above 4.5:1.
const QColor kYellow(0xFF, 0xE0, 0x66);
const QColor kYellowText(0x1A, 0x1A, 0x1A);
const QColor kRed(0xB3, 0x26, 0x1E);
const QColor kRedText(0xFF, 0xFF, 0xFF);

const char* kMarkerAction = "alarmMarker";

double Channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double Luminance(const QColor& c) {
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

QString NumberOf(int field, double v, const RegionalSettings& settings) {
    return DisplayRuleOf(field) == DisplayRule::TwoDecimals ? TwoDecimalText(v, settings.numbers)
                                                            : PlainNumberText(v, settings.numbers);
}

QIcon MarkerIcon(const QString& marker, const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, marker);
    return QIcon(pixmap);
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString AlarmMarker(AlarmState state) {
    switch (state) {
        case AlarmState::Green: return {};
        case AlarmState::RedLow: return QStringLiteral("\u25BC");
        case AlarmState::YellowLow: return QStringLiteral("\u25BD");
        case AlarmState::YellowHigh: return QStringLiteral("\u25B3");
        case AlarmState::RedHigh: return QStringLiteral("\u25B2");
    }
    return {};
}

AlarmStyle AlarmStyleOf(AlarmState state, const FieldLimits& limits, double value, const RegionalSettings& settings) {
    AlarmStyle style;
    style.state = state;
    if (state == AlarmState::Green) return style;
    style.background = IsRed(state) ? kRed : kYellow;
    style.text = IsRed(state) ? kRedText : kYellowText;
    style.marker = AlarmMarker(state);
    const std::optional<double> limit = CrossedLimit(limits, state);
    const bool low = state == AlarmState::RedLow || state == AlarmState::YellowLow;
    style.toolTip = QString::fromLatin1(AlarmStateName(state).data(), static_cast<qsizetype>(AlarmStateName(state).size())) +
                    QStringLiteral(": ") + NumberOf(limits.field, value, settings);
    if (limit) style.toolTip += (low ? QStringLiteral(" < ") : QStringLiteral(" > ")) + NumberOf(limits.field, *limit, settings);
    return style;
}

void ApplyAlarmStyle(QWidget& box, const AlarmStyle& style) {
    auto* edit = qobject_cast<QLineEdit*>(&box);
    if (edit != nullptr) {
        for (QAction* a : edit->actions()) {
            if (a->objectName() == QLatin1String(kMarkerAction)) {
                edit->removeAction(a);
                delete a;
            }
        }
    }
    if (style.state == AlarmState::Green) {
        box.setPalette(QPalette());  // the parent's again
        box.setAutoFillBackground(false);
        box.setToolTip(QString());
        box.setAccessibleDescription(QString());
        return;
    }
    QPalette palette = box.palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, style.background);
        palette.setColor(group, QPalette::Window, style.background);
        palette.setColor(group, QPalette::Text, style.text);
        palette.setColor(group, QPalette::WindowText, style.text);
    }
    box.setPalette(palette);
    box.setAutoFillBackground(true);
    box.setToolTip(style.toolTip);
    box.setAccessibleDescription(style.toolTip);
    if (edit != nullptr) {
        auto* marker = new QAction(MarkerIcon(style.marker, style.text), style.toolTip, edit);
        marker->setObjectName(QLatin1String(kMarkerAction));
        edit->addAction(marker, QLineEdit::TrailingPosition);
    }
}

}  // namespace palux
