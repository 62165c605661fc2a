// The network's files (export lines, the API's JSON) read as KISS logs of
// the same frames are read. The frames come from our own log generator.
#include "readers/network_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>

#include "beacon_fixture.h"
#include "network_frames.h"
#include "readers/kiss_parser.h"

namespace palux::test {
namespace {

// The frames of a generated log, oldest first: beacons of both spacecraft
// and some frames that are not beacons, each after its own timestamp frame.
std::vector<NetFrame> GeneratedFrames(long beacons = 40) { return GeneratedNetFrames(beacons); }

// Upper-case hex from HexText, or lower case on request, to show that the reader accepts both.
std::string Hex(const Bytes& bytes, bool lower = false) {
    std::string out = HexText(bytes);
    if (lower) std::transform(out.begin(), out.end(), out.begin(), [](char c) { return std::tolower(c); });
    return out;
}

// Seconds only, as the export writes it.
std::string ExportTime(const std::string& time) { return time.substr(0, 19); }

// One line per frame in the form time|HEX, each ending in LF, in the given order.
std::string ExportText(const std::vector<NetFrame>& frames) {
    std::string out;
    for (const NetFrame& f : frames) out += f.time + "|" + Hex(f.bytes) + "\n";
    return out;
}

// One API result; the fields besides frame and timestamp, the nested decoded object among them,
// are there for the reader to pass over, and the station varies per result.
std::string Result(const NetFrame& f, int station) {
    return R"({"sat_id":"XYZ","norad_cat_id":99999,"frame":")" + Hex(f.bytes) + R"(","timestamp":")" +
           ApiTime(f.time) + R"(","observer":"DL0ABC-JN58","station_id":)" + std::to_string(station) +
           R"(,"app_source":"network","transmitter":null,"decoded":{"a":[1,2.5e3,true]}})";
}

std::string JsonArray(const std::vector<NetFrame>& frames) {
    std::string out = "[";
    // Results are separated by a comma, a newline and a space.
    for (std::size_t k = 0; k < frames.size(); ++k) out += (k ? ",\n " : "") + Result(frames[k], int(k));
    return out + "]";
}

std::string JsonPage(const std::vector<NetFrame>& frames, const std::string& next) {
    // next is inserted as given, so it can be a quoted URL or null.
    return R"({"next": )" + next + R"(, "previous": null, "results": )" + JsonArray(frames) + "}\n";
}

template <typename T>
std::vector<T> Reversed(std::vector<T> v) {
    std::reverse(v.begin(), v.end());
    return v;
}

// Views the string's bytes as unsigned without copying; the string must outlive the span.
std::span<const std::uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct ReadOutcome {
    KissReadSummary summary;
    std::vector<std::string> calls;
    std::vector<std::string> times;
    std::vector<std::string> hex;
    std::vector<std::array<double, kFieldCount>> values;
};

// Gathers the time, hex and values of records 1 to RecordCount, in store order.
ReadOutcome Outcome(const KissReadSummary& summary, const RecordingHost& host, const DecoderState& state) {
    ReadOutcome out{summary, host.calls, {}, {}, {}};
    for (int n = 1; n <= state.Store.RecordCount; ++n) {
        out.times.push_back(state.Store.Record(n).Time);
        out.hex.push_back(state.Store.Record(n).HexDump);
        out.values.push_back(state.Store.Record(n).Value);
    }
    return out;
}

// The reference read: the same frames as a KISS log, read through LoadKissBytes with the chosen
// spacecraft selected.
ReadOutcome ReadKiss(const Bytes& log, std::uint8_t spacecraft = kSpacecraftJ) {
    auto state = NewState();
    state->SpacecraftId = spacecraft;
    RecordingHost host;
    const auto summary = LoadKissBytes(log, *state, host);
    return Outcome(summary, host, *state);
}

ReadOutcome ReadNetwork(const std::string& text, std::uint8_t spacecraft = kSpacecraftJ) {
    auto state = NewState();
    state->SpacecraftId = spacecraft;
    RecordingHost host;
    // The form is judged from the first kLogFormHead bytes, or from the whole text if it is
    // shorter.
    const LogForm form = LogFormOf(Span(text).first(std::min(text.size(), kLogFormHead)));
    const auto summary = ReadNetworkBytes(Span(text), form, "net", *state, host);
    return Outcome(summary, host, *state);
}

