/*
 * Tests EncodeField over every entry of kFieldTable, checking results against DecodeField. Each
 * test walks the fields by index, encodes a value into a FrameBufferBytes and compares what comes
 * back. The checks are these: the decoded value is the nearest one the field can carry, only the
 * field's own bytes change, certain values give known byte strings, and out-of-range or NaN input
 * is clamped. A final test pins WriteDigits' base-224 layout, where each non-raw digit is stored
 * as its value plus 32.
 */
#include "mklog/value_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "decoding/field_table.h"
#include "decoding/frame_decoder.h"

namespace palux {
namespace {

// Indexes the field table by field number.
const FieldSpec& Spec(int i) { return kFieldTable[static_cast<std::size_t>(i)]; }

// Raw fields are placed by rawIndex. Every other field is placed by offset plus kPayloadOrigin,
// and its digits run over width bytes from there.
int FirstIndex(int i) { return Spec(i).IsRaw() ? Spec(i).rawIndex : Spec(i).offset + kPayloadOrigin; }

// A buffer whose every byte differs from what the encoder writes nearby, so
// that a stray write shows.
FrameBufferBytes PatternBuffer() {
    // The buffer is one-based (b(1)..b(kFrameBufferSize)). Byte k holds k * 37 mod 256, so for
    // example k = 7 gives 259 mod 256 = 3.
    FrameBufferBytes b;
    for (int k = 1; k <= kFrameBufferSize; ++k) b(k) = static_cast<std::uint8_t>(k * 37 % 256);
    return b;
}

// Wanted values across a field's range and beyond it.
std::vector<double> Targets(const FieldRange& r) {
    // The targets are both ends, one value a full span below the lowest and one a full span above
    // the highest (both must clamp), and 39 points inside.
    const double span = r.highest - r.lowest;
    std::vector<double> t{r.lowest, r.highest, r.lowest - 1 - span, r.highest + 1 + span};
    // k * 0.0251 reaches 0.9789 at k = 39, and the fmod term adds less than 0.0123, so every one
    // of these fractions of the span stays inside the range.
    for (int k = 1; k < 40; ++k) t.push_back(r.lowest + span * (k * 0.0251 + std::fmod(k * 0.618, 0.0123)));
    return t;
}

TEST(EncodeField, EveryFieldDecodesToTheNearestValueItCanCarry) {
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldRange range = FieldValueRange(i);
        // A positive span is needed for Targets to spread values across the range.
        ASSERT_LT(range.lowest, range.highest) << i;
        // The nearest value a field can carry lies at most half a resolution step from any target
        // inside the range.
        const double half = FieldResolution(i) / 2;
        for (const double target : Targets(range)) {
            FrameBufferBytes buffer;
            const double got = EncodeField(buffer, i, target);
            // The value EncodeField returns must be exactly what DecodeField reads back from the
            // bytes it wrote.
            ASSERT_EQ(got, DecodeField(buffer, i)) << "field " << i << " target " << target;
            const double wanted = std::clamp(target, range.lowest, range.highest);
            // The slack covers floating-point rounding: a billionth of the half step plus about
            // two units in the last place of the wanted value.
            const double slack = half * 1e-9 + std::abs(wanted) * 4e-16;
            EXPECT_LE(std::abs(got - wanted), half + slack) << "field " << i << " target " << target;
        }
    }
}

TEST(EncodeField, WritesOnlyTheFieldsOwnDigitBytes) {
    for (int i = 0; i < kFieldCount; ++i) {
        // Starting from a pattern rather than zeros makes any write outside the field's bytes show
        // as a changed byte.
        const FrameBufferBytes before = PatternBuffer();
        FrameBufferBytes buffer = before;
        EncodeField(buffer, i, (FieldValueRange(i).lowest + FieldValueRange(i).highest) / 2);
        const int first = FirstIndex(i);
        const int last = first + Spec(i).width - 1;
        for (int k = 1; k <= kFrameBufferSize; ++k) {
            if (k < first || k > last) {
                ASSERT_EQ(buffer(k), before(k)) << "field " << i << " index " << k;
            } else if (!Spec(i).IsRaw()) {
                // Bytes of a non-raw field hold digit values offset by 32, so none of them may
                // fall below 32. Raw bytes may take any value.
                ASSERT_GE(buffer(k), 32) << "field " << i << " index " << k;
            }
        }
    }
}

struct KnownBytes {
    int field;
    double value;
    std::vector<std::uint8_t> bytes;
};

TEST(EncodeField, GivesTheKnownDigitStrings) {
    const KnownBytes cases[] = {
        {0, 7393, {65, 33}},                       // "A!" is 33 * 224 + 1
        {30, -8000000, {32, 32, 32}},              // min is all zero digits
        {30, 8000000.000000002, {255, 255, 255}},  // max is all 223 digits
        {29, 126324651851775, {255, 255, 255, 255, 255, 255}},
        {1, 1475689770, {32 + 131, 32 + 66, 32 + 60, 32 + 170}},
        {2, 0, {32, 32}},
        {15, 1, {33}},     // a raw digit
        {37, 3, {35}},
        {94, 83, {83}},    // a raw byte, no digit offset
        {94, 0, {0}},
        {86, 25, {32 + 22}},   // 0.25 * 22 * 1023 / 223 = 25.23
        {86, 127.9, {32 + 112}},  // the fold of the solar temperature: 127.55 beats 127.30
        {86, -40, {32}},
    };
    // A fresh buffer is used per case, and only as many bytes as the expected string has are
    // compared, starting at the field's first index.
    for (const KnownBytes& c : cases) {
        FrameBufferBytes buffer;
        EncodeField(buffer, c.field, c.value);
        std::vector<std::uint8_t> got;
        for (std::size_t k = 0; k < c.bytes.size(); ++k) got.push_back(buffer(FirstIndex(c.field) + static_cast<int>(k)));
        EXPECT_EQ(got, c.bytes) << "field " << c.field << " value " << c.value;
    }
}

TEST(EncodeField, ClampsToTheFieldsEnds) {
    FrameBufferBytes buffer;
    // A value beyond either end encodes to that end, and the returned value is the end itself as
    // the field decodes it. NaN on field 36 gives 0.0.
    EXPECT_EQ(EncodeField(buffer, 20, 50.0), 1022.9999999999999 / 102.4);
    EXPECT_EQ(EncodeField(buffer, 20, -1.0), 0.0);
    EXPECT_EQ(EncodeField(buffer, 80, -300.0), -273.15);
    EXPECT_EQ(EncodeField(buffer, 36, std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(EncodeField(buffer, 94, 300.0), 255.0);
    EXPECT_EQ(EncodeField(buffer, 15, -100.0), -32.0);
    EXPECT_EQ(FieldValueRange(86).lowest, 0.0);
    EXPECT_EQ(FieldValueRange(86).highest, 127.55156950672648);
}

TEST(WriteDigits, WritesBase224MostSignificantFirst) {
    FrameBufferBytes buffer;
    // The value is 5·224³ + 0·224² + 223·224 + 7. Its digits 5, 0, 223 and 7 appear at indexes
    // 40..43 as 37, 32, 255 and 39.
    WriteDigits(buffer, 40, 4, 224ULL * 224 * 224 * 5 + 224 * 224 * 0 + 224 * 223 + 7);
    EXPECT_EQ(buffer(40), 37);
    EXPECT_EQ(buffer(41), 32);
    EXPECT_EQ(buffer(42), 255);
    EXPECT_EQ(buffer(43), 39);
    // The neighbours at 39 and 44 must still read 0, as they do in a freshly made buffer.
    EXPECT_EQ(buffer(39), 0);
    EXPECT_EQ(buffer(44), 0);
}

}  // namespace
}  // namespace palux
