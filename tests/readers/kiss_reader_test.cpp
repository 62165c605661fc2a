/*
 * Tests the KISS reader on whole byte strings, on split streams and on files. Each case starts
 * from a decoder state, reads through a recording host, and then checks the hex log lines, the
 * single refresh or failure call, the stored records, and the FrameTime, FrameHex, FrameLength and
 * frame buffer the read leaves behind. Splitting a stream anywhere, reading a file in chunks and
 * reading the same bytes from memory must all give the same outcome. Errors end the read but keep
 * the records stored before them.
 */
#include "readers/kiss_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

#include "beacon_fixture.h"
#include "readers/kiss_parser.h"

namespace palux::test {
namespace {

const std::string kTime = "2016-10-05 17:49:30";
const std::string kTimeBefore = "before";
const std::string kHexBefore = "AA ";

const Bytes kA = BeaconFrame(kSpacecraftJ, 1);
const Bytes kB = BeaconFrame(kSpacecraftJ, 2);
const Bytes kOther = BeaconFrame(kSpacecraftK, 3);
const Bytes kStamp = TimestampFrame(kTime);
const Bytes kShort = BeaconFrame(kSpacecraftJ, 4, 20);  // indices 31, 32 left from earlier frames

// A 512-byte beacon; with `fendTail` its bytes 219..512 are 0xC0, so its
// escaped form is much longer than 512 bytes.
Bytes Beacon512(bool fendTail) {
    Bytes f = BeaconFrame(kSpacecraftJ, 5, 512);
    // Index 218 is byte 219 in the comment's 1-based numbering; each 0xC0 is sent as an escape
    // pair.
    if (fendTail) std::fill(f.begin() + 218, f.end(), kFend);
    return f;
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A state with visible marks, so that "untouched" can be checked.
std::unique_ptr<DecoderState> MarkedState() {
    auto s = NewState();
    s->FrameTime = kTimeBefore;
    s->FrameHex = kHexBefore;
    s->FrameLength = 1;
    // The marks describe a consistent one-byte frame 0xAA, so a read that handles no frame must
    // leave all four exactly as set here.
    s->FrameBuffer(1) = 0xAA;
    return s;
}

struct StreamCase {
    std::string name;
    Bytes input;
    std::vector<Bytes> logged;     // data frames in the hex log, in order
    std::vector<Bytes> decoded;    // frames that became records, in order
    std::string frameTime;         // FrameTime afterwards
    std::optional<Bytes> last;     // frame that FrameHex/FrameLength describe afterwards; none: untouched
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

std::vector<StreamCase> StreamCases() {
    // Escaped forms without FENDs, for cases that place the delimiters themselves.
    const Bytes eA = Escape(kA), eB = Escape(kB);
    // A timestamp frame that the stream ends inside; its partial text still becomes FrameTime.
    const Bytes cutStamp = TimestampFrame("2016-10");
    // Escape rules the cases fix: a TFEND or TFESC outside an escape pair is a plain byte; a FESC
    // followed by anything else is kept as 0xDB and the next byte is read normally; a FESC at the
    // end of a frame or stream stays 0xDB. The 0x00-led frames here are logged but not decoded, a
    // frame without a closing FEND is logged but not decoded, and a 512-byte frame decodes however
    // long its escaped form is.
    return {
        {"SeparateFends", Kiss({kA, kB}), {kA, kB}, {kA, kB}, kTimeBefore, kB},
        {"SharedFend", Concat({Fend(), eA, Fend(), eB, Fend()}), {kA, kB}, {kA, kB}, kTimeBefore, kB},
        {"RunsOfFends", Concat({Raw({kFend, kFend, kFend}), eA, Raw({kFend, kFend, kFend}), eB, Raw({kFend, kFend})}),
         {kA, kB}, {kA, kB}, kTimeBefore, kB},
        {"NoiseBeforeFirstFend", Concat({Text("xyz"), Kiss({kA})}), {kA}, {kA}, kTimeBefore, kA},
        {"NoiseWithoutFendIsSkipped", Text("no frames here"), {}, {}, kTimeBefore, std::nullopt},
        {"EscapedFescThenPlainTfend", Raw({kFend, 0x00, kFesc, kTfesc, kTfend, kFend}), {Raw({0x00, 0xDB, 0xDC})}, {},
         kTimeBefore, Raw({0x00, 0xDB, 0xDC})},
        {"FescFescTfend", Raw({kFend, 0x00, kFesc, kFesc, kTfend, kFend}), {Raw({0x00, 0xDB, 0xC0})}, {}, kTimeBefore,
         Raw({0x00, 0xDB, 0xC0})},
        {"FescBeforeOtherByte", Raw({kFend, 0x00, kFesc, 0x41, kFend}), {Raw({0x00, 0xDB, 0x41})}, {}, kTimeBefore,
         Raw({0x00, 0xDB, 0x41})},
        {"FescLastInFrame", Raw({kFend, 0x00, 0x41, kFesc, kFend}), {Raw({0x00, 0x41, 0xDB})}, {}, kTimeBefore,
         Raw({0x00, 0x41, 0xDB})},
        {"FescLastInStream", Raw({kFend, 0x00, kFesc}), {Raw({0x00, 0xDB})}, {}, kTimeBefore, Raw({0x00, 0xDB})},
        {"CutOffBeaconLoggedNotDecoded", Concat({Fend(), eA}), {kA}, {}, kTimeBefore, kA},
        {"CutOffTimestampSetsTime", Concat({Fend(), Escape(cutStamp)}), {}, {}, "2016-10", cutStamp},
        {"FendLastClosesBeacon", Kiss({kStamp, kA}), {kA}, {kA}, kTime, kA},
        {"EmptyInput", {}, {}, {}, kTimeBefore, std::nullopt},
        {"OnlyFends", Raw({kFend, kFend, kFend}), {}, {}, kTimeBefore, std::nullopt},
        {"TimestampNotLogged", Kiss({kStamp}), {}, {}, kTime, kStamp},
        {"TimestampOfCommandByteOnly", Kiss({kStamp, Raw({9})}), {}, {}, "", Raw({9})},
        {"TimestampBytesKeptRaw", Kiss({TimestampFrame("\xE9t\xC0")}), {}, {}, "\xE9t\xC0",
         TimestampFrame("\xE9t\xC0")},
        {"OtherSpacecraftLoggedNotDecoded", Kiss({kOther}), {kOther}, {}, kTimeBefore, kOther},
        {"ShortFrameNotDecodedOnEarlierBytes", Kiss({kA, kShort}), {kA, kShort}, {kA}, kTimeBefore, kShort},
        {"Frame512Processed", Kiss({Beacon512(false)}), {Beacon512(false)}, {Beacon512(false)}, kTimeBefore,
         Beacon512(false)},
        {"Frame512FromEscapes", Kiss({Beacon512(true)}), {Beacon512(true)}, {Beacon512(true)}, kTimeBefore,
         Beacon512(true)},
    };
}

class KissStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(KissStream, FramesLoggedDecodedAndRemembered) {
    const StreamCase& c = GetParam();
    auto s = MarkedState();
    RecordingHost host;
    const KissReadSummary summary = LoadKissBytes(c.input, *s, host);

    EXPECT_FALSE(summary.error);
    // Apart from log lines, a clean read makes just one other call, the refresh.
    EXPECT_EQ(host.ControlCalls(), (std::vector<std::string>{"refresh"}));
    std::vector<std::string> expectedLog;
    for (const Bytes& f : c.logged) expectedLog.push_back(HexOf(f));
    EXPECT_EQ(host.LogLines(), expectedLog);

    ASSERT_EQ(s->Store.RecordCount, static_cast<int>(c.decoded.size()));
    for (std::size_t r = 0; r < c.decoded.size(); ++r) {
        // Records are 1-based, so record r + 1 holds the r-th decoded frame.
        const TelemetryRecord& rec = s->Store.Records[r + 1];
        EXPECT_EQ(rec.HexDump, HexOf(c.decoded[r])) << "record " << r + 1;
        // ValuesOf decodes on a zeroed buffer, so for these frames the stored values do not depend
        // on bytes left from earlier frames.
        EXPECT_EQ(rec.Value, ValuesOf(c.decoded[r])) << "record " << r + 1;
    }
    EXPECT_EQ(s->FrameTime, c.frameTime);
    if (c.last) {
        EXPECT_EQ(s->FrameHex, HexOf(*c.last));
        EXPECT_EQ(s->FrameLength, static_cast<int>(c.last->size()));
        for (std::size_t i = 0; i < c.last->size(); ++i) {
            ASSERT_EQ(s->FrameBuffer(static_cast<int>(i + 1)), (*c.last)[i]) << "index " << i + 1;
        }
    } else {
        EXPECT_EQ(s->FrameHex, kHexBefore);
        EXPECT_EQ(s->FrameLength, 1);
        EXPECT_EQ(s->FrameBuffer(1), 0xAA);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, KissStream, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return info.param.name; });

// A record takes the FrameTime current when it is decoded: kA comes before the timestamp frame and
// keeps the marked time, while kB comes after it and gets the stamp's time.
TEST(KissReader, RecordsTakeTheLastTimestampAndTheirOwnHex) {
    auto s = MarkedState();
    RecordingHost host;
    LoadKissBytes(Kiss({kA, kStamp, kB}), *s, host);
    ASSERT_EQ(s->Store.RecordCount, 2);
    EXPECT_EQ(s->Store.Records[1].Time, kTimeBefore);
    EXPECT_EQ(s->Store.Records[2].Time, kTime);
    EXPECT_EQ(s->Store.Records[2].HexDump, HexOf(kB));
}

// kShort overwrites only its own first kShort.size() indices; up to kBeaconLength the buffer still
// holds kA's bytes, and the index after kA's length is still zero from the new state.
TEST(KissReader, ShortFrameLeavesTheRestOfTheBufferAsItWas) {
    auto s = MarkedState();
    RecordingHost host;
    LoadKissBytes(Kiss({kA, kShort}), *s, host);
    for (int i = 1; i <= kBeaconLength; ++i) {
        const Bytes& from = i <= static_cast<int>(kShort.size()) ? kShort : kA;
        ASSERT_EQ(s->FrameBuffer(i), from[static_cast<std::size_t>(i - 1)]) << "index " << i;
    }
    EXPECT_EQ(s->FrameBuffer(kBeaconLength + 1), 0);
}

// Worked counts: the six frames are the timestamp, kA, kOther, kShort, kB and the cut-off kA; only
// kA and kB decode; the three noise bytes are skipped; five closed frames with two FENDs each,
// plus the cut-off frame's opening FEND, give 11 delimiters.
TEST(KissReader, SummaryCounts) {
    auto s = MarkedState();
    RecordingHost host;
    const Bytes input = Concat({Text("xyz"), Kiss({kStamp, kA, kOther, kShort, kB}), Fend(), Escape(kA)});
    const KissReadSummary sum = LoadKissBytes(input, *s, host);
    EXPECT_EQ(sum.frames, 6);
    EXPECT_EQ(sum.timestampFrames, 1);
    EXPECT_EQ(sum.beaconsDecoded, 2);
    EXPECT_EQ(sum.otherSpacecraft, 1);
    EXPECT_EQ(sum.cutOff, 1);
    EXPECT_EQ(sum.skippedBytes, 3);
    EXPECT_EQ(sum.delimiters, 11);
    long specials = 0;  // bytes C0 and DB, each sent as an escape pair
    for (const Bytes* f : {&kStamp, &kA, &kOther, &kShort, &kB, &kA}) {
        specials += std::count_if(f->begin(), f->end(), [](std::uint8_t b) { return b == kFend || b == kFesc; });
    }
    EXPECT_EQ(sum.escapes, specials);
    // Each escape pair counts once in escapes and once, as its decoded byte, in frameBytes, so the
    // four counters sum to the input length.
    EXPECT_EQ(sum.skippedBytes + sum.delimiters + sum.escapes + sum.frameBytes, static_cast<long>(input.size()));
}

TEST(KissReader, SelectedSpacecraftDecidesWhichBeaconsDecode) {
    auto s = MarkedState();
    // Selecting spacecraft K makes kOther the only beacon decoded; kA is then the other
    // spacecraft.
    s->SpacecraftId = kSpacecraftK;
    RecordingHost host;
    LoadKissBytes(Kiss({kA, kOther}), *s, host);
    ASSERT_EQ(s->Store.RecordCount, 1);
    EXPECT_EQ(s->Store.Records[1].HexDump, HexOf(kOther));
}

// Streams that end the read with an error.
struct ErrorCase {
    std::string name;
    Bytes input;
    std::string description;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

std::vector<ErrorCase> ErrorCases() {
    // One byte over the 512-byte limit, with no escapes needed to get there.
    const Bytes long513 = BeaconFrame(kSpacecraftJ, 7, 513);
    Bytes long513Escapes = BeaconFrame(kSpacecraftJ, 8, 511);
    long513Escapes.push_back(kFend);
    // 511 plain bytes plus a FEND and a FESC give 513 decoded bytes.
    long513Escapes.push_back(kFesc);  // escaped form 515 bytes
    // Kiss gives each frame its own opening and closing FEND, so the long frame's opening FEND is
    // the first byte after Kiss({kA}), and the offset is that block's size.
    const std::size_t opener = Kiss({kA}).size();  // offset of the long frame's own FEND
    const std::string at = "Frame longer than 512 bytes at byte offset " + std::to_string(opener);
    // A 512-byte frame followed by a lone FESC reaches 513 bytes, since a trailing FESC is kept as
    // a byte; where kB follows the long frame, it is never reached.
    return {
        {"Frame513", Kiss({kA, long513, kB}), at},
        {"Frame513FromEscapes", Kiss({kA, long513Escapes, kB}), at},
        {"Frame513CutOff", Concat({Kiss({kA}), Fend(), Escape(long513)}), at},
        {"Frame512WithTrailingFesc", Concat({Kiss({kA}), Fend(), Escape(Beacon512(false)), Raw({kFesc})}), at},
    };
}

class KissError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(KissError, EndsTheReadWithTheMessageAndKeepsEarlierRecords) {
    const ErrorCase& c = GetParam();
    auto s = MarkedState();
    RecordingHost host;
    const KissReadSummary summary = LoadKissBytes(c.input, *s, host);

    ASSERT_TRUE(summary.error);
    EXPECT_EQ(summary.error->number, kErrorSubscriptOutOfRange);
    EXPECT_EQ(summary.error->description, c.description);
    // The failure is the only call besides log lines, and it carries error number 9 and the
    // description.
    EXPECT_EQ(host.ControlCalls(), (std::vector<std::string>{"failed 9 " + c.description}));
    // KissErrorMessage joins its fixed heading, the number and the description with CRLF by
    // default.
    EXPECT_EQ(KissErrorMessage(*summary.error), "The following error occured: \r\nError # 9\r\n" + c.description);
    // Only kA, read before the long frame, is logged and stored.
    EXPECT_EQ(host.LogLines(), std::vector<std::string>{HexOf(kA)});
    ASSERT_EQ(s->Store.RecordCount, 1);
    EXPECT_EQ(s->Store.Records[1].HexDump, HexOf(kA));
}

INSTANTIATE_TEST_SUITE_P(Streams, KissError, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& info) { return info.param.name; });

TEST(KissReader, FullStoreEndsTheReadAndKeepsRecords1To10000) {
    auto s = NewState();
    RecordingHost host;
    Bytes input;
    std::vector<Bytes> frames;
    // One frame more than the store holds, so the last frame meets a full store.
    for (int i = 1; i <= kStoreCapacity + 1; ++i) {
        Bytes f = BeaconFrame(kSpacecraftJ, i);
        // The two bytes hold i as two base-224 digits offset by 32; for i = 10001 they are 32 + 44
        // = 76 and 32 + 145 = 177.
        f[33] = static_cast<std::uint8_t>(32 + i / 224);  // Message Number = i
        f[34] = static_cast<std::uint8_t>(32 + i % 224);
        const Bytes k = Kiss({f});
        input.insert(input.end(), k.begin(), k.end());
        frames.push_back(std::move(f));
    }
    const KissReadSummary summary = LoadKissBytes(input, *s, host);

    ASSERT_TRUE(summary.error);
    EXPECT_EQ(summary.beaconsDecoded, kStoreCapacity);
    EXPECT_EQ(s->Store.RecordCount, kStoreCapacity);
    for (int r = 1; r <= kStoreCapacity; ++r) {
        // Field 0 decodes to the message number set above, so the records are frames 1 to
        // kStoreCapacity in order.
        ASSERT_EQ(s->Store.Records[static_cast<std::size_t>(r)].Value[0], r) << "record " << r;
    }
    // frames is 0-based, so frames[kStoreCapacity - 1] is the last frame stored, in record
    // kStoreCapacity.
    EXPECT_EQ(s->Store.Records[kStoreCapacity].Value, ValuesOf(frames[kStoreCapacity - 1]));
    EXPECT_EQ(s->Store.Records[kStoreCapacity].HexDump, HexOf(frames[kStoreCapacity - 1]));
    // The failure is the only non-log call; no refresh follows it.
    const auto calls = host.ControlCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "failed 9 " + summary.error->description);
    EXPECT_EQ(KissErrorMessage(*summary.error),
              "The following error occured: \r\nError # 9\r\n" + summary.error->description);
}

// The same frames come out wherever the stream is split.
struct Outcome {
    std::vector<std::string> calls;
    std::vector<TelemetryRecord> records;
    std::string frameTime, frameHex;
    int frameLength;
    std::array<std::uint8_t, kFrameBufferSize> buffer;
    long counts[9];
    std::optional<int> error;

    // Records are compared on Time, HexDump and Value only, and counts element by element, so two
    // runs match when everything a read leaves behind matches.
    bool operator==(const Outcome& o) const {
        auto same = [](const TelemetryRecord& a, const TelemetryRecord& b) {
            return a.Time == b.Time && a.HexDump == b.HexDump && a.Value == b.Value;
        };
        return calls == o.calls && std::equal(records.begin(), records.end(), o.records.begin(), o.records.end(), same) &&
               frameTime == o.frameTime && frameHex == o.frameHex && frameLength == o.frameLength &&
               buffer == o.buffer && std::equal(counts, counts + 9, o.counts) && error == o.error;
    }
};

Outcome RunSplit(const Bytes& input, const std::vector<std::size_t>& cuts, DecoderState& s) {
    // RunSplit reuses one state, so every field a read changes is reset first; without the buffer
    // reset, bytes from the previous run would remain under a short frame.
    s.FrameBuffer = FrameBufferBytes{};
    s.Store.RecordCount = 0;
    s.FrameTime = kTimeBefore;
    s.FrameHex.clear();
    s.FrameLength = 0;
    RecordingHost host;
    KissParser parser(s, host);
    std::size_t from = 0;
    std::optional<Error> error;
    for (std::size_t cut : cuts) {
        // Each piece runs from the previous cut to this one; a cut at 0 feeds an empty piece, and
        // after a failed Feed the remaining pieces are skipped.
        if (!error) error = parser.Feed(std::span(input.data() + from, cut - from));
        from = cut;
    }
    if (!error) error = parser.Feed(std::span(input.data() + from, input.size() - from));
    // Finish is called only when every Feed succeeded, and its error counts like a Feed error.
    if (!error) error = parser.Finish();
    Outcome o{host.calls, {}, s.FrameTime, s.FrameHex, s.FrameLength, {}, {}, {}};
    for (int r = 1; r <= s.Store.RecordCount; ++r) o.records.push_back(s.Store.Records[static_cast<std::size_t>(r)]);
    // The buffer is 1-based, so indices 1 to kFrameBufferSize are copied.
    std::copy(s.FrameBuffer.data() + 1, s.FrameBuffer.data() + 1 + kFrameBufferSize, o.buffer.begin());
    const KissReadSummary& sum = parser.Summary();
    const long counts[9] = {sum.frames,       sum.timestampFrames, sum.beaconsDecoded,
                            sum.otherSpacecraft, sum.cutOff,       sum.skippedBytes,
                            sum.delimiters,   sum.escapes,         sum.frameBytes};
    std::copy(counts, counts + 9, o.counts);
    if (error) o.error = error->number;
    // A returned error must also appear in the summary, and no summary error may appear without
    // one.
    EXPECT_EQ(error.has_value(), sum.error.has_value());
    return o;
}

struct SplitCase {
    std::string name;
    Bytes input;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class KissSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(KissSplit, SameOutcomeWhereverTheStreamIsSplit) {
    const Bytes& input = GetParam().input;
    auto s = NewState();
    const Outcome whole = RunSplit(input, {}, *s);
    // First every single cut from 0 to the input length, including empty first and last pieces,
    // then one cut between each pair of bytes.
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        ASSERT_EQ(RunSplit(input, {cut}, *s), whole) << "split at " << cut;
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < input.size(); ++i) everyByte.push_back(i);
    EXPECT_EQ(RunSplit(input, everyByte, *s), whole);
}

// The first stream mixes noise, a timestamp, shared and doubled FENDs, the FESC edge cases, a
// short beacon and an other-spacecraft beacon, and it ends inside a timestamp frame followed by a
// lone FESC. The second stream ends with an error: the 512-byte frame plus an escaped FEND reaches
// 513 bytes, so kB after it is never read.
INSTANTIATE_TEST_SUITE_P(
    Streams, KissSplit,
    ::testing::Values(
        SplitCase{"EveryKindOfFrame",
                  Concat({Text("ab"), Kiss({kStamp}), Fend(), Escape(kA), Fend(), Escape(kOther), Raw({kFend, kFend}),
                          Raw({0x00, kFesc, kFesc, kTfend, kFesc, 0x41, kFend}), Escape(kShort), Fend(), Escape(kB),
                          Fend(), Escape(TimestampFrame("cut")), Raw({kFesc})})},
        SplitCase{"EndsWithTooLongFrame",
                  Concat({Kiss({kA}), Fend(), Escape(Beacon512(true)), Raw({kFesc, kTfend}), Kiss({kB})})}),
    [](const auto& info) { return info.param.name; });

TEST(HexByte, TwoUpperCaseDigits) {
    const std::vector<std::pair<int, std::string>> table{{0, "00"},   {9, "09"},   {15, "0F"},
                                                         {16, "10"},  {171, "AB"}, {255, "FF"}};
    for (const auto& [byte, text] : table) {
        const auto h = HexByte(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(std::string(h.data(), 2), text) << byte;
    }
}

TEST(KissErrorMessage, ExactText) {
    const Error error{53, "Cannot open \"x.kss\": No such file or directory"};
    EXPECT_EQ(KissErrorMessage(error),
              "The following error occured: \r\nError # 53\r\nCannot open \"x.kss\": No such file or directory");
    // The programs' error stream: the same lines ending in LF.
    EXPECT_EQ(KissErrorMessage(error, "\n"),
              "The following error occured: \nError # 53\nCannot open \"x.kss\": No such file or directory");
}

// Reading from files.
class KissFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name holds the process id and the test's name, so concurrent test processes
        // and the tests of this fixture get separate folders.
        dir_ = std::filesystem::temp_directory_path() /
               ("palux_readers_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // Owner permissions are restored before removal, and errors go to ec so that TearDown does
        // not throw.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Write(const std::string& name, const Bytes& bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::filesystem::path dir_;
};

TEST_F(KissFile, ReadsTheSameAsFromMemoryAcrossChunks) {
    Bytes input = Text("noise");
    // Timestamp frames at i = 0, 50, ..., 350 make up 8 of the 400 frames, which leaves the 392
    // beacons checked below.
    for (int i = 0; i < 400; ++i) {  // about 90 KB, more than one chunk
        const Bytes k = i % 50 == 0 ? Kiss({kStamp}) : Kiss({BeaconFrame(kSpacecraftJ, i)});
        input.insert(input.end(), k.begin(), k.end());
    }
    const std::string path = Write("log.kss", input);

    auto fromFile = NewState();
    RecordingHost fileHost;
    const KissReadSummary fileSum = LoadKissFile(path, *fromFile, fileHost);
    auto fromMemory = NewState();
    RecordingHost memoryHost;
    LoadKissBytes(input, *fromMemory, memoryHost);

    EXPECT_FALSE(fileSum.error);
    EXPECT_EQ(fileSum.beaconsDecoded, 392);
    // Equal call lists mean the chunk borders inside the file change neither the log lines nor the
    // refresh.
    EXPECT_EQ(fileHost.calls, memoryHost.calls);
    ASSERT_EQ(fromFile->Store.RecordCount, fromMemory->Store.RecordCount);
    for (int r = 1; r <= fromFile->Store.RecordCount; ++r) {
        ASSERT_EQ(fromFile->Store.Records[static_cast<std::size_t>(r)].Value,
                  fromMemory->Store.Records[static_cast<std::size_t>(r)].Value);
    }
    EXPECT_EQ(fromFile->FrameHex, fromMemory->FrameHex);
}

TEST_F(KissFile, OpenErrorsEndTheReadWithTheirMessage) {
    const std::string missing = (dir_ / "missing.kss").string();
    const std::string folder = (dir_ / "folder.kss").string();
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        int number;
        std::string description;
    };
    // A missing path and a folder give different error numbers and descriptions.
    const std::vector<Case> cases{
        {missing, kErrorFileNotFound, "Cannot open \"" + missing + "\": No such file or directory"},
        {folder, kErrorPathFileAccess, "Cannot open \"" + folder + "\": it is a folder, not a file"},
    };
    for (const Case& c : cases) {
        auto s = NewState();
        RecordingHost host;
        const KissReadSummary sum = LoadKissFile(c.path, *s, host);
        ASSERT_TRUE(sum.error) << c.path;
        EXPECT_EQ(sum.error->number, c.number);
        EXPECT_EQ(sum.error->description, c.description);
        // The failure is the only call: nothing is logged and no refresh follows.
        EXPECT_EQ(host.calls, (std::vector<std::string>{"failed " + std::to_string(c.number) + " " + c.description}));
    }
}

TEST_F(KissFile, UnreadableFileIsPermissionDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their mode";
    const std::string path = Write("locked.kss", Kiss({kA}));
    // Mode 0 takes away all read permission from the file.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    auto s = NewState();
    RecordingHost host;
    const KissReadSummary sum = LoadKissFile(path, *s, host);
    ASSERT_TRUE(sum.error);
    EXPECT_EQ(sum.error->number, kErrorPermissionDenied);
    EXPECT_EQ(s->Store.RecordCount, 0);
}

}  // namespace
}  // namespace palux::test