void ExpectSameRead(const ReadOutcome& network, const ReadOutcome& kiss) {
    EXPECT_EQ(network.calls, kiss.calls);  // hex log lines and the refresh, in order
    EXPECT_EQ(network.times, kiss.times);
    EXPECT_EQ(network.hex, kiss.hex);
    EXPECT_EQ(network.values, kiss.values);
    EXPECT_EQ(network.summary.beaconsDecoded, kiss.summary.beaconsDecoded);
    EXPECT_EQ(network.summary.otherSpacecraft, kiss.summary.otherSpacecraft);
    // KISS logs count their timestamp frames as frames, while network files carry the time in each
    // line or result, so those frames are subtracted.
    EXPECT_EQ(network.summary.frames, kiss.summary.frames - kiss.summary.timestampFrames);
    EXPECT_EQ(network.summary.unreadable, 0);
    EXPECT_FALSE(network.summary.error.has_value());
}

// The frames with every time cut to whole seconds, as the export gives them.
std::vector<NetFrame> WholeSeconds(std::vector<NetFrame> frames) {
    // ExportTime keeps the first 19 characters, dropping any fraction of a second.
    for (NetFrame& f : frames) f.time = ExportTime(f.time);
    return frames;
}

struct SameAsKissCase {
    std::string name;
    std::string file;                 // the network file
    std::vector<NetFrame> asKiss;     // the KISS log that must read the same
};

void PrintTo(const SameAsKissCase& c, std::ostream* os) { *os << c.name; }

std::vector<SameAsKissCase> SameAsKissCases() {
    const auto frames = GeneratedFrames();
    const auto seconds = WholeSeconds(frames);
    // The first half of the frames is the older page and the rest is the newer page; each page
    // lists its frames newest first.
    const std::size_t half = frames.size() / 2;
    const std::vector<NetFrame> older(frames.begin(), frames.begin() + long(half));
    const std::vector<NetFrame> newer(frames.begin() + long(half), frames.end());
    std::string lowerCase;
    // Lower-case hex with CRLF line endings; the case below adds three leading bytes, an empty
    // first line and two blank lines at the end.
    for (const NetFrame& f : seconds) lowerCase += f.time + "|" + Hex(f.bytes, true) + "\r\n";
    return {
        {"export_oldest_first", ExportText(seconds), seconds},
        {"export_newest_first", ExportText(Reversed(seconds)), seconds},
        {"export_lower_case_crlf_blank_lines", "\xEF\xBB\xBF\n" + lowerCase + "\n\n", seconds},
        {"api_page_newest_first", JsonPage(Reversed(frames), "\"https://db.example/api/telemetry/?cursor=x\""), frames},
        {"api_bare_array_oldest_first", JsonArray(frames), frames},
        // Two pages saved one after the other, the newest page first.
        {"api_two_pages", JsonPage(Reversed(newer), "\"https://db.example/next\"") + JsonPage(Reversed(older), "null"),
         frames},
    };
}

class SameAsKiss : public ::testing::TestWithParam<SameAsKissCase> {};

TEST_P(SameAsKiss, EachFrameDecodesAsInAKissLog) {
    const auto& c = GetParam();
    for (const std::uint8_t spacecraft : {kSpacecraftJ, kSpacecraftK}) {
        // Each file is read with each spacecraft selected and compared with the KISS log of the
        // same frames; requiring more than five decoded beacons keeps the comparison from passing
        // on an empty read.
        const ReadOutcome kiss = ReadKiss(ReceptionLogBytes(c.asKiss), spacecraft);
        ASSERT_GT(kiss.summary.beaconsDecoded, 5);
        ExpectSameRead(ReadNetwork(c.file, spacecraft), kiss);
    }
}

INSTANTIATE_TEST_SUITE_P(NetworkFiles, SameAsKiss, ::testing::ValuesIn(SameAsKissCases()),
                         [](const auto& info) { return info.param.name; });

