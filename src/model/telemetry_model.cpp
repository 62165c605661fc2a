/*
 * Runs the model's reads (files, devices, pasted text and a live link) and turns the readers'
 * callbacks into Qt signals through small nested hosts that each hold a reference to the model.
 * Two modes share the code: with the caller's ReadingState, records go into its decoder's store;
 * the sink constructor owns a ReadingState with no decoder and a FrameState of its own, and
 * KeepsRecords tells the two apart by that frame. Each file or device read sets readingPath_ for
 * error messages, notes the record count, calls BeginRead, runs the reader, then reports the
 * appended range. Live beacons and the reception log's reread both pass through KeepNewest.
 */
#include "model/telemetry_model.h"

#include <optional>

#include <QFileInfo>
#include <QIODevice>

#include "decoding/frame_decoder.h"
#include "paths/local_path.h"
#include "readers/network_files.h"
#include "model/reading_order.h"

namespace palux {

// The readers' host: what they report becomes the model's signals.
class TelemetryModel::Host : public ReaderHost {
public:
    explicit Host(TelemetryModel& model) : model_(model) {}

    // The line's bytes are copied into the QByteArray, so the view need not outlive the emit.
    void AppendHexLog(std::string_view line) override {
        emit model_.hexLine(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
    }
    // busyChanged(false) goes first so the wait cursor is gone before a listener shows the error;
    // readingPath_ is the path or device name that the current read set.
    void ReadFailed(const Error& error) override {
        emit model_.busyChanged(false);
        emit model_.readFailed(ReadErrorOf(model_.readingPath_, error));
    }
    // The reader's refresh after a load becomes recordsLoaded.
    void PostLoadRefresh() override { emit model_.recordsLoaded(); }

private:
    TelemetryModel& model_;
};

// The pasted-text reader's host: lines listed and problems become the
// model's signals; the model reports the scan's end itself.
class TelemetryModel::PasteReportsHost : public PasteHost {
public:
    explicit PasteReportsHost(TelemetryModel& model) : model_(model) {}
    void AddLineLength(int length) override { emit model_.lineListed(length); }
    // The text is kept as well as emitted, so that ScanPaste can add the scan's last problem to
    // its own status line once the scan returns.
    void ShowStatus(std::string_view text) override {
        problem = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        emit model_.statusChanged(problem);
    }
    // Left empty because ScanPaste emits recordsPasted and the status itself after the scan.
    void PostLoadRefresh() override {}

