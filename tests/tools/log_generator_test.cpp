/*
 * Tests the generator of synthetic KISS logs: how one frame is escaped, where one beacon frame
 * puts its tag and spacecraft id, and whole logs made from LogOptions. Each whole log is checked
 * to be reproducible from its seed. It is then read back through the KISS reader once per
 * spacecraft, so that every decoded record matches the beacon the generator recorded for it. Field
 * values, gaps between beacons and output size are also checked. GenerateLog returns the bytes
 * together with per-beacon records (time, intended and encoded values) and counts, and the tests
 * hold the reader's summary against those counts.
 */
#include "mklog/log_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "mklog/civil_time.h"
#include "mklog/spacecraft_model.h"
#include "mklog/value_encoder.h"
#include "readers/kiss_reader.h"
#include "readers/reader_host.h"

namespace palux {
namespace {

// Options for a log with beacons from both spacecraft and otherFrames at 0.05, so other frames are
// mixed in; only the seed varies between calls.
LogOptions BothSpacecraft(long beacons, std::uint64_t seed) {
    LogOptions o;
    o.seed = seed;
    o.beacons = beacons;
    o.spacecraft = SpacecraftChoice::Both;
    o.otherFrames = 0.05;
    return o;
}

// Euclidean length, used for the magnitudes of the GPS position and velocity vectors.
double Length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

TEST(AppendKissFrame, EscapesFendAndFescInOwnFends) {
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> frame{0x00, 0xC0, 0x41, 0xDB, 0xDC, 0xDD};
    AppendKissFrame(out, frame);
    // Trace: 00 is copied, C0 becomes DB DC, 41 is copied, DB becomes DB DD, and DC and DD are
    // copied as they are, all between an opening and a closing C0.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xC0, 0x00, 0xDB, 0xDC, 0x41, 0xDB, 0xDD, 0xDC, 0xDD, 0xC0}));
}

// C0 and DB at every place of an eight-byte word and in the bytes after the
// last whole word, alone and in runs, next to bytes that differ from them by
// one bit: each escaped exactly where it stands.
TEST(AppendKissFrame, EscapesSpecialBytesWhereverTheyStand) {
    // Reference escaper written out byte by byte, so the expected output does not come from the
    // code under test.
    const auto escaped = [](const std::vector<std::uint8_t>& frame) {
        std::vector<std::uint8_t> out{0xC0};
        for (const std::uint8_t b : frame) {
            if (b == 0xC0) {
                out.insert(out.end(), {0xDB, 0xDC});
            } else if (b == 0xDB) {
                out.insert(out.end(), {0xDB, 0xDD});
            } else {
                out.push_back(b);
            }
        }
        out.push_back(0xC0);
        return out;
    };
    for (const std::uint8_t special : {std::uint8_t{0xC0}, std::uint8_t{0xDB}}) {
        for (std::size_t size = 0; size <= 26; ++size) {
            for (std::size_t at = 0; at < size; ++at) {
                // The filler is the special byte with its low bit flipped (C1 or DA), so a
                // comparison that ignores a bit would escape the filler too; sizes up to 26 cover
                // three whole eight-byte words plus a two-byte tail.
                std::vector<std::uint8_t> frame(size, static_cast<std::uint8_t>(special ^ 0x01));
                frame[at] = special;
                // The 0x55 already in the buffer must stay first, which shows the frame is
                // appended rather than written over the buffer.
                std::vector<std::uint8_t> out{0x55};  // appended after what is there
                AppendKissFrame(out, frame);
                std::vector<std::uint8_t> want = escaped(frame);
                want.insert(want.begin(), 0x55);
                EXPECT_EQ(out, want) << "size " << size << ", at " << at << ", byte " << int{special};
            }
            // A frame made only of special bytes, down to size 0, where the output must be just
            // the two C0 bytes.
            const std::vector<std::uint8_t> all(size, special);
            std::vector<std::uint8_t> out;
            AppendKissFrame(out, all);
            EXPECT_EQ(out, escaped(all)) << "size " << size << ", all " << int{special};
        }
    }
}

TEST(BeaconFrame, CarriesTagAndIdWhereTheReaderLooks) {
    std::array<double, kFieldCount> values{}, encoded{};
    const std::vector<std::uint8_t> f = BeaconFrame(107, values, encoded);
    ASSERT_GE(f.size(), 218u);
    EXPECT_LE(f.size(), 240u);
    // Offsets are 0-based; the trailing comments give the same places counted from 1.
    EXPECT_EQ(f[0], 0);                                             // index 1: data frame
    EXPECT_EQ(std::string(f.begin() + 24, f.begin() + 30), "PALUXR");  // indices 25..30
    EXPECT_EQ(f[30], 40);                                           // index 31
    EXPECT_EQ(f[31], 107);                                          // index 32
}

// Equal seeds must give byte-identical logs; a different seed must change the bytes.
TEST(GenerateLog, SameSeedSameBytesOtherSeedOtherBytes) {
    const GeneratedLog a = GenerateLog(BothSpacecraft(200, 7));
    const GeneratedLog b = GenerateLog(BothSpacecraft(200, 7));
    const GeneratedLog c = GenerateLog(BothSpacecraft(200, 8));
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_NE(a.bytes, c.bytes);
}

TEST(GenerateLog, ReadBackGivesEveryBeaconAsMeant) {
    const GeneratedLog log = GenerateLog(BothSpacecraft(1500, 3));
    // These counts guard that the log really holds the second spacecraft and other frames before
    // the read-back compares them.
    ASSERT_EQ(log.beacons.size(), 1500u);
    ASSERT_GT(log.counts.beacons[1], 200);
    ASSERT_GT(log.counts.otherFrames, 30);
    for (const std::uint8_t id : {kSpacecraftJ, kSpacecraftK}) {
        // A fresh decoder per spacecraft id; the reader decodes only beacons of its own id and
        // counts the other spacecraft's beacons separately.
        auto state = std::make_unique<DecoderState>();
        state->SpacecraftId = id;
        NullReaderHost host;
        const KissReadSummary s = LoadKissBytes(log.bytes, *state, host);
        ASSERT_FALSE(s.error.has_value());
        // counts.beacons is indexed 0 for spacecraft J and 1 for K.
        const int mine = id == kSpacecraftJ ? 0 : 1;
        EXPECT_EQ(s.frames, log.counts.frames);
        EXPECT_EQ(s.timestampFrames, log.counts.timestampFrames);
        EXPECT_EQ(s.beaconsDecoded, log.counts.beacons[mine]);
        EXPECT_EQ(s.otherSpacecraft, log.counts.beacons[1 - mine]);
        EXPECT_EQ(s.cutOff, 0);
        EXPECT_EQ(s.skippedBytes, 0);

        // Store records are numbered from 1, hence the pre-increment; generated beacons of this id
        // are walked in log order against records 1, 2, ...
        int r = 0;
        for (const GeneratedBeacon& b : log.beacons) {
            if (b.spacecraftId != id) continue;
            const TelemetryRecord& rec = state->Store.Record(++r);
            ASSERT_EQ(rec.Time, b.time) << "record " << r;
            for (int i = 0; i < kFieldCount; ++i) {
                ASSERT_EQ(rec.Value[i], b.encoded[i]) << "record " << r << " field " << i;
            }
        }
        EXPECT_EQ(r, state->Store.RecordCount);
    }
}

TEST(GenerateLog, EncodedValuesLieWithinHalfAStepOfTheModel) {
    const GeneratedLog log = GenerateLog(BothSpacecraft(800, 11));
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldRange range = FieldValueRange(i);
        const double half = FieldResolution(i) / 2;
        for (const GeneratedBeacon& b : log.beacons) {
            const double wanted = std::clamp(b.intended[i], range.lowest, range.highest);
            // The allowed error is half a resolution step with 1e-9 relative slack, plus about two
            // ulps of the value's size. For a step of 0.1 that is about 0.05. Model values outside
            // the field's range are clamped first, so they are expected to saturate at the range's
            // ends.
            ASSERT_LE(std::abs(b.encoded[i] - wanted), half * (1 + 1e-9) + std::abs(wanted) * 4e-16) << "field " << i;
        }
    }
}

TEST(GenerateLog, ValuesArePlausible) {
    const GeneratedLog log = GenerateLog(BothSpacecraft(3000, 5));
    std::set<int> modes;
    std::set<int> activities;
    const GeneratedBeacon* previous[2] = {nullptr, nullptr};
    for (const GeneratedBeacon& b : log.beacons) {
        const auto& v = b.encoded;
        // Posix time fields are the reception time; a beacon with its own
        // timestamp frame has that time as its text.
        EXPECT_NEAR(v[1] + v[2] / 1000.0, static_cast<double>(b.unixMs) / 1000.0, 0.011);
        // The GPS time in v[29] must equal GpsMilliseconds of v[36] rounded to whole milliseconds,
        // within half a unit.
        EXPECT_NEAR(v[29], GpsMilliseconds(static_cast<std::int64_t>(std::llround(v[36] * 1000.0))), 0.5);
        // Every GPS position lies within 3 of radius 6900e3, and the speed falls between 6900 and
        // 8000.
        EXPECT_NEAR(Length(v[30], v[31], v[32]), 6900e3, 3.0);
        const double speed = Length(v[33], v[34], v[35]);
        EXPECT_GT(speed, 6900);
        EXPECT_LT(speed, 8000);
        for (const int f : {20, 23, 93}) {
            EXPECT_GE(v[f], 3.6) << f;
            EXPECT_LE(v[f], 4.25) << f;
        }
        for (const int f : {80, 81, 82, 83, 84, 85}) {
            EXPECT_GT(v[f], -20) << f;
            EXPECT_LT(v[f], 50) << f;
        }
        EXPECT_TRUE(v[15] == 0 || v[15] == 1);
        EXPECT_TRUE(v[16] == 0 || v[16] == 1);
        modes.insert(static_cast<int>(v[37]));
        activities.insert(static_cast<int>(v[94]));
        EXPECT_LE(v[64], 5000);
        const int sc = b.spacecraftId == kSpacecraftJ ? 0 : 1;
        if (const GeneratedBeacon* p = previous[sc]) {
            EXPECT_GT(b.unixMs, p->unixMs);
            // The message number counts the beacons sent, one every 10 s,
            // and starts afresh when the phone reboots.
            if (b.encoded[3] == p->encoded[3]) {
                // Adding 50176 before fmod keeps a wrapped counter difference positive: a previous
                // value of 50170 followed by 4 gives 10 sent.
                const double sent = std::fmod(v[0] - p->encoded[0] + 50176, 50176);
                const double seconds = static_cast<double>(b.unixMs - p->unixMs) / 1000.0;
                EXPECT_GE(sent, 1);
                // At most one beacon per 10 s plus one: a 35 s gap allows up to 4.5.
                EXPECT_LE(sent, seconds / 10 + 1);
            }
        }
        previous[sc] = &b;
    }
    // Every mode from 1 to 4 must occur, and both activity codes listed in kActivityCodes (at
    // least eight distinct ones) and at least one code not listed.
    EXPECT_EQ(modes, (std::set<int>{1, 2, 3, 4}));
    int unnamed = 0;
    for (const int a : activities) {
        if (std::find(kActivityCodes.begin(), kActivityCodes.end(), a) == kActivityCodes.end()) ++unnamed;
    }
    EXPECT_GE(unnamed, 1);
    EXPECT_GE(activities.size() - unnamed, 8u);
}

TEST(GenerateLog, TimesStartAtTheGivenMomentAndAdvance) {
    LogOptions o;
    o.beacons = 500;
    // Default options give a single spacecraft, so the second spacecraft's count must be zero.
    o.startMs = *ParseTimeText("2017-03-01 08:00:00.250");
    const GeneratedLog log = GenerateLog(o);
    EXPECT_EQ(log.beacons.front().time, "2017-03-01 08:00:00.250");
    EXPECT_EQ(log.counts.beacons[1], 0);
    long passes = 0;
    for (std::size_t k = 1; k < log.beacons.size(); ++k) {
        const std::int64_t gap = log.beacons[k].unixMs - log.beacons[k - 1].unixMs;
        EXPECT_GE(gap, 10000);
        // Any gap longer than 61 s counts as a new pass and must be at least an hour; more than
        // ten such passes must occur in 500 beacons.
        if (gap > 61000) {
            ++passes;
            EXPECT_GE(gap, 3600000);
        }
    }
    EXPECT_GT(passes, 10);
}

TEST(GenerateLog, TenThousandBeaconsMakeAboutTwoAndAHalfMegabytes) {
    LogOptions o;
    o.beacons = 10000;
    // Sink that only counts bytes, so the size check does not hold 10000 beacons in memory.
    struct CountingSink : LogSink {
        long bytes = 0;
        void Write(std::span<const std::uint8_t> b) override { bytes += static_cast<long>(b.size()); }
    } sink;
    const LogCounts counts = WriteLog(o, sink);
    // The byte count WriteLog reports must equal what actually reached the sink.
    EXPECT_EQ(counts.bytes, sink.bytes);
    EXPECT_GT(sink.bytes, 2'200'000);
    EXPECT_LT(sink.bytes, 2'800'000);
}

}  // namespace
}  // namespace palux