TEST(NetworkFiles, EqualTimesKeepTheirFileOrder) {
    auto frames = WholeSeconds(GeneratedFrames(12));
    // All frames get one time, so only the file order can decide the record order.
    for (NetFrame& f : frames) f.time = "2026-06-01 08:00:13";
    // Frames of equal time keep the file's order...
    const ReadOutcome kiss = ReadKiss(ReceptionLogBytes(frames));
    ExpectSameRead(ReadNetwork(ExportText(frames)), kiss);
    ExpectSameRead(ReadNetwork(JsonArray(frames)), kiss);
    // ...read from its end when the file lists the newest first.
    auto newestFirst = frames;
    // Moving the first and last times lets the reader tell that the reversed file lists the newest
    // first; the frames of equal time between them must then come out as in the oldest-first KISS
    // log.
    newestFirst.front().time = "2026-06-01 08:00:12";
    newestFirst.back().time = "2026-06-01 08:00:14";
    ExpectSameRead(ReadNetwork(ExportText(Reversed(newestFirst))), ReadKiss(ReceptionLogBytes(newestFirst)));
}

// Unreadable lines and results are counted and named, and the rest is read.
struct UnreadableCase {
    std::string name;
    std::string file;
    std::vector<std::pair<long, std::string>> unreadable;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

// Export items are numbered by 1-based line and API items by 0-based result index: in the API
// cases good0 is result 0, so the first bad result is 1.
std::vector<UnreadableCase> UnreadableCases() {
    const auto frames = GeneratedFrames(6);
    const std::string good0 = Result(frames[0], 1);
    const std::string good1 = Result(frames[1], 2);
    const std::string hex = Hex(frames[2].bytes);
    const std::string time = ExportTime(frames[2].time);
    const std::string export0 = ExportTime(frames[0].time) + "|" + Hex(frames[0].bytes) + "\n";
    const std::string export1 = ExportTime(frames[1].time) + "|" + Hex(frames[1].bytes) + "\n";
    // 1024 hex digits are 512 bytes, one more than an export frame may hold.
    const std::string tooLong(2 * 512, 'A');
    // In export_bad_hex the 'G' replaces the eleventh digit, character 11 counted from 1;
    // export_odd_length has one digit more than the frame's hex; the time with month 13 has the
    // right shape but is not a valid time.
    return {
        {"export_bad_hex", export0 + time + "|" + hex.substr(0, 10) + "G1" + hex.substr(12) + "\n" + export1,
         {{2, "not a hex digit at character 11 of the frame"}}},
        {"export_odd_length", export0 + time + "|" + hex + "A\n" + export1,
         {{2, "odd number of hex digits (" + std::to_string(hex.size() + 1) + ")"}}},
        {"export_no_time", export0 + "|" + hex + "\n" + export1 + "2026-13-01 00:00:00|" + hex + "\n",
         {{2, "no time"}, {4, "time not readable"}}},
        {"export_no_bar_no_frame_too_long",
         export0 + time + " " + hex + "\n" + time + "|\n" + time + "|" + tooLong + "\n" + export1,
         {{2, "no '|' between time and frame"}, {3, "no frame"}, {4, "frame longer than 511 bytes"}}},
        {"api_missing_timestamp",
         "[" + good0 + R"(,{"frame":")" + hex + R"(","observer":"x"},{"frame":")" + hex +
             R"(","timestamp":null},)" + good1 + "]",
         {{1, "no timestamp"}, {2, "no timestamp"}}},
        {"api_bad_results",
         R"({"next":null,"results":[)" + good0 + R"(,42,{"timestamp":"2026-06-01T08:00:13Z"},{"frame":7,)" +
             R"("timestamp":"2026-06-01T08:00:13Z"},{"frame":"0A1","timestamp":"2026-06-01T08:00:13Z"},)" +
             R"({"frame":"00","timestamp":"yesterday"},)" + good1 + "]}",
         {{1, "not an object"}, {2, "no frame"}, {3, "frame is not a string"}, {4, "odd number of hex digits (3)"},
          {5, "timestamp not readable"}}},
    };
}

