/*
 * Builds the window's fonts: Liberation Sans at a chosen size and weight, and a fixed-pitch
 * Liberation Mono. The style hints let Qt choose a similar family when the named one is missing.
 */
#include "app/window_fonts.h"

namespace palux {

QFont WindowFont(double points, bool bold) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont ValueFont() { return WindowFont(kValueFontPoints); }

QFont MonospaceFont() {
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(kFontPoints);
    return font;
}

}  // namespace palux
