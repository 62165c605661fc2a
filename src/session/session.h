#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <QObject>
#include <QString>
#include <QStringList>

#include "config/conf_ini.h"
#include "decoding/field_table.h"
#include "export/tlm_report.h"
#include "export/write_result.h"
#include "live/live_receiver.h"
#include "model/read_error.h"
#include "model/telemetry_model.h"
#include "presentation/regional_settings.h"
#include "session/hex_log.h"
#include "session/picture_name.h"

namespace palux {

// Where a live link writes its reception log and how long a lost link
// waits before it tries again.
struct LinkPlaces {
    std::optional<ReceptionLogPlace> log;        // unset: the day's file in LOG_PATH or the data folder
    std::optional<std::string> confLogPath;      // conf.ini's LOG_PATH
    RetryTimings timings;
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

private:
    void Forward();
    // The status line after a read of files: what they held.
    void ShowWhatWasFound();

    ReadingState state_;
    TelemetryModel model_{state_};
    HexLog hexLog_;
    RegionalSettings forms_ = SystemRegionalSettings();
    LinkPlaces places_;
    AppSettings settings_;
    QString lastLinkFile_;
    QString pictureFolder_;
};

// The report rows of `record` (ReportRows), or with empty values without one.
FieldRowTexts ReportRowsOf(const TelemetryRecord* record, const RegionalSettings& forms);

}  // namespace palux
