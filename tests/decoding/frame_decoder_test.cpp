/*
 * Tests DecodeFrame on a DecoderState. It decodes FrameBuffer up to FrameLength into Store slot
 * RecordCount+1, together with FrameTime and FrameHex, while slot 0 stays unused. It returns an
 * error once kStoreCapacity records are held, and a field past FrameLength comes out as NaN. A
 * second part checks that DecodeField and DecodeValues give exactly what ApplyConversion over
 * DecodeValue, or the raw reads, give for every field.
 */
#include "decoding/frame_decoder.h"
#include "decoding/value_code.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace palux {
namespace {

// A whole beacon frame (218 bytes) whose field bytes are all `byte`.
void FillFields(DecoderState& s, std::uint8_t byte) {
    // Buffer indices start at 1. Field offset 9 sits at index 34, 25 further on, and index 218
    // holds offset 193, the last field byte.
    for (int i = 34; i <= 218; ++i) s.FrameBuffer(i) = byte;
    s.FrameLength = 218;
}

std::unique_ptr<DecoderState> NewState() { return std::make_unique<DecoderState>(); }

// Byte 32 is digit 0, so every scaled field gives its minimum before conversion. Field 42 is -5 in
// degrees, field 80 is 0 K in Celsius, and the raw field 94 is the byte itself.
TEST(DecodeFrame, AllSpacesPayload) {
    auto s = NewState();
    FillFields(*s, 32);
    ASSERT_FALSE(DecodeFrame(*s));
    const auto& v = s->Store.Records[1].Value;
    const std::map<int, double> expected{{0, 0},     {15, 0},       {30, -8000000},          {39, -999},
                                         {42, -286.4788983487068}, {80, -273.15}, {86, 0}, {94, 32}};
    for (auto [i, e] : expected) EXPECT_EQ(v[i], e) << "field " << i;
}

// Byte 255 is digit 223, the highest. Scaled fields reach their maximum with a rounding residue,
// such as 8000000.000000002. Unscaled ones give 224^n - 1: 2517630975 for four digits and
// 126324651851775 for six.
TEST(DecodeFrame, AllFFPayload) {
    auto s = NewState();
    FillFields(*s, 255);
    ASSERT_FALSE(DecodeFrame(*s));
    const auto& v = s->Store.Records[1].Value;
    const std::map<int, double> expected{{1, 2517630975},        {20, 9.990234374999998},  {29, 126324651851775},
                                         {30, 8000000.000000002}, {36, 126324651851.775}, {64, 5000.0148},
                                         {86, 0.2500000000000284}, {94, 255}};
    for (auto [i, e] : expected) EXPECT_EQ(v[i], e) << "field " << i;
}

// The buffer keeps the 255s of the earlier whole frame. Fields ending past FrameLength 200 must
// read NaN rather than those bytes, while field 83, which ends exactly at 200, still decodes.
TEST(DecodeFrame, ShortFrameHasNoValueBeyondItsEnd) {
    auto s = NewState();
    FillFields(*s, 255);  // an earlier whole frame's bytes stay in the buffer
    for (int i = 1; i <= 200; ++i) s->FrameBuffer(i) = 32;
    s->FrameLength = 200;
    ASSERT_FALSE(DecodeFrame(*s));
    const auto& v = s->Store.Records[1].Value;
    EXPECT_EQ(v[83], -273.15);       // indices 199..200: the frame's last bytes
    EXPECT_TRUE(std::isnan(v[84]));  // 201..202, past its end
    EXPECT_TRUE(std::isnan(v[94]));  // 218
}

// On a fresh state the first record goes to slot 1 and RecordCount becomes 1; slot 0 keeps empty
// texts and zero values.
TEST(DecodeFrame, FirstRecordInSlotOneWithTimeAndHex) {
    auto s = NewState();
    s->FrameTime = "2016-10-05 17:49:30";
    s->FrameHex = "C0 ";
    ASSERT_FALSE(DecodeFrame(*s));
    EXPECT_EQ(s->Store.RecordCount, 1);
    EXPECT_EQ(s->Store.Records[1].Time, "2016-10-05 17:49:30");
    EXPECT_EQ(s->Store.Records[1].HexDump, "C0 ");
    EXPECT_TRUE(s->Store.Records[0].Time.empty());
    EXPECT_TRUE(s->Store.Records[0].HexDump.empty());
    for (double x : s->Store.Records[0].Value) EXPECT_EQ(x, 0);
}

// Resetting RecordCount to 0 restarts writing at slot 1. Three frames overwrite slots 1 to 3, and
// slot 4 keeps its value from the first run.
TEST(DecodeFrame, ResetCountOverwritesFromSlotOneAndKeepsTheRest) {
    auto s = NewState();
    FillFields(*s, 40);
    for (int k = 0; k < 5; ++k) ASSERT_FALSE(DecodeFrame(*s));
    const double old = s->Store.Records[4].Value[0];
    s->Store.RecordCount = 0;
    FillFields(*s, 50);
    for (int k = 0; k < 3; ++k) ASSERT_FALSE(DecodeFrame(*s));
    EXPECT_EQ(s->Store.RecordCount, 3);
    EXPECT_NE(s->Store.Records[3].Value[0], old);
    EXPECT_EQ(s->Store.Records[4].Value[0], old);
}

// After kStoreCapacity frames the last used slot is kStoreCapacity. One more frame returns an
// error naming the capacity and changes neither the count, nor that last record, nor slot 0.
TEST(DecodeFrame, FullStoreRefusesAndChangesNothing) {
    auto s = NewState();
    FillFields(*s, 33);
    for (int k = 0; k < kStoreCapacity; ++k) ASSERT_FALSE(DecodeFrame(*s));
    const TelemetryRecord last = s->Store.Records[kStoreCapacity];
    FillFields(*s, 99);
    s->FrameTime = "later";
    const auto err = DecodeFrame(*s);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->description, "Record store full (10000 records)");
    EXPECT_EQ(s->Store.RecordCount, kStoreCapacity);
    EXPECT_EQ(s->Store.Records[kStoreCapacity].Value, last.Value);
    EXPECT_EQ(s->Store.Records[kStoreCapacity].Time, last.Time);
    EXPECT_TRUE(s->Store.Records[0].Time.empty());
}

