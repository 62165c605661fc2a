/*
 * Checks invariants of kFieldTable. Offsets run without gap or overlap from 9 to 193, except for
 * two unused bytes at 186 and 187 before field 92. Captions are nonempty and distinct, exactly 14
 * units are empty, and raw fields are one byte wide and read at offset plus 25.
 */
#include "decoding/field_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace palux {
namespace {

TEST(FieldTable, OffsetsRiseWithoutOverlapFrom9To193) {
    int next = 9;
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldSpec& f = kFieldTable[i];
        // Field 92 is the first after the gap, so next skips the two unused offsets.
        if (i == 92) {
            EXPECT_EQ(next, 186) << "offsets 186 and 187 belong to no field";
            next = 188;
        }
        EXPECT_EQ(f.offset, next) << "field " << i;
        next = f.offset + f.width;
    }
    // next ends one past the last field byte, so the table ends at offset 193.
    EXPECT_EQ(next, 194);
}

TEST(FieldTable, CaptionsAllDifferentAndFourteenUnitsEmpty) {
    std::set<std::string_view> captions;
    int emptyUnits = 0;
    for (const FieldSpec& f : kFieldTable) {
        EXPECT_FALSE(f.caption.empty());
        captions.insert(f.caption);
        if (f.unit.empty()) ++emptyUnits;
    }
    EXPECT_EQ(captions.size(), 95u);
    EXPECT_EQ(emptyUnits, 14);
}

TEST(FieldTable, RawFieldsReadTheirOwnPosition) {
    for (const FieldSpec& f : kFieldTable) {
        if (f.IsRaw()) {
            EXPECT_EQ(f.rawIndex, f.offset + 25) << f.caption;
            EXPECT_EQ(f.width, 1);
        }
    }
}

}  // namespace
}  // namespace palux
