#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include "config/conf_ini.h"
#include "decoding/field_table.h"
#include "export/tlm_report.h"
#include "export/write_result.h"
#include "limits/alarm_log.h"
#include "limits/limit_evaluator.h"
#include "network/sids.h"
#include "network/sids_share.h"
#include "live/live_receiver.h"
#include "model/read_error.h"
#include "model/telemetry_model.h"
#include "presentation/regional_settings.h"
#include "session/hex_log.h"
#include "session/pass_watch.h"
#include "session/picture_name.h"

class QTimer;

namespace palux {

// Where a live link writes its reception log and how long a lost link
// waits before it tries again.
struct LinkPlaces {
    std::optional<ReceptionLogPlace> log;        // unset: the day's file in LOG_PATH or the data folder
    std::optional<std::string> confLogPath;      // conf.ini's LOG_PATH
    RetryTimings timings;
    QString sidsUrl = QString::fromLatin1(kDefaultSidsUrl);  // where shared frames are submitted
    HttpRetryPolicy sidsRetries = SidsSubmitter::SidsRetryPolicy();
};

// Why an export wrote nothing.
enum class NothingWritten {
    NoInputFile,  // no file has been read: the output has no place beside one
    NoRecord,     // the report is of the record shown, and none is
};
using ExportOutcome = std::variant<WriteResult, NothingWritten>;

// The value texts that the user changed in the boxes, by field index; a
// field without one is written as the record gives it.
using EditedTexts = std::array<std::optional<QString>, kFieldCount>;

// The work behind the window: the records, the file selection, the current
// file, the hex log, the live link and the exports, with commands to change
// them and signals that report each change. Qt Core only, so that a program
// without a window can drive it as the window does.
//
// Every signal carries values of its own, which the receiver may keep.
// A failed read arrives as a ReadError; how it is shown (a message box,
// standard error) is up to the receiver.
// The clock the staleness of a live link is judged by (UTC).
using SessionClock = std::function<QDateTime()>;

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    // --- What it holds --------------------------------------------------
    const RecordStore& Records() const { return state_.decoder->Store; }
    // The frame state and the store, for tests that look inside.
    DecoderState& Decoder() { return *state_.decoder; }
    // The last selection of log files, in reading order.
    const QStringList& Selection() const { return state_.List3; }
    // The file read last, or the reception log while connected.
    const QString& CurrentFile() const { return state_.CurrentFile; }
    const HexLog& Hex() const { return hexLog_; }
    QString HexLogText() const { return hexLog_.Text(); }
    std::uint8_t Spacecraft() const { return model_.Spacecraft(); }
    // The regional settings of the exports' numbers and dates.
    const RegionalSettings& Forms() const { return forms_; }
    void SetForms(const RegionalSettings& forms) { forms_ = forms; }
    void SetLinkPlaces(const LinkPlaces& places) { places_ = places; }
    const LinkPlaces& Places() const { return places_; }

    // --- Settings ---------------------------------------------------------
    // Takes conf.ini's settings, read once by the program: the picture
    // folder (IMAGE_PATH, else DefaultPictureFolder(programFolder)) and the
    // reception logs' folder (LOG_PATH) follow them; the window and the
    // features read the rest from Settings().
    void Configure(const AppSettings& settings, const QString& programFolder);
    const AppSettings& Settings() const { return settings_; }
    // Where the last link chosen is kept between runs (empty: nowhere).
    void SetLastLinkFile(const QString& iniPath) { lastLinkFile_ = iniPath; }
    // The last link chosen (the defaults when none was kept).
    LinkSettings LastLink() const;

    // --- Orbit ------------------------------------------------------------
    // The element set of the chosen spacecraft: from conf.ini's TLE_PATH,
    // read by Configure, or from a file the user loaded. With the station of
    // conf.ini it gives the passes over the station.
    const std::optional<Tle>& SpacecraftTle() const { return passWatch_.CurrentTle(); }
    // Why TLE_PATH gave no set ("sets.tle line 2: ..."); empty when it did
    // or when conf.ini names no file.
    const QString& TleProblem() const { return tleProblem_; }
    // Takes the sets of an element set file; the chosen spacecraft's set is
    // the one with its NORAD_ID, else the one named like it, else the only
    // one (passesChanged).
    void UseTles(std::vector<Tle> sets);
    // Whether passes can be found: a set and a station.
    bool WatchesPasses() const { return passWatch_.CurrentTle() && passWatch_.Station(); }
    // The passes that end after `nowUnix` within the next two days.
    const std::vector<Pass>& PassesAfter(double nowUnix) { return passWatch_.PassesAfter(nowUnix); }

