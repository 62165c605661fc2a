/*
 * Checks how text pasted into the paste box is scanned: the text is split into lines at CR LF,
 * each line's length goes to the host, and each line that begins with the payload tag is copied
 * into the frame buffer from the payload origin and decoded into a record. The fixture keeps one
 * decoder state, scan state and recording host across calls, so successive Scan calls act as
 * successive edits of the box. The tests follow how each scan replaces the pasted records of the
 * scan before while records read from KISS frames stay. The helpers build tagged lines from a
 * seed, and the frame each line should decode as, for comparison through ValuesOf.
 */
#include "readers/pasted_text.h"

#include <gtest/gtest.h>

#include <cmath>

#include "beacon_fixture.h"
#include "readers/kiss_reader.h"

namespace palux::test {
namespace {

// A payload line of `length` characters: the tag, then characters that
// depend on `seed` (character k lands at buffer index k + 24).
std::string PayloadLine(int seed, std::size_t length = kBeaconLength) {
    std::string payload;
    // The loop starts past the tag, so a line of `length` characters gets length minus the tag's
    // size payload characters, each 32 plus a value below 224 (32..255); with seed 1 and k = 7
    // that is 32 + (11 + 49) % 224 = 92.
    for (std::size_t k = kPayloadTag.size() + 1; k <= length; ++k) {
        payload.push_back(static_cast<char>(32 + (seed * 11 + k * 7) % 224));
    }
    return PastedLine(payload);
}

// The frame (element 0 at buffer index 1) that a payload line stands for:
// zeros below the payload origin, then the whole line.
Bytes FrameOfLine(const std::string& line) {
    // kPayloadOrigin - 1 zero elements fill buffer indices 1..kPayloadOrigin - 1, so line[0] sits
    // at buffer index kPayloadOrigin, which is 25 as CharactersGoToPayloadOffsets checks.
    Bytes frame(kPayloadOrigin - 1, 0);
    frame.insert(frame.end(), line.begin(), line.end());
    return frame;
}

// Copies indices 0 through kFrameBufferSize, so two snapshots differ if a refused line changed any
// byte.
std::array<std::uint8_t, kFrameBufferSize + 1> Snapshot(const DecoderState& s) {
    std::array<std::uint8_t, kFrameBufferSize + 1> a{};
    std::copy(s.FrameBuffer.data(), s.FrameBuffer.data() + kFrameBufferSize + 1, a.begin());
    return a;
}

class PastedText : public ::testing::Test {
protected:
    // Every call shares the fixture's scan state and host, so consecutive calls behave as
    // consecutive edits of the same box.
    void Scan(const std::string& text) { ScanPastedText(text, *state, scan, host); }
    // Indexes Records with n as given; records are numbered from 1.
    const TelemetryRecord& Record(int n) const { return state->Store.Records[static_cast<std::size_t>(n)]; }
    int Count() const { return state->Store.RecordCount; }

    std::unique_ptr<DecoderState> state = NewState();
    PasteScanState scan;
    RecordingPasteHost host;
};

TEST_F(PastedText, PayloadLineDecodedOtherLineOnlyListed) {
    const std::string line = PayloadLine(1);
    Scan(line + "\r\nhello");
    // One length per line, in order, whether or not the line was decoded.
    EXPECT_EQ(host.lengths, (std::vector<int>{kBeaconLength, 5}));
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Record(1).Value, ValuesOf(FrameOfLine(line)));
    // One refresh per scan however many lines it holds, and no status line when nothing went
    // wrong.
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_TRUE(host.status.empty());
}

TEST_F(PastedText, CharactersGoToPayloadOffsets) {
    std::string line = PayloadLine(2);
    line[9] = 'A';  // characters 10 and 11: buffer 34 and 35, the message number
    line[10] = '!';
    Scan(line);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Record(1).Value[0], 33 * 224 + 1);
    EXPECT_EQ(state->FrameBuffer(25), 'P');
    // Buffer index i holds line[i - 25], the line's character i - 24 counted from 1.
    EXPECT_EQ(state->FrameBuffer(kBeaconLength), static_cast<std::uint8_t>(line[kBeaconLength - 25]));
}

