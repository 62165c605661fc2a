#include "live/live_receiver.h"

#include "decoding/reception_time.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMetaMethod>

#include "decoding/binary_time.h"
#include "decoding/frame_decoder.h"

namespace palux {
namespace {

constexpr qint64 kSliceBytes = 16 * 1024;  // about 60 beacons
// A burst is read for at most this long, then the event loop runs again, so
// that a window showing the beacons keeps answering.
constexpr qint64 kTurnMs = 5;

}  // namespace

LiveReceiver::LiveReceiver(LiveOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), log_(options_.log) {
    qRegisterMetaType<palux::LinkStatus>();
    qRegisterMetaType<palux::LiveCounts>();
    state_.SpacecraftId = options_.spacecraftId;
    buffer_.resize(kSliceBytes);
    sliceTimer_.setSingleShot(true);
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, &LiveReceiver::ReadSlice);
    connection_ = new LinkConnection(options_.link, options_.timings, options_.reconnect, this);
    connect(connection_, &LinkConnection::statusChanged, this, [this](const LinkStatus& status) {
        counts_.reconnects = connection_->Reconnects();
        emit statusChanged(status);
        emit countsChanged(counts_);
    });
    connect(connection_, &LinkConnection::deviceOpened, this, &LiveReceiver::ReadFrom);
    connect(connection_, &LinkConnection::deviceClosing, this, [this] { EndOfDevice(); });
    connect(connection_, &LinkConnection::finished, this, &LiveReceiver::finished);
}

LiveReceiver::~LiveReceiver() {
    connection_->disconnect(this);
    delete connection_;  // before the parser and the state it reads into
    connection_ = nullptr;
}

void LiveReceiver::Start() { connection_->Start(); }

void LiveReceiver::Stop() {
    connection_->Stop();
    EndOfDevice();
    log_.Close();
}

LinkStatus LiveReceiver::Status() const { return connection_->Status(); }

void LiveReceiver::SetSpacecraft(std::uint8_t spacecraftId) { state_.SpacecraftId = spacecraftId; }

void LiveReceiver::ReadFrom(QIODevice* device) {
    EndOfDevice();
    device_ = device;
    NewParser();
    peerTimePending_ = false;
    readConnection_ = connect(device, &QIODevice::readyRead, this, &LiveReceiver::OnReadyRead);
    if (device->bytesAvailable() > 0) ReadSlice();
}

void LiveReceiver::NewParser() {
    ReaderHost& host = *this;
    BeaconSink& sink = *this;
    parser_.emplace(state_, host, sink, KissParserPolicy{OverlongFrames::Drop, static_cast<FrameObserver*>(this)});
}

void LiveReceiver::EndOfDevice() {
    if (!device_) return;
    ReadAll();
    disconnect(readConnection_);
    sliceTimer_.stop();
    device_ = nullptr;
    parser_.reset();  // a frame still open was cut off: it is not whole
    peerTimePending_ = false;
    emit countsChanged(counts_);
}

void LiveReceiver::OnReadyRead() {
    // During a burst the next slice is already due and reads these bytes too.
    if (sliceTimer_.isActive()) return;
    // A few frames are read at once; a burst in turns from the timer.
    if (device_ && device_->bytesAvailable() > kSliceBytes) {
        sliceTimer_.start();
    } else {
        ReadSlice();
    }
}

void LiveReceiver::ReadSlice() {
    if (!device_) return;
    hexWanted_ = isSignalConnected(QMetaMethod::fromSignal(&LiveReceiver::hexLine));
    const LiveCounts before = counts_;
    QElapsedTimer turn;
    turn.start();
    while (device_ && !turn.hasExpired(kTurnMs)) {
        const qint64 n = device_->read(buffer_.data(), kSliceBytes);
        if (n <= 0) break;
        Feed(std::span(reinterpret_cast<const std::uint8_t*>(buffer_.constData()), static_cast<std::size_t>(n)));
    }
    if (counts_.bytes != before.bytes) emit countsChanged(counts_);
    // More is waiting: read it after the event loop has had its turn. A
    // zero timer rather than a queued call: Qt's event loop lets timers
    // wait while socket and posted events keep coming, so a burst read
    // from those would hold back the window's timers until it ends.
    if (device_ && device_->bytesAvailable() > 0) sliceTimer_.start();
}

void LiveReceiver::ReadAll() {
    if (!device_->isOpen()) return;
    hexWanted_ = isSignalConnected(QMetaMethod::fromSignal(&LiveReceiver::hexLine));
    for (;;) {
        const qint64 n = device_->read(buffer_.data(), kSliceBytes);
        if (n <= 0) break;
        Feed(std::span(reinterpret_cast<const std::uint8_t*>(buffer_.constData()), static_cast<std::size_t>(n)));
    }
}

void LiveReceiver::Feed(std::span<const std::uint8_t> bytes) {
    counts_.bytes += static_cast<qint64>(bytes.size());
    if (auto error = parser_->Feed(bytes)) {
        // Not expected with the live rules; start afresh rather than stop.
        emit frameDropped(QString::fromStdString(error->description));
        NewParser();
    }
    HandOn();
}

std::optional<Error> LiveReceiver::TakeBeacon(const FrameState& state, std::uint64_t) {
    if (decoded_ == piece_.size()) piece_.emplace_back();
    DecodeRecord(state, piece_[decoded_++]);
    return std::nullopt;
}

void LiveReceiver::HandOn() {
    // The frames of this piece reach the log before their beacons go out.
    if (log_.HasPending()) NoteLog(log_.Flush());
    const std::size_t count = decoded_;
    decoded_ = 0;
    for (std::size_t k = 0; k < count; ++k) {
        ++counts_.beacons;
        emit beaconDecoded(piece_[k]);
    }
}

void LiveReceiver::AppendHexLog(std::string_view line) {
    if (hexWanted_) emit hexLine(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
}

void LiveReceiver::BeforeFrame(std::span<const std::uint8_t> frame, bool closed) {
    if (!closed) return;  // only Finish cuts frames off, and a live link never calls it
    ++counts_.frames;
    if (frame[0] == kTimestampCommand) {
        peerTimePending_ = true;  // the parser sets FrameTime from it next
        return;
    }
    const std::int64_t now = Now();
    if (!peerTimePending_) state_.FrameTime = UtcTimeText(now);
    peerTimePending_ = false;
    if (auto problem = log_.Append(frame, state_.FrameTime, now)) NoteLog(problem);
    if (receivers(SIGNAL(frameReceived(QByteArray, qint64))) > 0) {
        emit frameReceived(QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size())),
                           ParseReceptionTime(state_.FrameTime).value_or(now));
    }
}

void LiveReceiver::NoteLog(const std::optional<LogProblem>& problem) {
    if (problem && !logFailing_) emit logFailed(problem->path, problem->reason);
    if (!problem && logFailing_) emit logRecovered(log_.Path());
    logFailing_ = problem.has_value();
}

void LiveReceiver::FrameDropped(const Error& error) {
    ++counts_.droppedFrames;
    emit frameDropped(QString::fromStdString(error.description));
}

std::int64_t LiveReceiver::Now() const {
    return options_.clock ? options_.clock() : QDateTime::currentMSecsSinceEpoch();
}

}  // namespace palux
