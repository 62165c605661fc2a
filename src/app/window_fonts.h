#pragma once

#include <QFont>

namespace palux {

// The window's text: Liberation Sans (metric-compatible with Arial) at a
// size where every caption, value and unit fits its box.
inline constexpr double kFontPoints = 8.0;
// The value boxes: a little smaller, so that the longest names and dates
// fit the wide boxes.
inline constexpr double kValueFontPoints = 7.5;
// Bold captions: the spacecraft switch, the time label, the chart frame.
inline constexpr double kLargeFontPoints = 9.75;

QFont WindowFont(double points = kFontPoints, bool bold = false);

QFont ValueFont();

// The hex log and the unused list: a fixed-pitch font.
QFont MonospaceFont();

}  // namespace palux