TEST_F(PastedText, TagIsCaseSensitive) {
    std::string line = PayloadLine(1);
    // Lowercasing the tag's last character makes the line untagged: it is listed but not decoded.
    line[5] = 'r';
    Scan(line);
    EXPECT_EQ(host.lengths, std::vector<int>{kBeaconLength});
    EXPECT_EQ(Count(), 0);
}

// The whole line is copied, and a line that ends before a field's last
// character leaves that field without a value, whatever the buffer held.
struct PastedLength {
    std::size_t length;
    int lastWithValue;  // the last field index with a value (-1: none)
};

TEST_F(PastedText, WholeLineCopiedAndFieldsPastItsEndHaveNoValue) {
    const std::vector<PastedLength> table{
        {kBeaconLength, 94},  // longer than a beacon's 194 characters
        {194, 94},            // a whole beacon: its last character is Latest Activity
        {193, 93},
        {25, 6},              // ends inside LastDL Start (characters 25..28)
        {24, 6},              // ends at GPS Fix, character 24
        {11, 0},              // Message Number is characters 10..11
        {10, -1},
        {6, -1},              // the tag alone
    };
    for (const PastedLength& c : table) {
        auto s = NewState();
        // A fresh state per case with every buffer byte set to 0xEE, so any byte the scan does not
        // write keeps that mark.
        for (int i = 1; i <= kFrameBufferSize; ++i) s->FrameBuffer(i) = 0xEE;  // an earlier frame's bytes
        RecordingPasteHost h;
        PasteScanState sc;
        // substr caps the line at exactly the case's length.
        const std::string line = PayloadLine(1, c.length).substr(0, c.length);
        ScanPastedText(line, *s, sc, h);
        // Even the tag alone, or a line ending before Message Number, becomes a record; only its
        // fields go without values.
        ASSERT_EQ(s->Store.RecordCount, 1) << c.length;
        // Index 24, just below the payload origin, is left as it was.
        EXPECT_EQ(s->FrameBuffer(24), 0xEE);
        for (std::size_t k = 1; k <= c.length; ++k) {
            ASSERT_EQ(s->FrameBuffer(static_cast<int>(k + 24)), static_cast<std::uint8_t>(line[k - 1])) << c.length;
        }
        // The byte just past the line keeps 0xEE, so the copy stops at the line's end; for length
        // 25 that is index 50.
        EXPECT_EQ(s->FrameBuffer(static_cast<int>(c.length + 25)), 0xEE) << c.length;
        const auto own = ValuesOf(FrameOfLine(line));
        const TelemetryRecord& r = s->Store.Records[1];
        for (int i = 0; i < kFieldCount; ++i) {
            const double v = r.Value[static_cast<std::size_t>(i)];
            // Fields through lastWithValue decode as the zero-padded frame of the line would, and
            // every later field is NaN, not a value from the 0xEE bytes; for length 25, field 6
            // (character 24) has a value and field 7 (characters 25..28) does not.
            if (i <= c.lastWithValue) {
                EXPECT_EQ(v, own[static_cast<std::size_t>(i)]) << c.length << " field " << i;
            } else {
                EXPECT_TRUE(std::isnan(v)) << c.length << " field " << i << " has " << v;
            }
        }
    }
}

