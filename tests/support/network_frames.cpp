/*
 * Builds SatNOGS-style test data from a generated log. GeneratedNetFrames parses the log with
 * KissParser, and the Collector observer pairs each data frame with the text of the timestamp
 * frame before it. ApiResult formats one frame as JSON, ApiResultsNewestFirst lists a range in
 * reverse order, and ReceptionLogBytes rebuilds a KISS log of timestamp-then-data pairs.
 */
#include "network_frames.h"

#include <memory>

#include "mklog/log_generator.h"
#include "readers/kiss_parser.h"
#include "readers/kiss_writer.h"

namespace palux::test {
namespace {

// Takes every data frame with the time of the timestamp frame before it.
class Collector : public FrameObserver {
public:
    void BeforeFrame(std::span<const std::uint8_t> frame, bool) override {
        // An empty frame has no command byte, so it is skipped.
        if (frame.empty()) return;
        if (frame[0] == kTimestampCommand) {
            // The time is kept until the next timestamp frame; data frames seen before any
            // timestamp get an empty time.
            time.assign(frame.begin() + 1, frame.end());
        } else {
            // The command byte is dropped, leaving only the AX.25 bytes.
            frames.push_back({time, std::vector<std::uint8_t>(frame.begin() + 1, frame.end())});
        }
    }
    void FrameDropped(const Error&) override {}
    std::string time;
    std::vector<NetFrame> frames;
};

}  // namespace

std::vector<NetFrame> GeneratedNetFrames(long beacons, std::uint64_t seed) {
    LogOptions options;
    options.seed = seed;
    options.beacons = beacons;
    options.spacecraft = SpacecraftChoice::Both;
    options.timestampShare = 1.0;
    options.otherFrames = 0.1;
    const GeneratedLog log = GenerateLog(options);
    auto state = std::make_unique<DecoderState>();
    NullReaderHost host;
    Collector collector;
    KissParser parser(*state, host, {OverlongFrames::Stop, &collector});
    parser.Feed(log.bytes);
    parser.Finish();
    return collector.frames;
}

std::string HexText(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (const std::uint8_t b : bytes) {
        const auto h = HexByte(b);
        out += h[0];
        out += h[1];
    }
    return out;
}

std::string ApiTime(std::string time) {
    // Index 10 is the space between the date and the time in "YYYY-MM-DD HH:MM:SS.zzz", so the
    // text must have at least 11 characters.
    time[10] = 'T';
    return time + "Z";
}

std::string ApiResult(const NetFrame& frame) {
    return R"({"sat_id":"XYZ","norad_cat_id":99999,"transmitter":null,"app_source":"network","decoded":"",)"
           R"("frame":")" + HexText(frame.bytes) + R"(","observer":"DL0ABC-JN58","timestamp":")" + ApiTime(frame.time) +
           R"(","station_id":17})";
}

std::string ApiResultsNewestFirst(const std::vector<NetFrame>& frames, std::size_t first, std::size_t last) {
    std::string out;
    // `k-- > first` walks k from last-1 down to first; first 0 and last 3 list frames 2, 1 and 0,
    // and first == last gives an empty string.
    for (std::size_t k = last; k-- > first;) out += (out.empty() ? "" : ",") + ApiResult(frames[k]);
    return out;
}

std::vector<std::uint8_t> ReceptionLogBytes(const std::vector<NetFrame>& frames) {
    std::vector<std::uint8_t> out;
    for (const NetFrame& f : frames) {
        std::vector<std::uint8_t> stamp{kTimestampCommand};
        stamp.insert(stamp.end(), f.time.begin(), f.time.end());
        // Each timestamp frame comes just before its data frame, so a reader assigns that time to
        // the frame that follows.
        AppendKissFrame(out, stamp);
        // Command byte 0 restores the byte that the Collector stripped.
        std::vector<std::uint8_t> data{0};
        data.insert(data.end(), f.bytes.begin(), f.bytes.end());
        AppendKissFrame(out, data);
    }
    return out;
}

}  // namespace palux::test
