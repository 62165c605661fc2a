#pragma once

#include <array>

#include <QRect>

#include "decoding/field_table.h"

namespace palux {

// Positions are kept in twips, as the window was designed; 15 twips make
// one pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;

struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

QRect ToPixels(const TwipRect& r);

// Client area (below the menu bar): wide and high enough that the bottom
// row (status line, counter, scroll bar) is fully visible.
inline constexpr int kClientWidthPx = 770;
inline constexpr int kClientHeightPx = 876;

// The field rows: three columns of up to 33 rows; kFieldRows[c][r - 1] is
// the field index in row r of column c, -1 where the row is empty.
inline constexpr int kColumnCount = 3;
inline constexpr int kRowsPerColumn = 33;
inline constexpr std::array<int, kColumnCount> kColumnLeft{120, 3960, 7800};
inline constexpr int kRowPitch = 240;
inline constexpr std::array<std::array<int, kRowsPerColumn>, kColumnCount> kFieldRows{{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
     10, 11, 12, 13, 14, 15, 27, 26, 25, 24,
     23, 22, 21, 20, 19, 18, 17, 16, 28, 29,
     30, 31, 32},
    {42, 41, 40, 39, 38, 37, 36, 35, 34, 33,
     43, 44, 45, 46, 47, 59, 58, 57, 56, 55,
     54, 53, 52, 51, 50, 49, 48, 60, 61, 62,
     63, 75, 74},
    {73, 72, 71, 70, 69, 68, 67, 66, 65, 64,
     76, 77, 78, 79, 91, 90, 89, 88, 87, 86,
     85, 84, 83, 82, 81, 80, 92, 93, 94, -1,
     -1, -1, -1},
}};

// Fields whose option button is narrower, and fields with a wide value box
// (dates, names); the unit labels of the wide ones lie outside the client
// area.
inline constexpr std::array<int, 10> kNarrowCaptionFields{3, 5, 15, 42, 44, 52, 55, 61, 66, 71};
inline constexpr std::array<int, 10> kWideValueFields{1, 7, 8, 29, 36, 38, 43, 63, 92, 94};

// Offsets within a row and sizes of its three controls.
inline constexpr int kValueOffset = 1920;
inline constexpr int kUnitOffset = 3120;
inline constexpr int kCaptionWidth = 1815;
inline constexpr int kNarrowCaptionWidth = 1695;
inline constexpr int kCaptionHeight = 255;
inline constexpr int kValueWidth = 1095;
inline constexpr int kWideValueWidth = 1815;
inline constexpr int kValueHeight = 285;
inline constexpr int kUnitWidth = 495;
inline constexpr int kUnitHeight = 255;
// How far the hidden unit labels of the wide value boxes are moved right.
inline constexpr int kHiddenUnitShift = 12000;

struct FieldRowRects {
    TwipRect caption;  // Option1
    TwipRect value;    // Text1
    TwipRect unit;     // Label1
};

bool HasNarrowCaption(int field);
bool HasWideValue(int field);

// Where field `field`'s three controls lie.
FieldRowRects FieldRowRectsOf(int field);

// The other controls of the window, client coordinates.
inline constexpr TwipRect kCheck2Rect{8280, 7920, 3255, 255};
inline constexpr TwipRect kLabel4Rect{8760, 7440, 2775, 255};
inline constexpr TwipRect kFrame1Rect{120, 8400, 11415, 4215};
inline constexpr TwipRect kChartRect{120, 240, 11175, 3855};   // inside Frame1
// Wide enough for the indicator and its "B"; its right edge is the chart's.
inline constexpr TwipRect kCheck1Rect{10890, 3840, 405, 255};  // inside Frame1
// The time axis box "T", left of "B".
inline constexpr TwipRect kCheck3Rect{10395, 3840, 405, 255};  // inside Frame1
inline constexpr TwipRect kCommand1Rect{120, 12720, 495, 315};
// The counter reaches further left than the status line's old end, so that
// "#10000 / 10000" fits; the status line is shortened by as much.
inline constexpr TwipRect kText4Rect{720, 12720, 8040, 285};
inline constexpr TwipRect kText2Rect{8880, 12720, 1215, 285};
inline constexpr TwipRect kHScroll1Rect{10200, 12720, 1335, 375};

// Controls beyond the right edge of the client area, never seen.
inline constexpr TwipRect kText5Rect{12120, 1800, 1815, 975};
inline constexpr TwipRect kList2Rect{13800, 3480, 3255, 6690};
inline constexpr TwipRect kText3Rect{11880, 12120, 5535, 1455};
inline constexpr TwipRect kList3Rect{14640, 1080, 1575, 450};
inline constexpr TwipRect kList1Rect{14640, 1560, 2175, 900};
inline constexpr TwipRect kPicture2Rect{14640, 2640, 1215, 1215};

}  // namespace palux
