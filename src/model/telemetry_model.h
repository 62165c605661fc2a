#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "decoding/decoder_state.h"
#include "live/live_receiver.h"
#include "model/read_error.h"
#include "readers/beacon_sink.h"
#include "readers/kiss_parser.h"
#include "readers/kiss_reader.h"
#include "readers/pasted_text.h"

class QIODevice;

namespace palux {

// What the model keeps between reads. Owned by the application (the window
// keeps it in its own state) and passed to the model by reference.
struct ReadingState {
    // Frame buffer, record store and the reader's values; large, so on the heap.
    std::unique_ptr<DecoderState> decoder = std::make_unique<DecoderState>();
    QString CurrentFile;   // the log file read last, or the reception log while connected
    PasteScanState paste;  // records of the last scan of the paste box
    QStringList List3;     // the last selection of log files, in reading order
};

// The status line of a read that left out lines or results of a network
// file: "2 lines of frames.txt could not be read and were left out (line 3:
// no time; line 9: odd number of hex digits (7))", the first three named.
QString UnreadableStatus(const QString& path, const KissReadSummary& summary);

// What a drop opens: a KISS log by its name (".kss"), or a file of the
// network's frames by its contents.
bool IsLogFile(const QString& path);

// The reading flow that the window, palux-decode and palux-receive share.
// It reads log files (KISS logs and the SatNOGS network's files, each
// recognised by its contents) in reading order, pasted text, any byte device and a
// live link, and reports by signals; its users decide how each report is
// shown (a message box, the status line, standard error).
//
// With a ReadingState the model keeps the records in its store, as the
// window does. Without one it keeps none: file reads hand each beacon to a
// BeaconSink (palux-decode), and a live link's beacons go out only by the
// link's own signals (palux-receive). Nothing then limits how many beacons
// a run can take.
//
// Signals are emitted from inside the reads; connect directly to see the
// store as each one describes it.
class TelemetryModel : public QObject {
    Q_OBJECT
public:
    // Keeps the records in state.decoder->Store.
    explicit TelemetryModel(ReadingState& state, QObject* parent = nullptr);
    // Keeps no records; file reads hand each beacon to `sink` (may be null
    // when only a live link is read).
    explicit TelemetryModel(BeaconSink* sink, QObject* parent = nullptr);
    ~TelemetryModel() override;

    bool KeepsRecords() const { return ownFrame_ == nullptr; }
    ReadingState& State() { return *state_; }
    const ReadingState& State() const { return *state_; }
    FrameState& Frame();
    std::uint8_t Spacecraft() const;
    // Beacons of this spacecraft ('j' 106 or 'k' 107) are decoded from now
    // on, by file reads and by the live link.
    void SetSpacecraft(std::uint8_t spacecraftId);

    // --- Files ------------------------------------------------------------
    // Empties the store (recordsReset).
    void ResetRecords();
    // Keeps `paths` in reading order as the selection (selectionChanged).
    void SetSelection(const QStringList& paths);
    // Reads the selection in its order, each file becoming CurrentFile.
    // Returns false when the last read ended in an error.
    bool ReadSelection();
    // Reads the files in the order given (readStarted, fileRead for each).
    // Returns false when the last read ended in an error.
    bool ReadFiles(const QStringList& paths);
    // The spacecraft switch: empties the store and reads again what was
    // read (the reception log while connected, else the whole selection,
    // else CurrentFile). After a read that failed, recordsLoaded() brings
    // the display in line with the store. Returns false when it failed.
    bool Reread();
    // Reads a whole device as a log, `chunkBytes` at a time, under the
    // given rule for frames too long; reports as a file read does, with
    // `name` in place of the path.
    KissReadSummary ReadDevice(QIODevice& device, const QString& name, OverlongFrames overlong,
                               qint64 chunkBytes = 64 * 1024);
    // What the last ReadFiles, ReadSelection or Reread found in all its
    // files together (counts added up; the error of the last that failed).
    const KissReadSummary& LastReadTotals() const { return lastReadTotals_; }
    // How many files the last read went through.
    int LastReadFiles() const { return lastReadFiles_; }
    // What the last read left out of its network files, a text per file
    // (UnreadableStatus).
    const QStringList& LastReadLeftOut() const { return lastReadLeftOut_; }