class Unreadable : public ::testing::TestWithParam<UnreadableCase> {};

// None of these problems ends the read; each one is counted and listed with its number and text.
TEST_P(Unreadable, AreCountedNamedAndSkipped) {
    const auto& c = GetParam();
    const ReadOutcome read = ReadNetwork(c.file);
    EXPECT_FALSE(read.summary.error.has_value());
    EXPECT_EQ(read.summary.unreadable, long(c.unreadable.size()));
    EXPECT_EQ(read.summary.unreadableItems, c.unreadable);
    // The good frames 0 and 1 are read around them.
    EXPECT_EQ(read.summary.frames, 2);
    EXPECT_EQ(read.calls.back(), "refresh");
}

INSTANTIATE_TEST_SUITE_P(NetworkFiles, Unreadable, ::testing::ValuesIn(UnreadableCases()),
                         [](const auto& info) { return info.param.name; });

TEST(NetworkFiles, UnreadableTextsNameLineOrResult) {
    KissReadSummary s;
    s.form = LogForm::ApiJson;
    s.unreadable = 3;
    s.unreadableItems = {{0, "no frame"}, {4, "no timestamp"}, {9, "no frame"}};
    // The second argument limits how many items are given; each item is named by its stored
    // number, as a result for JSON and as a line for export files.
    EXPECT_EQ(UnreadableTexts(s, 2), (std::vector<std::string>{"result 0: no frame", "result 4: no timestamp"}));
    s.form = LogForm::ExportLines;
    EXPECT_EQ(UnreadableTexts(s, 1), (std::vector<std::string>{"line 0: no frame"}));
}

TEST(NetworkFiles, BrokenJsonEndsTheReadAfterWhatCameBefore) {
    const auto frames = GeneratedFrames(6);
    // The text ends inside a string, so the offset in the message equals the text's length, and
    // the two complete results before it are still counted.
    const std::string text = "[" + Result(frames[0], 1) + "," + Result(frames[1], 2) + ",{\"frame\":\"00";
    auto state = NewState();
    state->SpacecraftId = frames[0].bytes[30];
    RecordingHost host;
    const auto s = ReadNetworkBytes(Span(text), LogForm::ApiJson, "net.json", *state, host);
    ASSERT_TRUE(s.error.has_value());
    EXPECT_EQ(s.error->number, 321);
    EXPECT_EQ(s.error->description, "JSON not readable at byte offset " + std::to_string(text.size()) +
                                        ": a string without its end in \"net.json\"");
    EXPECT_EQ(s.frames, 2);
    EXPECT_EQ(host.ControlCalls().back(), "failed 321 " + s.error->description);
}

TEST(NetworkFiles, FormIsTakenFromTheContents) {
    // A time and '|' after optional leading bytes or whitespace mean export lines; '{' or '['
    // after whitespace mean API JSON; anything else, the empty text and a time followed by a space
    // included, is read as KISS.
    const std::vector<std::pair<std::string, LogForm>> cases = {
        {"2026-06-01 08:00:13|A0B1\n", LogForm::ExportLines},
        {"\xEF\xBB\xBF\r\n 2026-06-01 08:00:13|\n", LogForm::ExportLines},
        {"  {\"next\":null", LogForm::ApiJson},
        {"\n[", LogForm::ApiJson},
        {"\xC0\x09" "2026-06-01 08:00:13\xC0", LogForm::Kiss},
        {"2026-06-01 08:00:13 A0B1\n", LogForm::Kiss},
        {"", LogForm::Kiss},
        {"PALUXR", LogForm::Kiss},
    };
    for (const auto& [text, form] : cases) EXPECT_EQ(LogFormOf(Span(text)), form) << text;
}

