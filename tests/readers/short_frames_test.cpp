// Beacons cut short: a field that does not lie wholly inside its own frame
// has no value, whatever an earlier frame left in the buffer there.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "beacon_fixture.h"
#include "decoding/frame_decoder.h"
#include "readers/kiss_reader.h"

namespace palux::test {
namespace {

struct ShortFrameCase {
    std::string name;
    int length;         // bytes of the frame after the full beacon
    bool decoded;       // whether it becomes a record
    int lastWithValue;  // the last field index with a value (-1: none)
};

void PrintTo(const ShortFrameCase& c, std::ostream* os) { *os << c.name; }

// Field 12 ("XL pkts created") lies at indices 61..62, field 13 at 63..64.
const std::vector<ShortFrameCase> kCases{
    {"BeforeThePayloadTag", 20, false, -1},
    {"EndsAtTheSpacecraftId", 32, true, -1},
    {"InsideAField", 61, true, 11},
    {"AtAFieldsEdge", 62, true, 12},
    {"OneByteShortOfWhole", 217, true, 93},
    {"Whole", 218, true, 94},
    {"LongerThanWhole", 300, true, 94},
};

class ShortFrame : public ::testing::TestWithParam<ShortFrameCase> {};

TEST_P(ShortFrame, FieldsBeyondItsEndHaveNoValue) {
    const ShortFrameCase& c = GetParam();
    const Bytes full = BeaconFrame(kSpacecraftJ, 1);  // leaves its bytes in the buffer
    const Bytes cut = BeaconFrame(kSpacecraftJ, 2, c.length);
    auto s = NewState();
    RecordingHost host;
    const KissReadSummary sum = LoadKissBytes(Kiss({full, cut}), *s, host);

    ASSERT_EQ(s->Store.RecordCount, c.decoded ? 2 : 1);
    EXPECT_EQ(sum.beaconsDecoded, c.decoded ? 2 : 1);
    EXPECT_EQ(sum.cutShort, c.decoded && c.length < kWholeBeaconLength ? 1 : 0);
    EXPECT_FALSE(IsCutShort(s->Store.Record(1)));
    if (!c.decoded) return;

    const TelemetryRecord& r = s->Store.Record(2);
    EXPECT_EQ(IsCutShort(r), c.lastWithValue < kFieldCount - 1);
    const auto own = ValuesOf(cut);  // the frame's own bytes, zeros past its end
    for (int i = 0; i < kFieldCount; ++i) {
        const double v = r.Value[static_cast<std::size_t>(i)];
        if (i <= c.lastWithValue) {
            EXPECT_EQ(v, own[static_cast<std::size_t>(i)]) << "field " << i;
        } else {
            EXPECT_TRUE(std::isnan(v)) << "field " << i << " has " << v;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, ShortFrame, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(ShortFrame, EveryFieldHasItsValueExactlyWhenTheFrameReachesItsLastByte) {
    for (int length = 33; length <= kWholeBeaconLength; ++length) {
        const Bytes frame = BeaconFrame(kSpacecraftJ, 3, length);
        FrameBufferBytes buffer;
        for (std::size_t k = 0; k < frame.size(); ++k) buffer(static_cast<int>(k + 1)) = frame[k];
        std::array<double, kFieldCount> values{};
        DecodeValues(buffer, length, values);
        for (int i = 0; i < kFieldCount; ++i) {
            ASSERT_EQ(HasValue(values[static_cast<std::size_t>(i)]), FieldLastIndex(i) <= length)
                << "length " << length << " field " << i;
        }
    }
}

}  // namespace
}  // namespace palux::test