TEST_F(PastedText, LinesWithoutTheTagListedNotDecoded) {
    // The tag must begin the line: five characters of it are not enough, and a character before it
    // makes the second line untagged, 1 + 6 + 200 = 207 long.
    Scan("PALUX\r\nxPALUXR" + std::string(200, 'a'));
    EXPECT_EQ(host.lengths, (std::vector<int>{5, 207}));
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(PastedText, LinesSplitAtCrLfOnly) {
    // Only CR LF ends a line: a lone CR or LF stays inside it, so "a\rb\nc" is 5 long and the
    // final "cd\r" 3; a trailing CR LF leaves an empty last line, and empty text lists no line yet
    // still refreshes once.
    const std::vector<std::pair<std::string, std::vector<int>>> table{
        {"abc\r\n", {3, 0}},
        {"a\rb\nc", {5}},
        {"\r\n\r\n", {0, 0, 0}},
        {"ab\r\ncd\r", {2, 3}},
        {"", {}},
    };
    for (const auto& [text, lengths] : table) {
        // A fresh host per row counts only that row's lengths and refreshes; state and scan state
        // stay the fixture's.
        RecordingPasteHost h;
        ScanPastedText(text, *state, scan, h);
        EXPECT_EQ(h.lengths, lengths) << text;
        EXPECT_EQ(h.refreshes, 1);
    }
    EXPECT_EQ(Count(), 0);
}

TEST_F(PastedText, EachChangeReplacesTheRecordsOfTheLastScan) {
    const std::string a = PayloadLine(1), b = PayloadLine(2);
    Scan(a + "\r\n" + b);
    ASSERT_EQ(Count(), 2);
    // Appending a character to the second line decodes both lines again in place of the first
    // scan's two records rather than adding to them.
    Scan(a + "\r\n" + b + "x");
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Record(1).Value, ValuesOf(FrameOfLine(a)));
    EXPECT_EQ(Record(2).Value, ValuesOf(FrameOfLine(b + "x")));
    Scan(b);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Record(1).Value, ValuesOf(FrameOfLine(b)));
    // Empty text removes every pasted record.
    Scan("");
    EXPECT_EQ(Count(), 0);
}

TEST_F(PastedText, RecordsAppendedSinceStayAndThePastedOnesAreReplaced) {
    const std::string a = PayloadLine(1), b = PayloadLine(2);
    Scan(a);
    RecordingHost kissHost;
    const Bytes k1 = BeaconFrame(kSpacecraftJ, 9), k2 = BeaconFrame(kSpacecraftJ, 10);
    // The KISS frame is appended after the pasted record: record 1 is a, record 2 is k1.
    LoadKissBytes(Kiss({k1}), *state, kissHost);
    ASSERT_EQ(Count(), 2);
    Scan(a + "\r\n" + b);  // a, read after it k1: k1 moves up, then a and b
    ASSERT_EQ(Count(), 3);
    // The scan removes the one record it added before, and k1 moves down to record 1 ahead of the
    // newly appended a and b.
    EXPECT_EQ(scan.recordsRemoved, 1);
    EXPECT_EQ(Record(1).Value, ValuesOf(k1));
    EXPECT_FALSE(Record(1).Pasted);
    EXPECT_EQ(Record(2).Value, ValuesOf(FrameOfLine(a)));
    EXPECT_EQ(Record(3).Value, ValuesOf(FrameOfLine(b)));
    EXPECT_TRUE(Record(2).Pasted && Record(3).Pasted);
    LoadKissBytes(Kiss({k2}), *state, kissHost);  // between the pasted ones and the next scan
    // k2 sat at record 4, after both pasted records; this scan removes records 2 and 3, so k1 and
    // k2 close up to records 1 and 2 and b follows at 3.
    Scan(b);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Record(1).Value, ValuesOf(k1));
    EXPECT_EQ(Record(2).Value, ValuesOf(k2));
    EXPECT_EQ(Record(3).Value, ValuesOf(FrameOfLine(b)));
}

TEST_F(PastedText, AfterAResetAndAnEqualCountOfNewRecordsItAppends) {
    Scan(PayloadLine(1) + "\r\n" + PayloadLine(2));
    ASSERT_EQ(Count(), 2);
    state->Store.RecordCount = 0;  // a file is opened
    const Bytes f1 = BeaconFrame(kSpacecraftJ, 3), f2 = BeaconFrame(kSpacecraftJ, 4);
    RecordingHost kissHost;
    // The KISS frames now fill the slots the pasted records held, and the count equals what the
    // last scan added.
    LoadKissBytes(Kiss({f1, f2}), *state, kissHost);
    ASSERT_EQ(Count(), 2);
    // The scan does not take those records for its own: it appends, leaving f1 and f2 at records 1
    // and 2.
    Scan(PayloadLine(1));
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Record(1).HexDump, HexOf(f1));
    EXPECT_EQ(Record(2).HexDump, HexOf(f2));
}

TEST_F(PastedText, AfterAResetWithoutNewRecordsItAppends) {
    Scan(PayloadLine(1));
    state->Store.RecordCount = 0;
    // With the count reset and nothing read since, the new line takes record 1.
    Scan(PayloadLine(2));
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Record(1).Value, ValuesOf(FrameOfLine(PayloadLine(2))));
}

