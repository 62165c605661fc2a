#pragma once

#include <QColor>
#include <QPalette>

namespace palux {

// The layout's colours: the grey of the window and most controls, and the
// white of the value boxes and the about window.
inline const QColor kFormGrey(240, 240, 240);
inline const QColor kFormWhite(255, 255, 255);

// One complete light palette built from those colours: every colour role in
// every group (active, inactive, disabled) is set, text colours included, so
// that nothing of a desktop colour scheme can mix into it. `window` is the
// background of the widget it is given to.
QPalette LightPalette(const QColor& window = kFormGrey);

// Makes the light palette the application's and the tooltips', so that the
// menus, message boxes and dialogs the program opens use it too.
void UseLightPalette();

}  // namespace palux