// The callback runs once per row with index, caption and unit. Units are UTF-8 (µT), and an empty
// unit arrives as an empty string.
TEST(InitFieldCaptions, HandsEveryRowItsCaptionAndUnit) {
    std::map<int, std::pair<std::string, std::string>> seen;
    InitFieldCaptions([&](int i, std::string_view c, std::string_view u) { seen[i] = {std::string(c), std::string(u)}; });
    ASSERT_EQ(seen.size(), 95u);
    EXPECT_EQ(seen[0].first, "Message Number");
    EXPECT_EQ(seen[0].second, "");
    EXPECT_EQ(seen[39].second, "\xC2\xB5T");
    EXPECT_EQ(seen[93].first, "Battery Volt");
    EXPECT_EQ(seen[93].second, "V");
}

}  // namespace
}  // namespace palux

namespace palux {
namespace {

// The decoder's precomputed path must give exactly what the value code
// gives with the table's numbers, for any bytes.
double ThroughValueCode(const FrameBufferBytes& b, const FieldSpec& f) {
    // The reference path decodes the digits with the table's offset, width and range, then applies
    // the field's conversion.
    return ApplyConversion(f, DecodeValue(b, f.offset, f.width, f.min, f.max));
}

// Both paths: field by field (short frames) and a whole frame at once.
TEST(DecodeField, SameAsTheValueCodeForEveryFieldAndByte) {
    std::mt19937 random(20161005);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int frame = 0; frame < 2000; ++frame) {
        FrameBufferBytes b;
        for (int i = 1; i <= kFrameBufferSize; ++i) {
            // Patterned frames first (every byte value at every place), then random ones.
            b(i) = static_cast<std::uint8_t>(frame < 256 ? (frame + i * 31) % 256 : byte(random));
        }
        std::array<double, kFieldCount> whole{};
        DecodeValues(b, kWholeBeaconLength, whole);
        for (int i = 0; i < kFieldCount; ++i) {
            const FieldSpec& f = kFieldTable[static_cast<std::size_t>(i)];
            // Raw fields bypass the value code and read the single buffer position given by
            // rawIndex.
            const double expected = f.conversion == Conversion::RawDigit ? RawDigit(b, f.rawIndex)
                                    : f.conversion == Conversion::RawByte ? RawByte(b, f.rawIndex)
                                                                          : ThroughValueCode(b, f);
            ASSERT_EQ(DecodeField(b, i), expected) << "field " << i << ", frame " << frame;
            ASSERT_EQ(whole[static_cast<std::size_t>(i)], expected) << "field " << i << ", frame " << frame;
        }
    }
}

}  // namespace
}  // namespace palux
