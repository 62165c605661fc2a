/*
 * Builds a synthetic KISS log. WriteLog draws a spacecraft and a reception moment for each beacon
 * from one seeded Random. It may put a non-beacon data frame before the beacon, writes a timestamp
 * frame when the chance allows (always before the first beacon), then writes the beacon frame.
 * Each frame goes through LogWriter, which KISS-wraps it, passes the bytes to the LogSink and
 * keeps the counts and the last reception time text. BeaconFrame lays the telemetry into a 1-based
 * frame buffer and appends the payload CRC in hex. All draws come from the one Random in a fixed
 * order, so reordering any call changes every log made from a seed.
 */
#include "mklog/log_generator.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "decoding/frame_buffer.h"
#include "decoding/spacecraft.h"
#include "mklog/civil_time.h"
#include "mklog/random.h"
#include "mklog/spacecraft_model.h"
#include "mklog/value_encoder.h"

namespace palux {
namespace {

constexpr std::uint8_t kDataCommand = 0;
constexpr std::uint8_t kTimestampCommand = 9;
constexpr std::string_view kPayloadTag = "PALUXR";
// Buffer index 25 + 193. The frame copied out of the buffer ends here, so a beacon frame has 218
// bytes before the closing ')', the four CRC digits and the carriage return.
constexpr int kLastFieldIndex = 218;  // buffer index of payload offset 193

// An AX.25 address: six characters shifted left by one, then the SSID byte
// (whose low bit marks the last address).
void AppendAddress(std::vector<std::uint8_t>& out, std::string_view call, int ssid, bool last) {
    for (std::size_t k = 0; k < 6; ++k) {
        const char c = k < call.size() ? call[k] : ' ';
        out.push_back(static_cast<std::uint8_t>(c << 1));
    }
    // The SSID byte sets 0x60 and puts the SSID in bits 1 to 4; e.g. SSID 1 on the last address
    // gives 0x60 | 0x02 | 0x01 = 0x63. Calls longer than six characters are cut, and shorter ones
    // are padded with spaces.
    out.push_back(static_cast<std::uint8_t>(0x60 | (ssid << 1) | (last ? 1 : 0)));
}

// Command byte and the 23 header bytes (destination, source, relay, control,
// protocol) in front of the payload at buffer index 25.
std::vector<std::uint8_t> FrameHeader(std::string_view source) {
    // 1 command byte, 3 addresses of 7 bytes, control and protocol make 24 bytes; BeaconFrame
    // copies them into buffer indices 1 to 24.
    std::vector<std::uint8_t> h{kDataCommand};
    AppendAddress(h, "CQ", 0, false);
    AppendAddress(h, source, 0, false);
    AppendAddress(h, "RELAY", 1, true);
    h.push_back(0x03);  // UI frame
    h.push_back(0xF0);  // no layer 3
    return h;
}

std::string_view SourceCall(std::uint8_t spacecraftId) { return spacecraftId == kSpacecraftJ ? "PALUX1" : "PALUX2"; }

std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t b : bytes) {
        crc ^= static_cast<std::uint16_t>(b << 8);
        // CRC-16 with polynomial 0x1021 and initial value 0xFFFF, most significant bit first, with
        // no final XOR.
        for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
    }
    return crc;
}

