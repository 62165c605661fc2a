/*
 * Tests the value code. DecodeValue reads n bytes at a payload offset as base-224 digits, each
 * byte minus 32, and scales them from 0..224^n-1 onto min..max. RawDigit and RawByte read a single
 * buffer position. RadToDeg, SolarTemp and KelvinTemp convert the decoded numbers. Doubles are
 * compared exactly, so rounding residues are part of the expected results.
 */
#include "decoding/value_code.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace palux {
namespace {

// Writes `bytes` at payload offset `offset` of a fresh buffer.
FrameBufferBytes BufferWith(int offset, const std::vector<std::uint8_t>& bytes) {
    // Bytes go to buffer positions at offset plus kPayloadOrigin, the same shift DecodeValue
    // applies when reading.
    FrameBufferBytes b;
    for (std::size_t k = 0; k < bytes.size(); ++k) b(offset + kPayloadOrigin + static_cast<int>(k)) = bytes[k];
    return b;
}

struct DecodeCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    double n, min, max;
    double expected;  // compared bit for bit
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeValueTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeValueTest, GivesThePublishedResultExactly) {
    const DecodeCase& c = GetParam();
    const FrameBufferBytes b = BufferWith(9, c.bytes);
    EXPECT_EQ(DecodeValue(b, 9, c.n, c.min, c.max), c.expected) << c.name;
}

// With min 0 and max 224^n-1 the scale is 1, so "A!" reads as (65-32)*224 + (33-32) = 7393. Bytes
// below 32 give negative digits, and byte 0 is -32.
INSTANTIATE_TEST_SUITE_P(
    Published, DecodeValueTest,
    ::testing::Values(
        DecodeCase{"two digits full scale A!", {65, 33}, 2, 0, 50175, 7393},
        DecodeCase{"all zero digits give min", {32, 32, 32}, 3, -8000000, 8000000, -8000000},
        DecodeCase{"byte 0 is digit -32", {0}, 1, 0, 223, -32},
        DecodeCase{"one digit 0..1023 at 223", {255}, 1, 0, 1023, 1022.9999999999999},
        DecodeCase{"two digits -999..999 at max", {255, 255}, 2, -999, 999, 999.0000000000002},
        DecodeCase{"two digits -999..999 A!", {65, 33}, 2, -999, 999, -704.6060986547086},
        DecodeCase{"six digits full scale", {255, 255, 255, 255, 255, 255}, 6, 0, 126324651851775, 126324651851775},
        DecodeCase{"four digits full scale", {255, 255, 255, 255}, 4, 0, 2517630975, 2517630975},
        DecodeCase{"three digits at max", {255, 255, 255}, 3, -8000000, 8000000, 8000000.000000002}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The field bytes sit at 34 and 35 (offset 9 plus 25); the 255s at 33 and 36 must not leak in, so
// 33,34 read as 1*224 + 2.
TEST(DecodeValue, ReadsOnlyItsOwnBytes) {
    FrameBufferBytes b = BufferWith(9, {33, 34});
    b(33) = 255;  // just before the field
    b(36) = 255;  // just after it
    EXPECT_EQ(DecodeValue(b, 9, 2, 0, 50175), 1 * 224 + 2);
}

// A width of 0 reads no byte and yields min.
TEST(DecodeValue, ZeroDigitsGiveMin) {
    const FrameBufferBytes b;
    EXPECT_EQ(DecodeValue(b, 9, 0, 5, 10), 5);
}

// RawDigit is the byte minus 32 and RawByte is the byte itself. RawDigit at 67 equals a one-digit,
// scale-1 field at offset 42, which shows the shift of 25.
TEST(RawReads, DigitAndByte) {
    FrameBufferBytes b;
    b(67) = 33;
    b(68) = 0;
    b(218) = 83;
    EXPECT_EQ(RawDigit(b, 67), 1);
    EXPECT_EQ(RawDigit(b, 68), -32);
    EXPECT_EQ(RawByte(b, 218), 83);
    EXPECT_EQ(RawDigit(b, 67), DecodeValue(b, 67 - 25, 1, 0, 223));
}

struct ConversionCase {
    const char* name;
    double (*f)(double);
    double in;
    double expected;
};

// SolarTemp rises and then falls: 512 gives 128, while 600 gives 106 and 1023 gives 0.25.
TEST(Conversions, PublishedResults) {
    const ConversionCase cases[] = {
        {"RadToDeg 5", RadToDeg, 5, 286.4788983487068},
        {"RadToDeg -5", RadToDeg, -5, -286.4788983487068},
        {"SolarTemp 100", SolarTemp, 100, 25},
        {"SolarTemp 512", SolarTemp, 512, 128},
        {"SolarTemp 600", SolarTemp, 600, 106},
        {"SolarTemp 1023", SolarTemp, 1023, 0.25},
        {"KelvinTemp 0", KelvinTemp, 0, -273.15},
    };
    for (const auto& c : cases) EXPECT_EQ(c.f(c.in), c.expected) << c.name;
}

// Digits 111 and 112 scale by 1023/223 to about 509.2 and 513.8, either side of 512 where
// SolarTemp turns. This pins the exact doubles on both branches.
TEST(Conversions, SolarTempFedByTheValueCode) {
    FrameBufferBytes b;
    b(9 + kPayloadOrigin) = 32 + 111;
    EXPECT_EQ(SolarTemp(DecodeValue(b, 9, 1, 0, 1023)), 127.30156950672645);
    b(9 + kPayloadOrigin) = 32 + 112;
    EXPECT_EQ(SolarTemp(DecodeValue(b, 9, 1, 0, 1023)), 127.55156950672648);
}

}  // namespace
}  // namespace palux