    QString problem;  // the last problem of the scan

private:
    TelemetryModel& model_;
};

// Reports the frames a device read drops for being too long.
class TelemetryModel::DropCounter : public FrameObserver {
public:
    explicit DropCounter(TelemetryModel& model) : model_(model) {}
    // Frames that pass need no report; only drops are counted.
    void BeforeFrame(std::span<const std::uint8_t>, bool) override {}
    void FrameDropped(const Error& error) override {
        emit model_.frameDropped(QString::fromStdString(error.description));
    }

private:
    TelemetryModel& model_;
};

namespace {

// The readers take the path in the local byte form that LocalBytes gives, as a std::string.
std::string LocalPath(const QString& path) { return LocalBytes(path).toStdString(); }

}  // namespace

// The noun follows both the count and the form: ApiJson files have results, others lines. For
// example, with 5 unreadable and three texts shown, the result is "5 lines of f.txt could not be
// read and were left out (a; b; c; ...)"; the "..." appears only because 5 exceeds the 3 shown.
QString UnreadableStatus(const QString& path, const KissReadSummary& summary) {
    const bool results = summary.form == LogForm::ApiJson;
    const QString what = summary.unreadable == 1 ? (results ? QStringLiteral("result") : QStringLiteral("line"))
                                                 : (results ? QStringLiteral("results") : QStringLiteral("lines"));
    QString text = QStringLiteral("%1 %2 of %3 could not be read and %4 left out")
                       .arg(summary.unreadable)
                       .arg(what, QFileInfo(path).fileName(),
                            summary.unreadable == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    const auto first = UnreadableTexts(summary, 3);
    QStringList shown;
    for (const std::string& t : first) shown << QString::fromStdString(t);
    if (!shown.isEmpty()) text += QStringLiteral(" (") + shown.join(QStringLiteral("; ")) +
                                  (summary.unreadable > static_cast<long>(first.size()) ? QStringLiteral("; ...)")
                                                                                         : QStringLiteral(")"));
    return text;
}

// A ".kss" name is enough even if no such file exists; any other path must be an existing file
// whose contents LogFormOfFile finds to be other than Kiss.
bool IsLogFile(const QString& path) {
    if (path.endsWith(QStringLiteral(".kss"), Qt::CaseInsensitive)) return true;
    return QFileInfo(path).isFile() && LogFormOfFile(LocalPath(path)) != LogForm::Kiss;
}

// Both constructors register the metatypes so that summaries and errors can travel through queued
// connections.
TelemetryModel::TelemetryModel(ReadingState& state, QObject* parent)
    : QObject(parent),
      state_(&state),
      host_(std::make_unique<Host>(*this)),
      pasteHost_(std::make_unique<PasteReportsHost>(*this)) {
    qRegisterMetaType<palux::KissReadSummary>();
    qRegisterMetaType<palux::ReadError>();
}

// The owned ReadingState has a null decoder, so code touching state_->decoder must first check
// KeepsRecords; Frame and Spacecraft use ownFrame_ instead.
TelemetryModel::TelemetryModel(BeaconSink* sink, QObject* parent)
    : QObject(parent),
      ownState_(std::make_unique<ReadingState>(ReadingState{nullptr, {}, {}, {}})),
      ownFrame_(std::make_unique<FrameState>()),
      state_(ownState_.get()),
      sink_(sink),
      host_(std::make_unique<Host>(*this)),
      pasteHost_(std::make_unique<PasteReportsHost>(*this)) {
    qRegisterMetaType<palux::KissReadSummary>();
    qRegisterMetaType<palux::ReadError>();
}

TelemetryModel::~TelemetryModel() = default;

// With a store, the decoder state serves as the frame; without one, the owned frame does.
FrameState& TelemetryModel::Frame() { return ownFrame_ ? *ownFrame_ : *state_->decoder; }

std::uint8_t TelemetryModel::Spacecraft() const {
    return ownFrame_ ? ownFrame_->SpacecraftId : state_->decoder->SpacecraftId;
}

// File reads and the live link both switch, so later beacons from either are decoded for the new
// spacecraft; stored records are not touched here.
void TelemetryModel::SetSpacecraft(std::uint8_t spacecraftId) {
    Frame().SpacecraftId = spacecraftId;
    if (live_) live_->SetSpacecraft(spacecraftId);
}

// ---------------------------------------------------------------------------
// Files

void TelemetryModel::ResetRecords() {
    // A sink-only model has no store, but its live counters still reset.
    if (KeepsRecords()) state_->decoder->Store.Reset();
    liveReceived_ = 0;
    liveLeft_ = 0;
    emit recordsReset();
}

void TelemetryModel::SetSelection(const QStringList& paths) {
    state_->List3 = ReadingOrder(paths);
    emit selectionChanged(state_->List3);
}

bool TelemetryModel::ReadSelection() { return ReadFiles(state_->List3); }

namespace {

// Every count is added; the error is replaced only by a later one, so the totals keep the last
// failure of the run.
void AddUp(KissReadSummary& total, const KissReadSummary& s) {
    total.frames += s.frames;
    total.timestampFrames += s.timestampFrames;
    total.beaconsDecoded += s.beaconsDecoded;
    total.cutShort += s.cutShort;
    total.otherSpacecraft += s.otherSpacecraft;
    total.cutOff += s.cutOff;
    total.skippedBytes += s.skippedBytes;
    total.droppedFrames += s.droppedFrames;
    total.droppedBytes += s.droppedBytes;
    total.delimiters += s.delimiters;
    total.escapes += s.escapes;
    total.frameBytes += s.frameBytes;
    total.unreadable += s.unreadable;
    if (s.error) total.error = s.error;
}

}  // namespace

// Totals, file count and left-out texts are cleared first so that they describe only this call.
// The result reflects only the final file: if A fails and then B reads, the call returns true
// while the totals still carry A's error.
bool TelemetryModel::ReadFiles(const QStringList& paths) {
    lastReadTotals_ = {};
    lastReadFiles_ = 0;
    lastReadLeftOut_.clear();
    bool lastRead = true;
    for (int k = 0; k < paths.size(); ++k) {
        const QString path = paths[k];  // a copy: a handler may change the list
        state_->CurrentFile = path;
        emit readStarted(k, path);
        emit statusChanged(path);
        // Gives the window a turn to show the new status before the read holds the thread.
        emit eventsDue();
        lastRead = !ReadFile(k, path).error;
    }
    return lastRead;
}

// An index of -1 marks the spacecraft switch's reread: the read still counts in the totals but
// emits neither the failed-read refresh nor fileRead.
KissReadSummary TelemetryModel::ReadFile(int index, const QString& path) {
    readingPath_ = path;
    // The count before the read, so that NoteAppended reports only the new range; it is 0 without
    // a store.
    const int before = KeepsRecords() ? state_->decoder->Store.RecordCount : 0;
    BeginRead();
    // A sink gets each beacon together with the model's frame; otherwise the decoder state holds
    // both frame and store.
    const KissReadSummary summary = sink_ ? LoadLogFile(LocalPath(path), Frame(), *host_, *sink_)
                                          : LoadLogFile(LocalPath(path), *state_->decoder, *host_);
    NoteAppended(before);
    if (summary.unreadable > 0) {
        lastReadLeftOut_ << UnreadableStatus(path, summary);
        emit statusChanged(lastReadLeftOut_.back());
    }
    AddUp(lastReadTotals_, summary);
    ++lastReadFiles_;
    if (index < 0) return summary;  // read again for the spacecraft switch: Reread refreshes
    ShowWhatFailedReadAppended(summary);
    emit fileRead(index, path, summary);
    return summary;
}

void TelemetryModel::BeginRead() {
    // The wait cursor, and one turn for pending events so that the window
    // repaints before the read holds the thread.
    emit busyChanged(true);
    emit eventsDue();
}

void TelemetryModel::ShowWhatFailedReadAppended(const KissReadSummary& summary) {
    // The reader refreshes only after a read without error; records that a
    // failed read appended must show as well, so that the display always
    // matches the store.
    if (KeepsRecords() && summary.error && summary.beaconsDecoded > 0) emit recordsLoaded();
}

// For example, 40 records before and 55 after gives recordsAppended(41, 55); nothing is emitted
// when the count did not grow.
void TelemetryModel::NoteAppended(int countBefore) {
    if (!KeepsRecords()) return;
    const int count = state_->decoder->Store.RecordCount;
    if (count > countBefore) emit recordsAppended(countBefore + 1, count);
}

// The last-read figures are cleared here because two of the three branches do not go through
// ReadFiles. A live link rereads its log, an empty selection rereads CurrentFile with index -1,
// and otherwise the whole selection is read.
bool TelemetryModel::Reread() {
    ResetRecords();
    lastReadTotals_ = {};
    lastReadFiles_ = 0;
    lastReadLeftOut_.clear();
    // Before any file, the empty path fails and the reader says so.
    const bool read = live_                   ? RereadReceptionLog()
                      : state_->List3.isEmpty() ? !ReadFile(-1, state_->CurrentFile).error
                                                : ReadSelection();
    // A failed read did not refresh, so the display is brought in line with the emptied or partly
    // filled store.
    if (!read) emit recordsLoaded();
    return read;
}

// The parser is built in place in an optional so that one of its two constructor forms can be
// chosen at run time, depending on whether a sink is set.
KissReadSummary TelemetryModel::ReadDevice(QIODevice& device, const QString& name, OverlongFrames overlong,
                                           qint64 chunkBytes) {
    readingPath_ = name;
    const int before = KeepsRecords() ? state_->decoder->Store.RecordCount : 0;
    // drops lives on the stack for this read only, and the policy holds its address.
    DropCounter drops(*this);
    const KissParserPolicy policy{overlong, &drops};
    std::optional<KissParser> parser;
    if (sink_) {
        parser.emplace(Frame(), *host_, *sink_, policy);
    } else {
        parser.emplace(*state_->decoder, *host_, policy);
    }
    QByteArray chunk;
    // Each call refills chunk with up to chunkBytes bytes; the returned span points into chunk, so
    // it stays valid only until the next call.
    const KissPieces next = [&] {
        chunk = device.read(chunkBytes);
        return std::span(reinterpret_cast<const std::uint8_t*>(chunk.constData()), static_cast<std::size_t>(chunk.size()));
    };
    BeginRead();
    // The bytes come from the device through next; the name is passed only so that the reader can
    // name the source in its reports.
    const KissReadSummary summary = LoadKissPieces(next, LocalPath(name), *parser, *host_);
    NoteAppended(before);
    ShowWhatFailedReadAppended(summary);
    return summary;
}

// ---------------------------------------------------------------------------
// Pasted text

void TelemetryModel::ScanPaste(std::string_view text) {
    if (!KeepsRecords()) return;  // pasted lines become records of the store
    // Cleared so that a problem from an earlier scan cannot reach this status line.
    pasteHost_->problem.clear();
    ScanPastedText(text, *state_->decoder, state_->paste, *pasteHost_);
    const int pasted = state_->paste.recordsAdded;
    // For example, 1 gives "1 beacon pasted" and 0 gives "0 beacons pasted".
    QString status = QStringLiteral("%1 %2 pasted").arg(pasted).arg(pasted == 1 ? "beacon" : "beacons");
    if (!pasteHost_->problem.isEmpty()) status += QStringLiteral("; ") + pasteHost_->problem;
    emit recordsPasted(pasted, state_->paste.recordsRemoved);
    emit statusChanged(status);
}

PasteHost& TelemetryModel::PasteReports() { return *pasteHost_; }

// ---------------------------------------------------------------------------
// Live link

LiveReceiver& TelemetryModel::MakeLink(const LiveOptions& options) {
    // Any earlier link is stopped, with its log closed, before a new receiver replaces it.
    Disconnect();
    liveLogProblem_.clear();
    live_ = std::make_unique<LiveReceiver>(options);
    if (!KeepsRecords()) return *live_;  // its users take the beacons from its own signals

    ResetRecords();
    SetSelection({});
    state_->CurrentFile = live_->LogPath();  // empty until the log's name is known
    // Follows the log path once the receiver has one, then tells listeners; status, count and log
    // changes all run it.
    const auto changed = [this] {
        if (!live_->LogPath().isEmpty()) state_->CurrentFile = live_->LogPath();
        emit linkChanged();
    };
    connect(live_.get(), &LiveReceiver::beaconDecoded, this, &TelemetryModel::OnLiveBeacon);
    connect(live_.get(), &LiveReceiver::hexLine, this, &TelemetryModel::OnLiveHexLine);
    connect(live_.get(), &LiveReceiver::statusChanged, this, changed);
    connect(live_.get(), &LiveReceiver::countsChanged, this, changed);
    // The text is kept for LiveLogProblem until logRecovered clears it.
    connect(live_.get(), &LiveReceiver::logFailed, this, [this, changed](const QString& path, const QString& reason) {
        liveLogProblem_ = QStringLiteral("cannot write %1: %2").arg(path, reason);
        changed();
    });
    connect(live_.get(), &LiveReceiver::logRecovered, this, [this, changed] {
        liveLogProblem_.clear();
        changed();
    });
    return *live_;
}

// Stop runs before the path is taken and the signal sent, so the log is complete and Live() still
// answers inside linkStopped handlers; the reset comes last.
void TelemetryModel::Disconnect() {
    if (!live_) return;
    live_->Stop();  // reads what has arrived, then flushes and closes the log
    if (KeepsRecords() && !live_->LogPath().isEmpty()) state_->CurrentFile = live_->LogPath();
    emit linkStopped();
    live_.reset();
}

void TelemetryModel::OnLiveBeacon(const TelemetryRecord& record) {
    if (liveHeld_) return;  // the reception log being read again holds it
    KeepNewest(record);
}

// Counts every beacon it is given. When AppendNewest returns true it also counts one record as
// having left and emits recordsLeft(1). The new record is the store's last, so recordsAppended
// gets RecordCount as both first and last.
void TelemetryModel::KeepNewest(const TelemetryRecord& record) {
    RecordStore& store = state_->decoder->Store;
    ++liveReceived_;
    if (store.AppendNewest(record)) {
        ++liveLeft_;
        emit recordsLeft(1);
    }
    emit recordsAppended(store.RecordCount, store.RecordCount);
}

// Reads the reception log again into a store that keeps the newest records.
class TelemetryModel::NewestSink : public BeaconSink {
public:
    explicit NewestSink(TelemetryModel& model) : model_(model) {}
    // Decodes into one reused record and passes it to KeepNewest as if the link had just given it;
    // it never returns an error, so the read continues.
    std::optional<Error> TakeBeacon(const FrameState& frame, std::uint64_t) override {
        DecodeRecord(frame, record_);
        model_.KeepNewest(record_);
        return std::nullopt;
    }

private:
    TelemetryModel& model_;
    TelemetryRecord record_;
};

// Hex lines from the link are dropped during the reread as well, since the read's Host emits the
// log's own lines.
void TelemetryModel::OnLiveHexLine(const QByteArray& line) {
    if (!liveHeld_) emit hexLine(line);
}

// The spacecraft switch while connected: the link decodes the other
// spacecraft from now on, and the reception log is read again. Beacons
// reported during that read are in the log already and come from the read.
bool TelemetryModel::RereadReceptionLog() {
    // With no log file on disk there is nothing to read, so the emptied store is shown and the
    // switch counts as done.
    if (!QFileInfo::exists(state_->CurrentFile)) {
        emit recordsLoaded();
        return true;
    }
    // Between here and the reset after the read, OnLiveBeacon and OnLiveHexLine drop what the link
    // reports.
    liveHeld_ = true;
    readingPath_ = state_->CurrentFile;
    BeginRead();
    NewestSink newest(*this);
    // Beacons from the log go through KeepNewest, so the counters and signals behave as they do
    // for live ones.
    const bool read = !LoadKissFile(LocalPath(state_->CurrentFile), *state_->decoder, *host_, newest).error;
    liveHeld_ = false;
    return read;
}

}  // namespace palux
