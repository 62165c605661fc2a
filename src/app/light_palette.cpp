/*
 * Builds a fixed light QPalette and installs it application-wide. LightPalette first sets a shared
 * list of roles in every colour group. It then adds either the enabled or the disabled text, base
 * and highlight colours, so Active and Inactive look alike and only Disabled turns grey.
 * UseLightPalette hands the result to QApplication and to QToolTip.
 */
#include "app/light_palette.h"

#include <span>

#include <QApplication>
#include <QToolTip>

namespace palux {
namespace {

struct RoleColour {
    QPalette::ColorRole role;
    QColor colour;
};

// Inactive gets the same colours as Active, so a window that loses focus keeps its look.
constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

}  // namespace

// Text is black on the light backgrounds; disabled text is a grey that
// still reads on them, and the highlight is dark enough for white text.
QPalette LightPalette(const QColor& window) {
    const QColor black(0, 0, 0);
    // The disabled grey also serves as the placeholder colour in `common`.
    const QColor disabledText(109, 109, 109);
    const RoleColour common[] = {
        {QPalette::Window, window},
        {QPalette::Button, kFormGrey},
        {QPalette::Light, kFormWhite},
        {QPalette::Midlight, QColor(227, 227, 227)},
        {QPalette::Mid, QColor(160, 160, 160)},
        {QPalette::Dark, QColor(160, 160, 160)},
        {QPalette::Shadow, QColor(105, 105, 105)},
        {QPalette::BrightText, kFormWhite},
        {QPalette::AlternateBase, QColor(245, 245, 245)},
        {QPalette::HighlightedText, kFormWhite},
        {QPalette::Link, QColor(0, 0, 255)},
        {QPalette::LinkVisited, QColor(128, 0, 128)},
        {QPalette::ToolTipBase, QColor(255, 255, 225)},
        {QPalette::ToolTipText, black},
        {QPalette::PlaceholderText, disabledText},
    };
    const RoleColour enabled[] = {
        {QPalette::WindowText, black}, {QPalette::Text, black},  {QPalette::ButtonText, black},
        {QPalette::Base, kFormWhite},  {QPalette::Highlight, QColor(0, 102, 204)},
    };
    const RoleColour disabled[] = {
        {QPalette::WindowText, disabledText}, {QPalette::Text, disabledText},
        {QPalette::ButtonText, disabledText}, {QPalette::Base, kFormGrey},
        {QPalette::Highlight, disabledText},
    };
    QPalette palette;
    for (const QPalette::ColorGroup group : kGroups) {
        // `common` is applied to each of the three groups.
        for (const RoleColour& rc : common) palette.setColor(group, rc.role, rc.colour);
        // Active and Inactive take `enabled` and Disabled takes `disabled`. These lists set only
        // roles that `common` leaves out, so the order of the two loops does not matter.
        const std::span<const RoleColour> own = group == QPalette::Disabled ? std::span<const RoleColour>(disabled)
                                                                             : std::span<const RoleColour>(enabled);
        for (const RoleColour& rc : own) palette.setColor(group, rc.role, rc.colour);
    }
    return palette;
}

void UseLightPalette() {
    const QPalette palette = LightPalette();
    QApplication::setPalette(palette);
    // Tooltips keep a palette of their own apart from the application's, so it is set separately.
    QToolTip::setPalette(palette);
}

}  // namespace palux
