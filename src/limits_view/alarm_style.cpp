/*
 * Turns a field's alarm state into the look of a value box and puts that look on the widget.
 * AlarmStyleOf builds the colours, marker and tool tip from the state, the limits and the regional
 * number format. ApplyAlarmStyle applies them and keeps the shown state in a widget property, so
 * repeated refreshes with the same state do little. Marker and stale icons are painted onto
 * transparent pixmaps and attached to QLineEdit boxes as actions, found again later by object
 * name. ContrastRatio and Luminance follow the WCAG relative-luminance definition and serve to
 * check colour pairs.
 */
#include "limits_view/alarm_style.h"

#include <cmath>

#include <QAction>
#include <QFont>
#include <QHash>
#include <QVariant>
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

// Makes an sRGB channel in the range 0 to 1 linear: the straight part up to 0.04045, the 2.4 power
// curve above it.
double Channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double Luminance(const QColor& c) {
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

// Fields whose display rule asks for two decimals get them, and others get the plain number, both
// in the user's number format.
QString NumberOf(int field, double v, const RegionalSettings& settings) {
    return DisplayRuleOf(field) == DisplayRule::TwoDecimals ? TwoDecimalText(v, settings.numbers)
                                                            : PlainNumberText(v, settings.numbers);
}

// The icons of the four markers, drawn once.
QIcon MarkerIcon(const QString& marker, const QColor& color) {
    // The cache is keyed by marker text plus colour name, so each marker and colour pair is
    // painted only once during the program's run.
    static QHash<QString, QIcon> drawn;
    const QString key = marker + color.name();
    if (const auto it = drawn.constFind(key); it != drawn.constEnd()) return *it;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, marker);
    painter.end();
    return *drawn.insert(key, QIcon(pixmap));
}

// A clock face in the text colour of the palette it is drawn for.
QIcon StaleIcon(const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 3));
    painter.drawEllipse(QRectF(4, 4, 24, 24));
    painter.drawLine(QPointF(16, 16), QPointF(16, 8));
    painter.drawLine(QPointF(16, 16), QPointF(22, 19));
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

// The stale action is found by its object name, so a second call with stale true updates the same
// clock instead of adding another. The clock keeps the text colour the palette had when it was
// first made.
void ApplyStaleMarker(QLineEdit& box, bool stale, const QString& why) {
    QAction* marker = nullptr;
    for (QAction* a : box.actions()) {
        if (a->objectName() == QLatin1String(kStaleMarkerName)) marker = a;
    }
    if (!stale) {
        if (marker == nullptr) return;
        box.removeAction(marker);
        delete marker;
        box.setAccessibleName(QString());
        return;
    }
    if (marker == nullptr) {
        marker = new QAction(StaleIcon(box.palette().color(QPalette::Text)), why, &box);
        marker->setObjectName(QLatin1String(kStaleMarkerName));
        box.addAction(marker, QLineEdit::LeadingPosition);
    }
    marker->setText(why);
    marker->setToolTip(why);
    box.setAccessibleName(why);
}

// Example: white (luminance 1) against black (0) gives 1.05 / 0.05 = 21, and two equal colours
// give 1.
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
    // Green keeps an invalid background and an empty marker and tool tip, which ApplyAlarmStyle
    // reads as taking the style away.
    if (state == AlarmState::Green) return style;
    style.background = IsRed(state) ? kRed : kYellow;
    style.text = IsRed(state) ? kRedText : kYellowText;
    style.marker = AlarmMarker(state);
    const std::optional<double> limit = CrossedLimit(limits, state);
    const bool low = state == AlarmState::RedLow || state == AlarmState::YellowLow;
    style.toolTip = QString::fromLatin1(AlarmStateName(state).data(), static_cast<qsizetype>(AlarmStateName(state).size())) +
                    QStringLiteral(": ") + NumberOf(limits.field, value, settings);
    // With no limit on the crossed side, the tool tip ends after the value. Low states show the
    // value below the limit and high states show it above.
    if (limit) style.toolTip += (low ? QStringLiteral(" < ") : QStringLiteral(" > ")) + NumberOf(limits.field, *limit, settings);
    return style;
}

void ApplyAlarmStyle(QWidget& box, const AlarmStyle& style) {
    // A box keeps the state it shows in a property: a refresh that leaves
    // the state as it was only changes the tool tip, if that.
    const char* kShown = "palux_alarmState";
    const QVariant shown = box.property(kShown);
    const int state = static_cast<int>(style.state);
    if (shown.isValid() && shown.toInt() == state) {
        if (box.toolTip() != style.toolTip) {
            box.setToolTip(style.toolTip);
            box.setAccessibleDescription(style.toolTip);
        }
        return;
    }
    if (!shown.isValid() && style.state == AlarmState::Green) {  // never styled: nothing to take away
        box.setProperty(kShown, state);
        return;
    }
    // The new state is recorded before any change, so the next call can compare against it.
    box.setProperty(kShown, state);

    // Only a QLineEdit can carry the marker icon, and other widgets get colours and tool tip
    // alone. For them edit stays null and so does marker, so the Green branch below never reaches
    // edit->removeAction.
    auto* edit = qobject_cast<QLineEdit*>(&box);
    QAction* marker = nullptr;
    if (edit != nullptr) {
        for (QAction* a : edit->actions()) {
            if (a->objectName() == QLatin1String(kMarkerAction)) marker = a;
        }
    }
    if (style.state == AlarmState::Green) {
        if (marker != nullptr) {
            edit->removeAction(marker);
            delete marker;
        }
        box.setPalette(QPalette());  // the parent's again
        box.setAutoFillBackground(false);
        box.setToolTip(QString());
        box.setAccessibleDescription(QString());
        return;
    }
    QPalette palette = box.palette();
    // All three colour groups get the same colours, so the box keeps its alarm look when its
    // window is inactive or the box is disabled. Base and Text serve line edits, and Window and
    // WindowText serve other widgets.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, style.background);
        palette.setColor(group, QPalette::Window, style.background);
        palette.setColor(group, QPalette::Text, style.text);
        palette.setColor(group, QPalette::WindowText, style.text);
    }
    box.setPalette(palette);
    // Without auto-fill, a plain widget would not paint the Window colour behind itself.
    box.setAutoFillBackground(true);
    box.setToolTip(style.toolTip);
    box.setAccessibleDescription(style.toolTip);
    if (edit != nullptr) {
        // The icon is drawn in the text colour, so a red marker comes out white and a yellow one
        // dark, matching the box's own contrast.
        const QIcon icon = MarkerIcon(style.marker, style.text);
        if (marker == nullptr) {
            marker = new QAction(icon, style.toolTip, edit);
            marker->setObjectName(QLatin1String(kMarkerAction));
            edit->addAction(marker, QLineEdit::TrailingPosition);
        } else {
            marker->setIcon(icon);
        }
        marker->setText(style.toolTip);
    }
}

}  // namespace palux
