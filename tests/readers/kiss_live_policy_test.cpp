// The live link's framing rules: a frame longer than the buffer is dropped,
// counted and reported, and reading resumes at the next FEND, wherever the
// stream is cut. Binary timestamp frames (gr-satellites) become time texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "beacon_fixture.h"
#include "readers/kiss_parser.h"

namespace palux::test {
namespace {

// Two beacons of the same spacecraft that differ in their second builder argument, so the records
// on either side of a dropped frame can be told apart.
const Bytes kA = BeaconFrame(kSpacecraftJ, 1);
const Bytes kB = BeaconFrame(kSpacecraftJ, 2);

Bytes Repeat(std::uint8_t byte, std::size_t n) { return Bytes(n, byte); }

// Notes each frame the parser sees and each one it drops.
class Observer : public FrameObserver {
public:
    void BeforeFrame(std::span<const std::uint8_t> frame, bool closed) override {
        frames.emplace_back(frame.begin(), frame.end());
        if (!closed) ++cut;
    }
    // Keeps each drop's description in order, so that runs fed in different pieces can be compared
    // text by text.
    void FrameDropped(const Error& error) override { dropped.push_back(error.description); }

    std::vector<Bytes> frames;
    std::vector<std::string> dropped;
    int cut = 0;
};

// The defaulted comparison makes a piecewise run equal to the whole run only if every field
// matches, the observed frames and drop texts included.
struct Outcome {
    std::vector<std::string> hex;       // record hex dumps, in order
    std::vector<Bytes> observed;
    std::vector<std::string> dropped;
    long droppedFrames = 0;
    long accounted = 0;                 // bytes the counts account for
    bool failed = false;
    bool operator==(const Outcome&) const = default;
};

// Feeds the input in chunks of piece bytes and stops after the first Feed that returns an error;
// the last chunk is shorter, e.g. 10 bytes in pieces of 3 go as 3, 3, 3 and 1.
Outcome RunLive(const Bytes& input, std::size_t piece) {
    auto s = NewState();
    RecordingHost host;
    Observer observer;
    // With the Drop policy an overlong frame is reported to the observer and reading goes on; the
    // parser built without options ends the read instead, as the file-reading test below shows.
    KissParser parser(*s, host, {OverlongFrames::Drop, &observer});
    bool failed = false;
    for (std::size_t at = 0; at < input.size() && !failed; at += piece) {
        failed = parser.Feed(std::span(input).subspan(at, std::min(piece, input.size() - at))).has_value();
    }
    Outcome o;
    for (int r = 1; r <= s->Store.RecordCount; ++r) o.hex.push_back(s->Store.Record(r).HexDump);
    o.observed = observer.frames;
    o.dropped = observer.dropped;
    const KissReadSummary& sum = parser.Summary();
    o.droppedFrames = sum.droppedFrames;
    // The five counters are summed so that the test can require their sum to equal the input
    // length, dropped bytes included.
    o.accounted = sum.skippedBytes + sum.delimiters + sum.escapes + sum.frameBytes + sum.droppedBytes;
    o.failed = failed;
    return o;
}

struct DropCase {
    std::string name;
    Bytes input;
    std::vector<Bytes> decoded;
    long dropped;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class LiveDrop : public ::testing::TestWithParam<DropCase> {};

TEST_P(LiveDrop, DropsTooLongFramesAndResumesAtTheNextFendWhereverCut) {
    const DropCase& c = GetParam();
    // A piece as long as the input means a single Feed call; this run is the reference that the
    // split runs must match.
    const Outcome whole = RunLive(c.input, c.input.size());
    EXPECT_FALSE(whole.failed);
    EXPECT_EQ(whole.droppedFrames, c.dropped);
    EXPECT_EQ(whole.dropped.size(), static_cast<std::size_t>(c.dropped));
    EXPECT_EQ(whole.accounted, static_cast<long>(c.input.size()));
    std::vector<std::string> hex;
    for (const Bytes& f : c.decoded) hex.push_back(HexOf(f));
    EXPECT_EQ(whole.hex, hex);
    // No frame handed to the observer is longer than the buffer, so an overlong frame is never
    // passed on at its full length.
    for (const Bytes& f : whole.observed) EXPECT_LE(f.size(), static_cast<std::size_t>(kFrameBufferSize));
    // Piece sizes run from one byte to more than most inputs, with 509 and 513 on either side of
    // the 512-byte limit, so the cuts fall inside escape pairs, FEND runs and overlong frames.
    for (const std::size_t piece : {1, 2, 3, 7, 64, 509, 513, 4096}) {
        ASSERT_EQ(RunLive(c.input, piece), whole) << "pieces of " << piece;
    }
}

// The cases cross the 512-byte limit in plain bytes, in escape pairs, and with a lone FESC as byte
// 513 followed by either a FEND or another FESC; two overlong frames share a FEND, and a frame of
// exactly 512 bytes is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, LiveDrop,
    ::testing::Values(
        DropCase{"TooLongFrameBetweenBeacons",
                 Concat({Kiss({kA}), Fend(), Repeat(0x41, 600), Fend(), Kiss({kB})}), {kA, kB}, 1},
        DropCase{"HundredKilobytesWithoutFend", Concat({Fend(), Repeat(0x41, 100000), Kiss({kA, kB})}), {kA, kB}, 1},
        DropCase{"EscapedBytesPastTheEnd",
                 Concat({Fend(), Repeat(0x41, 511), Raw({kFesc, kTfend, kFesc, kTfesc, kFesc, 0x41}), Fend(),
                         Escape(kA), Fend()}),
                 {kA}, 1},
        DropCase{"LoneEscapeAsByte513BeforeFend",
                 Concat({Fend(), Repeat(0x41, 512), Raw({kFesc}), Fend(), Escape(kA), Fend()}), {kA}, 1},
        DropCase{"LoneEscapeAsByte513BeforeEscape",
                 Concat({Fend(), Repeat(0x41, 512), Raw({kFesc, kFesc, 0x41}), Fend(), Escape(kA), Fend()}), {kA}, 1},
        DropCase{"TwoTooLongSharingFends",
                 Concat({Fend(), Repeat(0x42, 700), Fend(), Repeat(0x43, 513), Fend(), Escape(kB), Fend()}), {kB}, 2},
        DropCase{"FiveHundredTwelveBytesKept",
                 Concat({Kiss({BeaconFrame(kSpacecraftJ, 5, 512)}), Kiss({kA})}),
                 {BeaconFrame(kSpacecraftJ, 5, 512), kA}, 0}),
    [](const auto& info) { return info.param.name; });

// Same input as the first drop case: without the Drop policy, Feed returns the
// subscript-out-of-range error, only the first beacon is stored, and nothing counts as dropped.
TEST(LiveDrop, FileReadingStillStopsAtTheSameFrame) {
    const Bytes input = Concat({Kiss({kA}), Fend(), Repeat(0x41, 600), Fend(), Kiss({kB})});
    auto s = NewState();
    RecordingHost host;
    KissParser parser(*s, host);
    const auto error = parser.Feed(input);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->number, kErrorSubscriptOutOfRange);
    EXPECT_EQ(s->Store.RecordCount, 1);
    EXPECT_EQ(parser.Summary().droppedFrames, 0);
}

TEST(LiveDrop, ObserverSeesEveryFrameBeforeItIsHandled) {
    const Bytes stamp = TimestampFrame("2016-10-05 17:49:30");
    auto s = NewState();
    RecordingHost host;
    // The observer may set FrameTime for the frame it sees: the record takes it.
    class TimeSetter : public FrameObserver {
    public:
        explicit TimeSetter(DecoderState& s) : s_(s) {}
        void BeforeFrame(std::span<const std::uint8_t> frame, bool) override {
            seen.emplace_back(frame.begin(), frame.end());
            // Timestamp frames are left alone so that the parser still handles them; for the
            // beacon, the observer's text replaces the time the timestamp frame set just before,
            // which shows that the observer runs before handling.
            if (frame[0] != kTimestampCommand) s_.FrameTime = "set by observer";
        }
        void FrameDropped(const Error&) override {}
        std::vector<Bytes> seen;

    private:
        DecoderState& s_;
    } observer(*s);
    KissParser parser(*s, host, {OverlongFrames::Drop, &observer});
    ASSERT_FALSE(parser.Feed(Kiss({stamp, kA})).has_value());
    // The timestamp frame reaches the observer too, although it is never logged.
    EXPECT_EQ(observer.seen, (std::vector<Bytes>{stamp, kA}));
    ASSERT_EQ(s->Store.RecordCount, 1);
    EXPECT_EQ(s->Store.Record(1).Time, "set by observer");
}

struct TimeCase {
    std::string name;
    Bytes timestamp;
    std::string time;
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.name; }

class TimestampFrames : public ::testing::TestWithParam<TimeCase> {};

// Both file reading and live links: the record takes the time text.
TEST_P(TimestampFrames, RecordTime) {
    auto s = NewState();
    RecordingHost host;
    KissParser parser(*s, host);
    ASSERT_FALSE(parser.Feed(Kiss({GetParam().timestamp, kA})).has_value());
    ASSERT_EQ(s->Store.RecordCount, 1);
    EXPECT_EQ(s->Store.Record(1).Time, GetParam().time);
    EXPECT_EQ(host.LogLines().size(), 1u);  // the timestamp frame is not logged
}

// Payloads of seven and nine bytes keep their raw bytes as the time text, NULs included, so those
// expected strings are built with explicit lengths.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampFrames,
    ::testing::Values(
        TimeCase{"BinaryMilliseconds", Raw({9, 0, 0, 0x01, 0x57, 0x95, 0xf6, 0xec, 0x8b}), "2016-10-05 17:49:30.123"},
        TimeCase{"Text", TimestampFrame("2016-10-05 17:49:30.123"), "2016-10-05 17:49:30.123"},
        TimeCase{"EightByteText", TimestampFrame("17:49:30"), "17:49:30"},
        TimeCase{"NineBytesStayRaw", Raw({9, 0, 0, 0, 0, 0, 0, 0, 0, 0x41}), std::string(8, '\0') + "A"},
        TimeCase{"SevenBytesStayRaw", Raw({9, 0, 1, 2, 3, 4, 5, 6}), std::string("\0\1\2\3\4\5\6", 7)}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace palux::test
