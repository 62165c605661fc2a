#pragma once

#include <QColor>
#include <QString>

#include "limits/limits_file.h"
#include "presentation/regional_settings.h"

class QLineEdit;
class QWidget;

namespace palux {

// How a value box shows its field's state. The colours are set together, so
// that they hold under any palette; the marker tells the state without
// colour (its shape: low or high; filled: red, hollow: yellow).
struct AlarmStyle {
    AlarmState state = AlarmState::Green;
    QColor background;  // invalid for GREEN: the palette's own
    QColor text;
    QString marker;     // "▼" RED_LOW, "▽" YELLOW_LOW, "△" YELLOW_HIGH, "▲" RED_HIGH, "" GREEN
    QString toolTip;    // "RED_LOW: 5.12 < 5.50"; "" for GREEN
};

// The contrast ratio of two colours (1 to 21), as the accessibility
// guidelines define it from their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);

QString AlarmMarker(AlarmState state);

// The style of value `value` of `limits.field` in `state`; the value and the
// limit crossed in the field's display form (two decimals, or the plain
// number of a whole-number field) in `settings`.
AlarmStyle AlarmStyleOf(AlarmState state, const FieldLimits& limits, double value, const RegionalSettings& settings);

// Gives `box` the style: background and text colours, the tool tip and an
// accessible description with the state, and for a QLineEdit the marker as
// an icon at its trailing end (its text stays as it is). GREEN takes all of
// it away again.
void ApplyAlarmStyle(QWidget& box, const AlarmStyle& style);

// Marks a value box as showing stale data (a live link that has brought no
// beacon for a while): a clock at its leading end, with `why` as its text
// and in the box's accessible name; false takes the mark away.
void ApplyStaleMarker(QLineEdit& box, bool stale, const QString& why = {});
// The name of the stale marker's action among the box's actions.
inline constexpr char kStaleMarkerName[] = "staleMarker";

}  // namespace palux