void AppendText(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

std::vector<std::uint8_t> TimestampFrame(std::int64_t unixMs) {
    std::vector<std::uint8_t> f{kTimestampCommand};
    // The timestamp frame is only the command byte and the time text, with no AX.25 header.
    AppendText(f, TimeText(unixMs));
    return f;
}

// A data frame that is not a beacon: an acknowledgement, a station text or
// a burst of binary bytes.
std::vector<std::uint8_t> OtherFrame(std::uint8_t spacecraftId, Random& rng) {
    std::vector<std::uint8_t> f;
    // Integer(0, 3) gives four equally likely cases, and the value 3 falls to default. The text
    // payloads put ':', ' ' or '#' at payload offset 6, so none carries the '(' a beacon has
    // there.
    switch (rng.Integer(0, 3)) {
        case 0:
            f = FrameHeader(SourceCall(spacecraftId));
            AppendText(f, kPayloadTag);
            AppendText(f, ":ACK " + std::to_string(rng.Integer(0, 9999)) + "\r");
            break;
        case 1:
            f = FrameHeader("GROUND");
            AppendText(f, ">PALUX ground station, antenna tracking\r");
            break;
        case 2:
            f = FrameHeader(SourceCall(spacecraftId));
            AppendText(f, kPayloadTag);
            AppendText(f, "#file chunk " + std::to_string(rng.Integer(1, 64)) + "\r");
            break;
        default: {
            f.push_back(kDataCommand);
            // Long enough to bring its own bytes 31 and 32, and never with
            // the beacon mark at 31, so no reader takes it for a beacon.
            const auto n = rng.Integer(40, 80);
            for (std::int64_t k = 0; k < n; ++k) f.push_back(static_cast<std::uint8_t>(rng.Integer(0, 255)));
            // f[30] is buffer index 31 (payload offset 6), because the buffer counts the command
            // byte as index 1. With 40 to 80 random bytes f has 41 to 81 entries, so index 30
            // always exists.
            if (f[30] == '(') f[30] = ')';
            break;
        }
    }
    return f;
}

// When the ground station hears the beacons: passes of a dozen minutes,
// a beacon every 10 to 60 seconds, hours between passes.
class PassClock {
public:
    PassClock(std::int64_t startMs, Random& rng) : now_(startMs), left_(PassLength(rng)) {}

    std::int64_t Now() const { return now_; }

    // The pass length counts beacons: the pass's first moment plus left_ - 1 short steps, after
    // which the next call jumps to a new pass. So a pass of 12 holds exactly 12 beacons.
    void Advance(Random& rng) {
        if (--left_ > 0) {
            const double u = rng.Uniform();
            // Cubing u skews gaps toward the short end within 10.0 to 60.999 s; e.g. u = 0.5 gives
            // 10000 + 6250 ms plus the jitter.
            now_ += 10000 + static_cast<std::int64_t>(50000 * u * u * u) + rng.Integer(0, 999);
        } else {
            // The gap between passes is 60 to 200 minutes plus under a minute.
            now_ += rng.Integer(60, 200) * 60000 + rng.Integer(0, 59999);
            left_ = PassLength(rng);
        }
    }

private:
    static long PassLength(Random& rng) { return static_cast<long>(rng.Integer(12, 40)); }
    std::int64_t now_;
    long left_;
};

class LogWriter {
public:
    explicit LogWriter(LogSink& sink) : sink_(sink) {}

    // buffer_ is reused for every frame. counts.bytes counts the KISS-wrapped bytes handed to the
    // sink, and frames includes timestamp frames.
    void Frame(std::span<const std::uint8_t> frame) {
        buffer_.clear();
        AppendKissFrame(buffer_, frame);
        sink_.Write(buffer_);
        counts.bytes += static_cast<long>(buffer_.size());
        ++counts.frames;
    }

    void Timestamp(std::int64_t unixMs) {
        Frame(TimestampFrame(unixMs));
        // lastTime changes only here, so a beacon written without its own timestamp frame carries
        // the latest earlier time, as a reader would see it.
        lastTime = TimeText(unixMs);
        ++counts.timestampFrames;
    }

    LogCounts counts;
    std::string lastTime;  // what a reader's FrameTime holds now

private:
    LogSink& sink_;
    std::vector<std::uint8_t> buffer_;
};

int PickSpacecraft(const LogOptions& o, Random& rng) {
    switch (o.spacecraft) {
        case SpacecraftChoice::First: return 0;
        case SpacecraftChoice::Second: return 1;
        // Both draws one Chance per beacon, so a secondShare of 0.2 gives about one PALUX-2 beacon
        // in five.
        default: return rng.Chance(o.secondShare) ? 1 : 0;
    }
}

class MemorySink : public LogSink {
public:
    explicit MemorySink(GeneratedLog& log) : log_(log) {}
    void Write(std::span<const std::uint8_t> bytes) override {
        log_.bytes.insert(log_.bytes.end(), bytes.begin(), bytes.end());
    }
    void Beacon(const GeneratedBeacon& b) override { log_.beacons.push_back(b); }

private:
    GeneratedLog& log_;
};

}  // namespace

