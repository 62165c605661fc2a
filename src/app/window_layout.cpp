/*
 * Turns the twip layout tables into control rectangles. A field's column and row come from
 * kFieldRows, the row's top is the row number times kRowPitch, and the narrow-caption and
 * wide-value lists choose the widths and the unit shift.
 */
#include "app/window_layout.h"

#include <algorithm>
#include <stdexcept>

namespace palux {
namespace {

template <std::size_t N>
bool Contains(const std::array<int, N>& fields, int field) {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

struct RowPosition {
    int column = -1;
    int row = 0;  // counted from 1
};

RowPosition RowPositionOf(int field) {
    for (int c = 0; c < kColumnCount; ++c) {
        const auto& rows = kFieldRows[static_cast<std::size_t>(c)];
        const auto it = std::find(rows.begin(), rows.end(), field);
        if (it != rows.end()) return {c, static_cast<int>(it - rows.begin()) + 1};
    }
    // A field found in no column throws instead of returning the default column -1, which would
    // index kColumnLeft out of range.
    throw std::out_of_range("field without a row");
}

}  // namespace

QRect ToPixels(const TwipRect& r) {
    // Integer division truncates: a left of 120 twips becomes 8 px, and 3960 twips becomes 264 px.
    return {r.left / kTwipsPerPixel, r.top / kTwipsPerPixel, r.width / kTwipsPerPixel, r.height / kTwipsPerPixel};
}

bool HasNarrowCaption(int field) { return Contains(kNarrowCaptionFields, field); }
bool HasWideValue(int field) { return Contains(kWideValueFields, field); }

FieldRowRects FieldRowRectsOf(int field) {
    const RowPosition pos = RowPositionOf(field);
    const int left = kColumnLeft[static_cast<std::size_t>(pos.column)];
    // Field 0 lies in column 0, row 1: its caption starts at 120 twips and its top at 240 twips.
    const int top = kRowPitch * pos.row;
    const bool wide = HasWideValue(field);
    FieldRowRects rects;
    rects.caption = {left, top, HasNarrowCaption(field) ? kNarrowCaptionWidth : kCaptionWidth, kCaptionHeight};
    rects.value = {left + kValueOffset, top, wide ? kWideValueWidth : kValueWidth, kValueHeight};
    // For wide field 1 the unit's left is 120 + 3120 + 12000 = 15240 twips, or 1016 px, which is
    // beyond the 770 px client width.
    rects.unit = {left + kUnitOffset + (wide ? kHiddenUnitShift : 0), top, kUnitWidth, kUnitHeight};
    return rects;
}

}  // namespace palux