    // --- Pasted text ------------------------------------------------------
    // Scans the paste box's text (Windows-1252 bytes, lines ending in CR LF):
    // the records of earlier scans give way to this one's (recordsPasted),
    // and the status line says how many beacons were pasted.
    void ScanPaste(std::string_view text);
    // The pasted-text reader's host: its reports become this model's signals.
    PasteHost& PasteReports();

    // --- Live link --------------------------------------------------------
    // Sets up a live link (ending the one before); Start() on it connects.
    // A model that keeps records empties its store, keeps the newest 10,000 of
    // the selected spacecraft's beacons in it and reports the hex lines; the
    // link's reception log becomes CurrentFile.
    LiveReceiver& MakeLink(const LiveOptions& options);
    // Ends the link: reads what has arrived, flushes and closes the log,
    // emits linkStopped() while Live() still answers, then lets it go.
    void Disconnect();
    // The link while connected (or trying to connect); null without one.
    LiveReceiver* Live() const { return live_.get(); }
    // Beacons of the selected spacecraft the link has given since the store
    // was last emptied, and how many of them have left a full store since.
    // A model that keeps records keeps the newest 10,000 of a link's.
    qint64 LiveReceived() const { return liveReceived_; }
    qint64 LiveLeft() const { return liveLeft_; }
    // Why the reception log cannot be written; empty while it works.
    const QString& LiveLogProblem() const { return liveLogProblem_; }

signals:
    // The store was emptied (Open, the spacecraft switch, a new link).
    void recordsReset();
    // Records first..last (1-based) were added to the store.
    void recordsAppended(int first, int last);
    // A read is over: show the store from its first record.
    void recordsLoaded();
    // The oldest `count` records left a full store for newer ones (live link):
    // record n has become record n - count.
    void recordsLeft(int count);
    // A data frame's hex line, as the hex log shows it.
    void hexLine(const QByteArray& line);
    // A file is about to be read (index in the list being read).
    void readStarted(int index, const QString& path);
    // A read ended in an error (after busyChanged(false)).
    void readFailed(const palux::ReadError& error);
    // A file has been read (whether or not it failed).
    void fileRead(int index, const QString& path, const palux::KissReadSummary& summary);
    // A text for the status line: the file being read, a pasted line refused.
    void statusChanged(const QString& text);
    // A read begins (true) or has finished (false): the wait cursor.
    void busyChanged(bool busy);
    // A read gives pending events a turn (repaints) here.
    void eventsDue();
    // The pasted-text reader measured a line.
    void lineListed(int length);
    // The selection of log files, in reading order.
    void selectionChanged(const QStringList& paths);
    // A frame longer than 512 bytes was dropped (device reads that drop them).
    void frameDropped(const QString& description);
    // A scan of the paste box took the `removed` records of earlier scans
    // out of the store and appended `pasted` records at its end.
    void recordsPasted(int pasted, int removed);
    // The live link's state, counts, store or log changed.
    void linkChanged();
    // The live link has stopped; Live() still answers until this returns.
    void linkStopped();

private:
    class Host;
    class PasteReportsHost;
    class DropCounter;
    class NewestSink;

    KissReadSummary ReadFile(int index, const QString& path);
    void BeginRead();
    // Ends a read that failed after appending records: they show as well.
    void ShowWhatFailedReadAppended(const KissReadSummary& summary);
    void NoteAppended(int countBefore);
    bool RereadReceptionLog();
    void OnLiveBeacon(const TelemetryRecord& record);
    void KeepNewest(const TelemetryRecord& record);
    void OnLiveHexLine(const QByteArray& line);

    std::unique_ptr<ReadingState> ownState_;  // without a store: a frame state of its own
    std::unique_ptr<FrameState> ownFrame_;
    ReadingState* state_ = nullptr;
    BeaconSink* sink_ = nullptr;
    std::unique_ptr<Host> host_;
    std::unique_ptr<PasteReportsHost> pasteHost_;
    QString readingPath_;  // the file being read, for its messages
    KissReadSummary lastReadTotals_;
    int lastReadFiles_ = 0;
    QStringList lastReadLeftOut_;

    std::unique_ptr<LiveReceiver> live_;
    qint64 liveReceived_ = 0;
    qint64 liveLeft_ = 0;
    bool liveHeld_ = false;  // the reception log is being read again
    QString liveLogProblem_;
};

}  // namespace palux

Q_DECLARE_METATYPE(palux::KissReadSummary)