TEST_F(PastedText, RecordsCarryTheLastKissFramesHexButNoReceptionTime) {
    Scan(PayloadLine(1));
    ASSERT_EQ(Count(), 1);
    // Before any KISS frame is read, a pasted record has neither time nor hex dump.
    EXPECT_EQ(Record(1).Time, "");
    EXPECT_EQ(Record(1).HexDump, "");

    const Bytes data = Raw({0x00, 0x41, 0xC0});
    RecordingHost kissHost;
    LoadKissBytes(Kiss({TimestampFrame("2016-10-05 17:49:30"), data}), *state, kissHost);
    // Kept to check below that scanning leaves the last KISS frame's hex, length and time
    // unchanged.
    const auto hex = state->FrameHex;
    const auto length = state->FrameLength;
    const auto time = state->FrameTime;
    Scan(PayloadLine(1) + "\r\n" + PayloadLine(2));  // replaces the first scan's record
    ASSERT_EQ(Count(), 2);
    for (int r = 1; r <= 2; ++r) {
        // Not received at the last timestamp frame's time: no time at all.
        EXPECT_EQ(Record(r).Time, "");
        EXPECT_FALSE(Record(r).ReceivedMs.has_value());
        // Each pasted record takes the hex dump of the last frame read, the data frame, not that
        // of the timestamp frame before it.
        EXPECT_EQ(Record(r).HexDump, HexOf(data));
    }
    EXPECT_EQ(state->FrameHex, hex);
    EXPECT_EQ(state->FrameLength, length);
    EXPECT_EQ(state->FrameTime, time);
}

TEST_F(PastedText, LineLongerThanTheBufferIsReportedAndNotStored) {
    // 0xEE everywhere lets the snapshot reveal any byte the refused line would have written.
    for (int i = 1; i <= kFrameBufferSize; ++i) state->FrameBuffer(i) = 0xEE;
    const auto before = Snapshot(*state);
    // 489 characters would need index 489 + 24 = 513, one past the buffer's last index.
    Scan("hello\r\n" + PayloadLine(1, 489));
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Snapshot(*state), before);
    // The status counts lines from 1, and the refused line is still listed with its length.
    EXPECT_EQ(host.status, std::vector<std::string>{"Pasted line 2 is longer than 488 characters; not decoded"});
    EXPECT_EQ(host.lengths, (std::vector<int>{5, 489}));
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(PastedText, LineOf488FillsTheBufferToItsEnd) {
    const std::string line = PayloadLine(3, 488);
    Scan(line);
    ASSERT_EQ(Count(), 1);
    // The last of 488 characters lands at 488 + 24 = 512, the buffer's last index.
    EXPECT_EQ(state->FrameBuffer(512), static_cast<std::uint8_t>(line[487]));
    EXPECT_TRUE(host.status.empty());
}

TEST_F(PastedText, FullStoreEndsTheScanWithAStatusLine) {
    // One slot is left: the first line fills it and the second finds the store full.
    state->Store.RecordCount = kStoreCapacity - 1;
    const std::string a = PayloadLine(1);
    Scan(a + "\r\n" + PayloadLine(2) + "\r\n" + PayloadLine(3));
    EXPECT_EQ(Count(), kStoreCapacity);
    EXPECT_EQ(Record(kStoreCapacity).Value, ValuesOf(FrameOfLine(a)));
    EXPECT_EQ(host.status,
              std::vector<std::string>{"Record store full (10000 records); pasted lines not all decoded"});
    // The scan stops at the line that found the store full, so the third line is not even listed.
    EXPECT_EQ(host.lengths.size(), 2u);
    EXPECT_EQ(host.refreshes, 1);

    // The next change replaces the one record it could add.
    Scan(PayloadLine(4));
    // The last scan's one record is removed first, so the new line fits at the same index and no
    // further status line is added.
    EXPECT_EQ(Count(), kStoreCapacity);
    EXPECT_EQ(Record(kStoreCapacity).Value, ValuesOf(FrameOfLine(PayloadLine(4))));
    EXPECT_EQ(host.status.size(), 1u);
}

}  // namespace
}  // namespace palux::test
