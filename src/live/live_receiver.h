#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "decoding/decoder_state.h"
#include "live/link_connection.h"
#include "live/reception_log.h"
#include "readers/beacon_sink.h"
#include "readers/kiss_parser.h"
#include "readers/reader_host.h"

namespace palux {

struct LiveOptions {
    LinkSettings link;
    RetryTimings timings;
    bool reconnect = true;             // off: one connection, then finished()
    std::uint8_t spacecraftId = kSpacecraftJ;
    ReceptionLogPlace log;
    // Milliseconds since 1970 (UTC) now: the reception time of frames the
    // peer sends without a time, and the day of the log file. The system
    // clock when not set.
    std::function<std::int64_t()> clock;
};

struct LiveCounts {
    qint64 frames = 0;         // whole frames received (data and timestamp)
    qint64 beacons = 0;        // beacons of the selected spacecraft decoded
    qint64 bytes = 0;          // bytes received
    qint64 droppedFrames = 0;  // frames longer than 512 bytes, dropped
    qint64 reconnects = 0;     // attempts after a lost connection or a failed one
};

// Live reception from a KISS TNC: the connection manager, the incremental
// KISS parser with the live framing rules (a frame longer than 512 bytes is
// dropped, counted and reported; reading resumes at the next FEND), the
// decoder and the reception log, reporting by signals. The window and
// palux-receive each own one.
//
// Every byte source goes through one input path, ReadFrom(QIODevice*):
// the link's socket or serial port, or any device a test gives it. Each
// connection starts a fresh stream: a frame cut off when a connection ends
// is neither logged nor decoded.
//
// Every whole data frame is appended to the reception log after a
// timestamp frame with its reception time (the peer's time when it sent a
// timestamp frame just before, else the clock's); the frames of each piece
// read reach the operating system before their beacons are reported, so
// that the log read back gives exactly the records shown live.
//
// The receiver keeps no store: the parser hands each beacon to it (it is
// the parser's beacon sink), it decodes it into the records of the piece
// being read, and hands them on by beaconDecoded as soon as the piece's
// frames are logged. Nothing limits how many beacons a link takes.
class LiveReceiver : public QObject, private ReaderHost, private FrameObserver, private BeaconSink {
    Q_OBJECT
public:
    explicit LiveReceiver(LiveOptions options, QObject* parent = nullptr);
    ~LiveReceiver() override;

    // Connects to the link; returns at once.
    void Start();
    // Reads what is left, disconnects and closes the log.
    void Stop();

    // Beacons of this spacecraft ('j' 106 or 'k' 107) are decoded from now on.
    void SetSpacecraft(std::uint8_t spacecraftId);

    // The one input path: reads `device` whenever it has bytes, as a new
    // stream, until EndOfDevice. Reading is done in slices so that the
    // event loop keeps running during a burst.
    void ReadFrom(QIODevice* device);
    // Reads what `device` still holds and stops reading it; an open frame
    // is dropped.
    void EndOfDevice();

    const LiveCounts& Counts() const { return counts_; }
    LinkStatus Status() const;
    const LiveOptions& Options() const { return options_; }
    // The reception log written last (or to be written).
    QString LogPath() const { return log_.Path(); }

signals:
    // One decoded beacon. Emitted from inside the read: the record is valid
    // for the call only (connect directly and copy what is kept).
    void beaconDecoded(const palux::TelemetryRecord& record);
    // A whole data frame (command byte first) has been added to the
    // reception log; `receivedMs` is its reception time (milliseconds since
    // 1970, UTC). Emitted from inside the read: connect directly and copy.
    void frameReceived(const QByteArray& frame, qint64 receivedMs);
    // The hex line (FrameHex) of a data frame, as the hex log shows it.
    void hexLine(const QByteArray& line);
    void statusChanged(const palux::LinkStatus& status);
    // After each slice read, when something changed.
    void countsChanged(const palux::LiveCounts& counts);
    // The reception log could not be written; reception goes on. Reported
    // once until the log works again.
    void logFailed(const QString& path, const QString& reason);
    // The log works again after a failure.
    void logRecovered(const QString& path);
    // A frame longer than 512 bytes was dropped.
    void frameDropped(const QString& description);
    // Without reconnecting: the link is over (see LinkConnection::finished).
    void finished(bool wasConnected);

private:
    // ReaderHost: only the hex log is used by a live link.
    void AppendHexLog(std::string_view line) override;
    void ReadFailed(const Error&) override {}
    void PostLoadRefresh() override {}
    // FrameObserver
    void BeforeFrame(std::span<const std::uint8_t> frame, bool closed) override;
    void FrameDropped(const Error& error) override;
    // BeaconSink: decodes the beacon into the piece's records.
    std::optional<Error> TakeBeacon(const FrameState& state, std::uint64_t frameOffset) override;
    bool WantsHex() const override { return true; }  // HexDump, and the hex log when connected
    // Hands on the records of the piece read, in order.
    void HandOn();

    // A fresh stream: the live framing rules, this receiver as host and observer.
    void NewParser();
    void OnReadyRead();
    void ReadSlice();
    // Reports a failing log once, and its recovery.
    void NoteLog(const std::optional<LogProblem>& problem);
    void ReadAll();
    void Feed(std::span<const std::uint8_t> bytes);
    std::int64_t Now() const;

    LiveOptions options_;
    FrameState state_;  // this link's own scratch: frame buffer, FrameTime, FrameHex
    // The records of the piece being read: slots used again piece after
    // piece, `decoded_` of them filled.
    std::vector<TelemetryRecord> piece_;
    std::size_t decoded_ = 0;
    std::optional<KissParser> parser_;
    ReceptionLog log_;
    LinkConnection* connection_ = nullptr;  // child
    QPointer<QIODevice> device_;
    QMetaObject::Connection readConnection_;
    QByteArray buffer_;
    QTimer sliceTimer_;  // zero interval: the next slice
    LiveCounts counts_;
    bool peerTimePending_ = false;
    bool logFailing_ = false;
    bool hexWanted_ = false;
};

}  // namespace palux

Q_DECLARE_METATYPE(palux::LiveCounts)
