/*
 * Keeps a KISS archive log free of repeated frames. ReadArchiveKeys runs the whole existing log
 * through a KissParser whose observer, KeyCollector, turns each closed data frame into a key: its
 * reception time text and its bytes after the command byte. AddToArchive then checks each
 * downloaded frame against that set, writing only frames whose key it has not seen, through a
 * ReceptionLog. The set must be filled from the log before AddToArchive runs, because the set is
 * all AddToArchive consults.
 */
#include "fetch/fetch_archive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <QDateTime>

#include "decoding/frame_buffer.h"
#include "live/reception_log.h"
#include "paths/local_path.h"
#include "readers/kiss_parser.h"
#include "readers/kiss_reader.h"

namespace palux {
namespace {

// Takes the key of every data frame as the parser sees it.
class KeyCollector : public FrameObserver, public BeaconSink {
public:
    KeyCollector(const FrameState& state, ArchiveKeys& keys) : state_(state), keys_(keys) {}
    // Skips unclosed frames, empty frames and timestamp frames; the time comes from the FrameState
    // it shares with the parser, as it stands when the data frame closes.
    void BeforeFrame(std::span<const std::uint8_t> frame, bool closed) override {
        if (!closed || frame.empty() || frame[0] == kTimestampCommand) return;
        keys_.frames.insert(ArchiveKey(state_.FrameTime, std::vector<std::uint8_t>(frame.begin() + 1, frame.end())));
        ++keys_.count;
    }
    void FrameDropped(const Error&) override {}
    // No beacon is decoded into an error here, since only the keys are wanted.
    std::optional<Error> TakeBeacon(const FrameState&, std::uint64_t) override { return std::nullopt; }
    bool WantsHex() const override { return false; }

private:
    const FrameState& state_;
    ArchiveKeys& keys_;
};

// Frames written with one write.
constexpr std::size_t kFramesPerFlush = 1000;

}  // namespace

// The NUL keeps time and bytes apart: time "12" with byte 0x03 gives a different key from time "1"
// with bytes "2" and 0x03.
std::string ArchiveKey(const std::string& time, const std::vector<std::uint8_t>& bytes) {
    std::string key = time;
    key += '\0';
    key.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return key;
}

std::optional<QString> ReadArchiveKeys(const std::string& path, ArchiveKeys& keys) {
    std::error_code ec;
    // A missing log gives no keys and no problem, so a first run starts a new archive; an error
    // while checking also counts as missing.
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return QStringLiteral("cannot read it: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    FrameState state;
    NullReaderHost host;
    KeyCollector collector(state, keys);
    // A frame too long is dropped as a live link drops it: the rest still counts.
    KissParser parser(state, host, collector, {OverlongFrames::Drop, &collector});
    std::vector<std::uint8_t> chunk(64 * 1024);
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
        if (n > 0) parser.Feed(std::span(chunk.data(), n));
        // A short read ends the loop, at end of file or on an error; ferror below tells which.
        if (n < chunk.size()) break;
    }
    if (std::ferror(file.get())) return QStringLiteral("cannot read it: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // Finish runs only after the whole file was read without error.
    parser.Finish();
    return std::nullopt;
}

ArchiveWrite AddToArchive(const std::string& path, const std::vector<FetchedFrame>& frames, ArchiveKeys& keys) {
    ArchiveWrite result;
    ReceptionLog log(ReceptionLogPlace{{}, PathText(QByteArray::fromStdString(path))});
    // One wall-clock time is passed with every frame written by this call.
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    std::vector<std::uint8_t> frame;
    long pending = 0;
    for (const FetchedFrame& f : frames) {
        // The frame plus its command byte must fit the frame buffer: with 512 bytes, 511 bytes of
        // data fit and 512 are counted as too long.
        if (f.bytes.size() + 1 > static_cast<std::size_t>(kFrameBufferSize)) {
            ++result.tooLong;
            continue;
        }
        // The insert both checks and records the key, so a frame that appears twice in one
        // download is written once and counted once as present.
        if (!keys.frames.insert(ArchiveKey(f.time, f.bytes)).second) {
            ++result.present;
            continue;
        }
        frame.assign(1, 0);
        frame.insert(frame.end(), f.bytes.begin(), f.bytes.end());
        if (auto problem = log.Append(frame, f.time, now)) {
            result.problem = QStringLiteral("%1: %2").arg(problem->path, problem->reason);
            return result;
        }
        ++result.added;
        // Every 1000 appended frames, the pending writes are flushed in one step.
        if (++pending == static_cast<long>(kFramesPerFlush)) {
            pending = 0;
            if (auto problem = log.Flush()) {
                result.problem = QStringLiteral("%1: %2").arg(problem->path, problem->reason);
                return result;
            }
        }
    }
    if (auto problem = log.Flush()) result.problem = QStringLiteral("%1: %2").arg(problem->path, problem->reason);
    log.Close();
    return result;
}

}  // namespace palux