std::vector<std::uint8_t> BeaconFrame(std::uint8_t spacecraftId, const std::array<double, kFieldCount>& intended,
                                      std::array<double, kFieldCount>& encoded) {
    FrameBufferBytes buffer;
    const std::vector<std::uint8_t> header = FrameHeader(SourceCall(spacecraftId));
    int index = 1;
    // Buffer index 0 is never written; the command byte lands at 1, so the header fills 1 to 24
    // and the payload starts at 25.
    for (const std::uint8_t b : header) buffer(index++) = b;
    for (const char c : kPayloadTag) buffer(index++) = static_cast<std::uint8_t>(c);
    buffer(index++) = '(';
    buffer(index++) = spacecraftId;
    buffer(index++) = 'T';  // payload offset 8: telemetry
    // EncodeField writes field i into the buffer and returns the value its bytes decode to, which
    // becomes encoded[i].
    for (int i = 0; i < kFieldCount; ++i) encoded[static_cast<std::size_t>(i)] = EncodeField(buffer, i, intended[static_cast<std::size_t>(i)]);
    buffer(kPayloadOrigin + 186) = ' ';  // the two payload bytes that carry no field
    buffer(kPayloadOrigin + 187) = ' ';

    std::vector<std::uint8_t> frame(buffer.data() + 1, buffer.data() + kLastFieldIndex + 1);
    frame.push_back(')');
    // The CRC covers the payload from the tag at buffer index 25 (frame index 24) through the
    // closing ')', but not the command byte or the address header.
    const std::uint16_t crc = Crc16(std::span(frame).subspan(kPayloadOrigin - 1));
    constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) frame.push_back(static_cast<std::uint8_t>(kHex[(crc >> shift) & 0xF]));
    frame.push_back('\r');
    return frame;
}

LogCounts WriteLog(const LogOptions& options, LogSink& sink) {
    Random rng(options.seed);
    // Both models are made before the clock, in this order, so their starting counters and modes
    // come from the first draws of the seed.
    SpacecraftModel spacecraft[2] = {MakeSpacecraft(0, rng), MakeSpacecraft(1, rng)};
    PassClock clock(options.startMs, rng);
    LogWriter writer(sink);
    GeneratedBeacon beacon;
    for (long n = 0; n < options.beacons; ++n) {
        if (n > 0) clock.Advance(rng);
        const int which = PickSpacecraft(options, rng);
        SpacecraftModel& sc = spacecraft[which];
        if (rng.Chance(options.otherFrames)) {
            // This moment is 300 to 5000 ms before the beacon. Beacons are at least 10 s apart, so
            // it stays after the previous beacon and reception times never go backwards.
            const std::int64_t at = clock.Now() - rng.Integer(300, 5000);
            if (rng.Chance(options.timestampShare)) writer.Timestamp(at);
            writer.Frame(OtherFrame(sc.id, rng));
            ++writer.counts.otherFrames;
        }
        // The first beacon always gets a timestamp frame, so lastTime is set before any beacon is
        // recorded.
        if (n == 0 || rng.Chance(options.timestampShare)) writer.Timestamp(clock.Now());

        beacon.spacecraftId = sc.id;
        beacon.unixMs = clock.Now();
        beacon.time = writer.lastTime;
        // BeaconValues advances sc's own state and only reads the other model, for the crosslink
        // fields.
        beacon.intended = BeaconValues(sc, spacecraft[1 - which], clock.Now(), rng);
        writer.Frame(BeaconFrame(sc.id, beacon.intended, beacon.encoded));
        ++writer.counts.beacons[which];
        // The sink sees the beacon after its frame bytes. The same beacon object is refilled each
        // round, so a sink that keeps it must copy it.
        sink.Beacon(beacon);
    }
    return writer.counts;
}

GeneratedLog GenerateLog(const LogOptions& options) {
    GeneratedLog log;
    MemorySink sink(log);
    log.counts = WriteLog(options, sink);
    return log;
}

}  // namespace palux