    // --- Files ----------------------------------------------------------
    // Empties the store and the hex log (recordsReset).
    void Empty();
    // Keeps `paths`, made absolute, in reading order as the selection
    // (selectionChanged).
    void Choose(const QStringList& paths);
    // Reads the selection in its order, each file becoming the current one;
    // the status line then says what the files held (ReadFoundText).
    // Returns false when the last read failed.
    bool ReadSelection();
    // Empty, Choose and ReadSelection.
    bool Open(const QStringList& paths);
    // Beacons of this spacecraft from now on: empties the store and reads
    // again what was read (the reception log while connected, else the
    // selection, else the current file). Returns false when that failed.
    bool SwitchSpacecraft(std::uint8_t spacecraftId);

    // --- Pasted text ------------------------------------------------------
    // Scans the paste box's text (Windows-1252 bytes, lines ending in CR LF):
    // its beacons replace those pasted before, wherever they lie in the
    // store, in every mode (recordsPasted); the status line says how many.
    void ScanPaste(std::string_view text);
    // The pasted records the store holds.
    int PastedCount() const;

    // --- Live link --------------------------------------------------------
    // Empties the store and receives from `link`: the newest 10,000 beacons
    // of the selected spacecraft are kept, and as many hex log lines; the
    // reception log becomes the current file. `link` becomes the last link.
    void Connect(const LinkSettings& link);
    // Reads what has arrived, flushes and closes the reception log.
    void Disconnect();
    LiveReceiver* Live() const { return model_.Live(); }
    // Beacons the link gave since the store was emptied, and how many of
    // them have left the full store since.
    qint64 LiveReceived() const { return model_.LiveReceived(); }
    qint64 LiveLeft() const { return model_.LiveLeft(); }
    const QString& LiveLogProblem() const { return model_.LiveLogProblem(); }
    // Sharing with SatNOGS: the submitter of the link that asked for it
    // (kept after Disconnect, so that its queue still goes out), or null;
    // and why a link that asked for it does not share ("conf.ini has no
    // CALLSIGN="), else empty.
    const SidsSubmitter* Sids() const { return sids_.get(); }
    const QString& SidsProblem() const { return sidsProblem_; }

    // --- Limits and alarms ------------------------------------------------
    // Every record is checked once, as it is read (files in reading order, a
    // live link in arrival order), against the limits of the chosen
    // spacecraft: conf.ini's LIMITS_PALUX1 or LIMITS_PALUX2, loaded by
    // Configure and again by SwitchSpacecraft. Events are numbered by
    // reading order (live: arrival order since the store was emptied).
    //
    // Loads the limits file at `path` (a relative path is taken from the
    // folder of conf.ini) and checks the records held again; an empty path
    // drops the limits. A refused file keeps the limits loaded before and
    // returns its message (limitsRefused); nothing when it was taken.
    std::optional<QString> LoadLimits(const QString& path);
    // The limits in force (none without a file) and their file.
    const LimitSet& Limits() const { return evaluator_.Limits(); }
    const QString& LimitsFile() const { return limitsFile_; }
    // The message of the last limits file refused; empty once one is taken.
    const QString& LimitsProblem() const { return limitsProblem_; }
    // The limits of field `field`, or null.
    const FieldLimits* LimitsOf(int field) const;
    // Each field's reported state, one per entry of Limits().fields.
    std::vector<FieldAlarmStatus> AlarmStatus() const { return evaluator_.Status(); }
    // The events since the store was emptied, with what was acknowledged.
    const AlarmLog& Alarms() const { return alarms_; }
    // Entries of Alarms() (indices) acknowledged; out of range: ignored.
    void Acknowledge(const std::vector<std::size_t>& entries);
    void AcknowledgeAll();
    // The first record after `after` (store numbers) with a value outside a
    // limit, or nothing; no wrap-around.
    std::optional<int> NextAlarmRecord(int after) const;

    // --- Staleness of a live link -----------------------------------------
    // While a link is connected and no beacon of the chosen spacecraft has
    // arrived for STALE_MINUTES (since the connect or the spacecraft switch
    // when none has), the link's data are stale (staleChanged). Checked
    // every few seconds, and by CheckStale.
    void SetClock(SessionClock clock) { clock_ = std::move(clock); }
    bool Stale() const { return stale_; }
    // When the last beacon of the chosen spacecraft arrived; nothing before
    // the first one of a link.
    const std::optional<QDateTime>& LastBeaconAt() const { return lastBeacon_; }
    void CheckStale();