TEST(NetworkFiles, NetworkTimes) {
    // Only UTC times are accepted, with Z, no zone or +00:00; a +02:00 offset, an impossible date
    // or another separator is rejected. Fractions are kept to at most three digits, so .297512
    // becomes .297 and .5 stays .5.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"2026-06-01T08:00:13Z", "2026-06-01 08:00:13"},
        {"2026-06-01 08:00:13", "2026-06-01 08:00:13"},
        {"2026-06-01T08:00:13.297Z", "2026-06-01 08:00:13.297"},
        {"2026-06-01T08:00:13.297512+00:00", "2026-06-01 08:00:13.297"},
        {"2026-06-01T08:00:13.5Z", "2026-06-01 08:00:13.5"},
        {"2026-06-01T08:00:13+02:00", std::nullopt},
        {"2026-02-30T08:00:13Z", std::nullopt},
        {"2026-06-01X08:00:13Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto t = ParseNetworkTime(text);
        ASSERT_EQ(t.has_value(), expected.has_value()) << text;
        if (t) {
            EXPECT_EQ(t->text, *expected) << text;
        }
    }
    // The ns field counts nanoseconds, so .297 seconds lies 297,000,000 past the whole second.
    EXPECT_EQ(ParseNetworkTime("2026-06-01T08:00:13.297Z")->ns - ParseNetworkTime("2026-06-01 08:00:13")->ns,
              297'000'000);
}

// A sink's beacons carry the place of their hex in the file, so that they
// can be read there again.
class PlaceRecorder : public BeaconSink {
public:
    // frameOffset is where the frame's hex begins in the text; the test looks for the frame's hex
    // at that place.
    std::optional<Error> TakeBeacon(const FrameState& state, std::uint64_t frameOffset) override {
        places.emplace_back(state.FrameTime, frameOffset);
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::uint64_t>> places;
};

TEST(NetworkFiles, SinkGetsThePlaceOfEachFramesHex) {
    const auto frames = WholeSeconds(GeneratedFrames(30));
    // Both files list the newest first, yet the sink must get the beacons oldest first.
    for (const std::string& text : {ExportText(Reversed(frames)), JsonPage(Reversed(frames), "null")}) {
        FrameState state;
        state.SpacecraftId = kSpacecraftJ;
        NullReaderHost host;
        PlaceRecorder sink;
        const LogForm form = LogFormOf(Span(text));
        const auto s = ReadNetworkBytes(Span(text), form, "net", state, host, sink);
        ASSERT_GT(s.beaconsDecoded, 10);
        ASSERT_EQ(sink.places.size(), std::size_t(s.beaconsDecoded));
        std::string last;
        for (const auto& [time, place] : sink.places) {
            // Times in this fixed format compare as strings in time order.
            EXPECT_LE(last, time);  // oldest first
            last = time;
            const auto match = std::find_if(frames.begin(), frames.end(), [&](const NetFrame& f) {
                // A place is right when a frame with the same time has its hex, two characters per
                // byte, starting there.
                return f.time == time && text.compare(place, 2 * f.bytes.size(), Hex(f.bytes)) == 0;
            });
            EXPECT_NE(match, frames.end()) << place;
        }
    }
}

TEST(NetworkFiles, LoadLogFileReadsEitherForm) {
    const auto frames = WholeSeconds(GeneratedFrames(20));
    const auto dir = std::filesystem::temp_directory_path() / ("palux-network-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const ReadOutcome kiss = ReadKiss(ReceptionLogBytes(frames));
    // Neither file name tells the form: the .txt file holds export lines and the .kss file holds
    // API JSON, so LoadLogFile must go by the content.
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"frames.txt", ExportText(Reversed(frames))}, {"page.kss", JsonArray(Reversed(frames))}}) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        auto state = NewState();
        RecordingHost host;
        const auto s = LoadLogFile(path, *state, host);
        ExpectSameRead(Outcome(s, host, *state), kiss);
    }
    // A KISS log by any name.
    const std::string path = (dir / "log.json").string();
    const Bytes log = ReceptionLogBytes(frames);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(log.data()), long(log.size()));
    auto state = NewState();
    RecordingHost host;
    // A KISS log named .json is still read as KISS.
    const auto s = LoadLogFile(path, *state, host);
    EXPECT_EQ(s.form, LogForm::Kiss);
    EXPECT_EQ(Outcome(s, host, *state).values, kiss.values);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace palux::test
