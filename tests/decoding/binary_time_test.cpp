/*
 * Tests BinaryTimeText, which accepts exactly eight bytes with a zero first byte, reads them as a
 * big-endian count of milliseconds since the epoch, and formats that count as UTC text with
 * milliseconds. Also tests UtcTimeText, which formats a count of milliseconds, including a
 * negative one.
 */
#include "decoding/binary_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace palux {
namespace {

// Builds a byte vector from int literals so the cases can be written as plain numbers.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (const int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

struct TimeCase {
    std::vector<std::uint8_t> bytes;
    const char* text;
};

// Expected texts computed independently (Python's datetime).
TEST(BinaryTimeText, BigEndianMillisecondsAsUtcText) {
    // The cases run from the epoch through leap days and millisecond edges to the year 9999; a
    // zero first byte keeps every count below 2^56.
    const TimeCase cases[] = {
        {Bytes({0, 0, 0, 0, 0, 0, 0, 0}), "1970-01-01 00:00:00.000"},
        {Bytes({0, 0, 0x01, 0x57, 0x95, 0xf6, 0xec, 0x8b}), "2016-10-05 17:49:30.123"},
        {Bytes({0, 0, 0, 0xdc, 0x6a, 0xcf, 0xab, 0xff}), "1999-12-31 23:59:59.999"},
        {Bytes({0, 0, 0, 0xdd, 0x9a, 0xa6, 0xe0, 0x00}), "2000-02-29 00:00:00.000"},
        {Bytes({0, 0, 0x01, 0xf4, 0, 0, 0, 0}), "2038-01-19 03:14:08.000"},
        {Bytes({0, 0, 0x03, 0xbb, 0x2c, 0xc3, 0xd8, 0x01}), "2100-01-01 00:00:00.001"},
        {Bytes({0, 0, 0xe6, 0x77, 0xd2, 0x1f, 0xdb, 0xff}), "9999-12-31 23:59:59.999"},
    };
    for (const TimeCase& c : cases) {
        const auto text = BinaryTimeText(c.bytes);
        ASSERT_TRUE(text.has_value()) << c.text;
        EXPECT_EQ(*text, c.text);
    }
}

// Any length but eight is refused, and so is a nonzero first byte; eight ASCII characters of a
// date fail on that first-byte rule.
TEST(BinaryTimeText, OnlyEightBytesWithLeadingZero) {
    const std::vector<std::uint8_t> notTimes[] = {
        Bytes({0, 0, 0, 0, 0, 0, 0}),            // 7 bytes
        Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0}),      // 9 bytes
        Bytes({1, 0, 0, 0, 0, 0, 0, 0}),         // first byte not 0
        Bytes({'2', '0', '1', '6', '-', '1', '0', '-'}),  // text of 8 bytes
        {},
    };
    for (const auto& bytes : notTimes) EXPECT_FALSE(BinaryTimeText(bytes).has_value()) << bytes.size();
}

// A count of -1 gives the last millisecond of 1969, so splitting into days and milliseconds rounds
// down rather than toward zero.
TEST(UtcTimeText, BeforeTheEpoch) {
    EXPECT_EQ(UtcTimeText(-1), "1969-12-31 23:59:59.999");
    EXPECT_EQ(UtcTimeText(-86400000), "1969-12-31 00:00:00.000");
}

}  // namespace
}  // namespace palux