    // --- Exports ----------------------------------------------------------
    // The CSV of all records beside the current file; nothing when no file
    // has been read.
    std::optional<WriteResult> WriteCsv() const;
    // The report of record `record` beside the current file, its values as
    // the record gives them except where `edited` holds the user's text.
    // Nothing is written when no file has been read, or when `record` is
    // no record of the store (0: none shown).
    ExportOutcome WriteReport(int record, const EditedTexts& edited) const;

    // --- Window picture ----------------------------------------------------
    // The folder window pictures go to (ends in a separator).
    void SetPictureFolder(const QString& folder) { pictureFolder_ = folder; }
    const QString& PictureFolder() const { return pictureFolder_; }
    // The picture folder and the current file's name as a picture; empty
    // without a current file.
    QString PicturePath() const { return palux::PicturePath(pictureFolder_, state_.CurrentFile); }
    // Saves a picture's BMP bytes at PicturePath().
    PictureSaveResult SavePicture(const QByteArray& bmp) const;

signals:
    // The store was emptied (Open, the spacecraft switch, a new link).
    void recordsReset();
    // Records first..last (1-based) were added.
    void recordsAppended(int first, int last);
    // The oldest `count` records left the full store (live link).
    void recordsLeft(int count);
    // A read is over: show the store from its first record.
    void recordsLoaded();
    // A scan of the paste box replaced `removed` earlier pasted records by
    // `pasted` new ones at the end of the store: the view keeps its choices.
    void recordsPasted(int pasted, int removed);
    // A file is about to be read (its index in the list being read).
    void readStarted(int index, const QString& path);
    void readFailed(const palux::ReadError& error);
    // A text for the status line: the file being read, a pasted line refused.
    void statusChanged(const QString& text);
    // A read begins (true) or has ended in an error (false); a refresh
    // after recordsLoaded ends it too.
    void busyChanged(bool busy);
    // A read gives pending events a turn (repaints) here.
    void eventsDue();
    // The pasted-text reader measured a line.
    void lineListed(int length);
    void selectionChanged(const QStringList& paths);
    // The live link's state, counts or log changed.
    void linkChanged();
    // The live link has stopped; Live() still answers until this returns.
    void linkStopped();
    // The element set or the station changed: passes are to be found again.
    void passesChanged();

    // Other limits are in force (a file loaded, or dropped).
    void limitsChanged();
    // A limits file was refused: its message, naming file, line and problem.
    void limitsRefused(const QString& message);
    // Events were added, acknowledged or cleared, or the status changed.
    void alarmsChanged();
    // The live link's data became stale, or fresh again.
    void staleChanged(bool stale);

private:
    void Forward();
    void ChooseSpacecraftTle();
    // Checks the records that arrived since the last look; all of them
    // again when the store's records were replaced (pasted text scanned
    // again) or other limits came in.
    void CheckNewRecords();
    void CheckAllRecords();
    void ForgetAlarms();
    void LoadLimitsOfSpacecraft();
    void NoteBeacon();
    void SetStale(bool stale);
    QDateTime Now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }
    // Sets up the submitter of `live`'s beacons when `share` asks for it.
    void ShareWithSatnogs(LiveReceiver& live, bool share);
    // The status line after a read of files: what they held.
    void ShowWhatWasFound();

    ReadingState state_;
    TelemetryModel model_{state_};
    HexLog hexLog_;
    RegionalSettings forms_ = SystemRegionalSettings();
    LinkPlaces places_;
    AppSettings settings_;
    QString lastLinkFile_;
    std::unique_ptr<SidsSubmitter> sids_;
    std::optional<SidsSetup> sidsSetup_;
    QString sidsProblem_;
    QString pictureFolder_;
    std::vector<Tle> tleSets_;
    QString tleProblem_;
    PassWatch passWatch_;

    LimitEvaluator evaluator_;
    AlarmLog alarms_;
    QString limitsFile_;
    QString limitsProblem_;
    std::vector<AlarmEvent> newEvents_;
    int checked_ = 0;                  // records 1..checked_ of the store have been checked
    std::uint64_t checkedAppends_ = 0; // the store's AppendCount then
    qint64 left_ = 0;                  // records that left the full store since it was emptied

    SessionClock clock_;
    QTimer* staleTimer_ = nullptr;
    QDateTime staleFrom_;              // the last beacon, or the connect or switch before any
    std::optional<QDateTime> lastBeacon_;
    bool stale_ = false;
};

// The report rows of `record` (ReportRows), or with empty values without one.
FieldRowTexts ReportRowsOf(const TelemetryRecord* record, const RegionalSettings& forms);

}  // namespace palux
