/*
 * Wraps a TelemetryModel and passes its signals on, adding a capped hex log, limit checks with an
 * alarm list, pass prediction, a staleness watch on the live link, optional SatNOGS sharing and
 * file exports. Record signals from the model run CheckNewRecords, which checks only newly
 * appended records by comparing the store's AppendCount with the count seen last, and checks
 * everything again when the two disagree. Configure reads settings, element sets and limits.
 * Switching the spacecraft chooses its element set and limits again and rereads. While connected,
 * a 5-second timer marks the link stale once no beacon has come for staleMinutes.
 */
#include "session/session.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "export/csv_writer.h"
#include "export/file_forms.h"
#include "export/output_names.h"
#include "export/tlm_report.h"
#include "decoding/spacecraft.h"
#include "limits/limits_loader.h"
#include "live/last_link.h"
#include "orbit/tle.h"
#include "paths/local_path.h"
#include "presentation/record_display.h"
#include "session/read_found.h"
#include "session/user_places.h"

namespace palux {

namespace {

// How often a connected link's staleness is looked at.
constexpr int kStaleCheckMs = 5000;

}  // namespace

Session::Session(QObject* parent) : QObject(parent) {
    // Registration lets ReadError travel through queued signal connections.
    qRegisterMetaType<palux::ReadError>();
    // Parented to the session, so Qt deletes it along with the session.
    staleTimer_ = new QTimer(this);
    staleTimer_->setInterval(kStaleCheckMs);
    connect(staleTimer_, &QTimer::timeout, this, &Session::CheckStale);
    Forward();
}

// The link is stopped while the timer, submitter and log still exist; they are destroyed only
// after this body has run.
Session::~Session() { model_.Disconnect(); }

void Session::Forward() {
    TelemetryModel* m = &model_;
    connect(m, &TelemetryModel::recordsReset, this, [this] {
        // A live link keeps as many hex lines as records.
        hexLog_.Clear(model_.Live() ? std::size_t{kStoreCapacity} : 0);
        // Alarms are cleared before listeners hear of the reset.
        ForgetAlarms();
        emit recordsReset();
    });
    connect(m, &TelemetryModel::hexLine, this, [this](const QByteArray& line) {
        hexLog_.Append(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    });
    // The records are checked before anyone hears of them.
    connect(m, &TelemetryModel::recordsAppended, this, [this](int first, int last) {
        CheckNewRecords();
        emit recordsAppended(first, last);
    });
    connect(m, &TelemetryModel::recordsLeft, this, [this](int count) {
        // left_ counts records gone from the front; CheckNewRecords adds it to each record's index
        // to give alarms a running number. Those records were among the ones checked, so checked_
        // drops by the same count, never below 0.
        left_ += count;
        checked_ = std::max(0, checked_ - count);
        emit recordsLeft(count);
    });
    connect(m, &TelemetryModel::recordsLoaded, this, [this] {
        CheckNewRecords();
        emit recordsLoaded();
    });
    // Pasting replaces earlier pasted records wherever they lie: the check
    // sees the store changed otherwise than by appending and checks all again.
    connect(m, &TelemetryModel::recordsPasted, this, [this](int pasted, int removed) {
        CheckNewRecords();
        emit recordsPasted(pasted, removed);
    });
    connect(m, &TelemetryModel::readStarted, this, &Session::readStarted);
    connect(m, &TelemetryModel::readFailed, this, &Session::readFailed);
    connect(m, &TelemetryModel::statusChanged, this, &Session::statusChanged);
    connect(m, &TelemetryModel::busyChanged, this, &Session::busyChanged);
    connect(m, &TelemetryModel::eventsDue, this, &Session::eventsDue);
    connect(m, &TelemetryModel::lineListed, this, &Session::lineListed);
    connect(m, &TelemetryModel::selectionChanged, this, &Session::selectionChanged);
    connect(m, &TelemetryModel::linkChanged, this, &Session::linkChanged);
    connect(m, &TelemetryModel::linkStopped, this, [this] {
        staleTimer_->stop();
        // A stopped link is never shown as stale.
        SetStale(false);
        emit linkStopped();
    });
}

// ---------------------------------------------------------------------------
// Settings

void Session::Configure(const AppSettings& settings, const QString& programFolder) {
    settings_ = settings;
    pictureFolder_ = settings.imagePath ? QString::fromStdString(*settings.imagePath)
                                        : DefaultPictureFolder(programFolder);
    places_.confLogPath = settings.logPath;
    // On a read error the sets stay empty, so passes for an earlier element set are dropped too.
    tleProblem_.clear();
    std::vector<Tle> sets;
    if (settings.tlePath) {
        TleReadResult read = ReadTleFile(*settings.tlePath);
        if (read.error) {
            tleProblem_ = QString::fromStdString(TleProblemText(*settings.tlePath, *read.error));
        } else {
            sets = std::move(read.sets);
        }
    }
    // Called even with no sets, so that an earlier element set is dropped.
    UseTles(std::move(sets));
    LoadLimitsOfSpacecraft();
}

void Session::UseTles(std::vector<Tle> sets) {
    tleSets_ = std::move(sets);
    ChooseSpacecraftTle();
}

void Session::ChooseSpacecraftTle() {
    const std::string_view name = SpacecraftName(model_.Spacecraft());
    const Tle* chosen = FindSpacecraftTle(tleSets_, name, settings_.For(model_.Spacecraft()).noradId);
    // A file that holds exactly one set is used whatever name that set has.
    if (chosen == nullptr && tleSets_.size() == 1) chosen = &tleSets_.front();
    std::optional<GeoPosition> station;
    // A station needs both latitude and longitude; its height defaults to 0 m.
    if (settings_.stationLatDeg && settings_.stationLonDeg) {
        station = GeoPosition{*settings_.stationLatDeg, *settings_.stationLonDeg, settings_.stationHeightM.value_or(0.0)};
    }
    passWatch_.Set(chosen != nullptr ? std::optional<Tle>(*chosen) : std::nullopt, station);
    emit passesChanged();
}

LinkSettings Session::LastLink() const {
    // With no last-link file, the default settings are returned.
    return lastLinkFile_.isEmpty() ? LinkSettings{} : LoadLastLink(lastLinkFile_);
}

// ---------------------------------------------------------------------------
// Files

void Session::Empty() { model_.ResetRecords(); }

void Session::Choose(const QStringList& paths) {
    QStringList absolute;
    for (const QString& path : paths) absolute << AbsolutePathText(path);
    model_.SetSelection(absolute);
}

bool Session::ReadSelection() {
    const bool read = model_.ReadSelection();
    ShowWhatWasFound();
    return read;
}

void Session::ShowWhatWasFound() {
    // Live links and sessions that have read no files put nothing on the status line.
    if (model_.LastReadFiles() == 0 || model_.Live()) return;
    QStringList parts{ReadFoundText(model_.LastReadTotals(), model_.LastReadFiles(), model_.Spacecraft())};
    // A read that failed before any frame gives an empty text, which is dropped so the join does
    // not start with "; ".
    parts.removeAll(QString());
    // What was left out of network files stays on the line after the counts.
    parts << model_.LastReadLeftOut();
    if (!parts.isEmpty()) emit statusChanged(parts.join(QStringLiteral("; ")));
}

// The store and selection are emptied first, so the files read replace what was shown rather than
// adding to it.
bool Session::Open(const QStringList& paths) {
    Empty();
    Choose(paths);
    return ReadSelection();
}

bool Session::SwitchSpacecraft(std::uint8_t spacecraftId) {
    model_.SetSpacecraft(spacecraftId);
    ChooseSpacecraftTle();
    LoadLimitsOfSpacecraft();
    // Beacons of the other spacecraft are awaited from now on.
    if (model_.Live()) {
        // The wait for the newly chosen spacecraft's beacons starts now, so old silence does not
        // count as staleness.
        lastBeacon_.reset();
        staleFrom_ = Now();
        SetStale(false);
    }
    const bool read = model_.Reread();
    ShowWhatWasFound();
    return read;
}

void Session::ScanPaste(std::string_view text) { model_.ScanPaste(text); }

int Session::PastedCount() const {
    const RecordStore& store = Records();
    int pasted = 0;
    // Counted by walking records 1 to RecordCount on each call.
    for (int n = 1; n <= store.RecordCount; ++n) pasted += store.Record(n).Pasted ? 1 : 0;
    return pasted;
}

// ---------------------------------------------------------------------------
// Live link

void Session::Connect(const LinkSettings& link) {
    // The link is saved as given before the receiver is made.
    if (!lastLinkFile_.isEmpty()) SaveLastLink(lastLinkFile_, link);
    LiveOptions options;
    options.link = link;
    options.timings = places_.timings;
    options.spacecraftId = model_.Spacecraft();
    // A configured log place wins; otherwise the default folder is derived from the conf log path.
    if (places_.log) {
        options.log = *places_.log;
    } else {
        options.log.folder = DefaultLogFolder(places_.confLogPath);
    }
    // Empties the store and the selection; the reception log becomes the current file.
    LiveReceiver& live = model_.MakeLink(options);
    // Each decoded beacon resets the staleness clock.
    connect(&live, &LiveReceiver::beaconDecoded, this, &Session::NoteBeacon);
    lastBeacon_.reset();
    staleFrom_ = Now();
    SetStale(false);
    staleTimer_->start();
    // Set up before Start, so the submitter sees the first frame received.
    ShareWithSatnogs(live, link.shareWithSatnogs);
    live.Start();
}

void Session::ShareWithSatnogs(LiveReceiver& live, bool share) {
    sidsProblem_.clear();
    if (!share) return;
    auto setup = SidsSetupFrom(settings_);
    // The setup is either a SidsSetup or the name of the missing conf.ini key.
    if (const auto* missing = std::get_if<QString>(&setup)) {
        sidsProblem_ = QStringLiteral("not shared with SatNOGS: conf.ini has no %1=").arg(*missing);
        return;
    }
    sidsSetup_ = std::get<SidsSetup>(setup);
    // Assigning a new submitter deletes the one made for an earlier link.
    sids_ = std::make_unique<SidsSubmitter>(QUrl(places_.sidsUrl), sidsSetup_->station, places_.sidsRetries);
    connect(sids_.get(), &SidsSubmitter::countsChanged, this, &Session::linkChanged);
    // Every beacon of either spacecraft as it was logged; Submit only queues.
    connect(&live, &LiveReceiver::frameReceived, sids_.get(), [this](const QByteArray& frame, qint64 receivedMs) {
        const auto bytes =
            std::span(reinterpret_cast<const std::uint8_t*>(frame.constData()), static_cast<std::size_t>(frame.size()));
        // Frames for which SidsFrameOf gives nothing are not submitted.
        if (auto submission = SidsFrameOf(bytes, receivedMs, *sidsSetup_)) sids_->Submit(std::move(*submission));
    });
}

void Session::Disconnect() { model_.Disconnect(); }

// ---------------------------------------------------------------------------
// Limits and alarms

void Session::LoadLimitsOfSpacecraft() {
    const std::optional<std::string>& path = settings_.For(model_.Spacecraft()).limitsPath;
    // With no path set, the empty string clears the limits.
    LoadLimits(path ? PathText(QByteArray::fromStdString(*path)) : QString());
}

std::optional<QString> Session::LoadLimits(const QString& path) {
    if (path.isEmpty()) {
        // Records are checked again and listeners told only if limits or a file were in use
        // before.
        const bool had = !evaluator_.Empty() || !limitsFile_.isEmpty();
        evaluator_ = LimitEvaluator();
        limitsFile_.clear();
        limitsProblem_.clear();
        if (had) {
            CheckAllRecords();
            emit limitsChanged();
        }
        return std::nullopt;
    }
    QString file = path;
    // A relative path is resolved against the folder of the settings file, or used as it stands
    // when there is none.
    if (QFileInfo(path).isRelative() && !settings_.file.empty()) {
        const QString conf = PathText(QByteArray::fromStdString(settings_.file));
        file = QDir(QFileInfo(conf).absolutePath()).filePath(path);
    }
    auto loaded = LoadLimitsFile(LocalBytes(file).toStdString());
    // On failure the earlier limits and file stay in force; the message is kept, emitted and
    // returned.
    if (auto* message = std::get_if<std::string>(&loaded)) {
        limitsProblem_ = PathText(QByteArray::fromStdString(*message));
        emit limitsRefused(limitsProblem_);
        return limitsProblem_;
    }
    evaluator_ = LimitEvaluator(std::move(std::get<LimitSet>(loaded)));
    limitsFile_ = file;
    limitsProblem_.clear();
    CheckAllRecords();
    emit limitsChanged();
    return std::nullopt;
}

const FieldLimits* Session::LimitsOf(int field) const {
    // The first entry for the field wins.
    for (const FieldLimits& l : evaluator_.Limits().fields) {
        if (l.field == field) return &l;
    }
    return nullptr;
}

void Session::ForgetAlarms() {
    const bool had = !alarms_.entries.empty() || checked_ > 0;
    evaluator_.Reset();
    alarms_.Clear();
    checked_ = 0;
    // Counting every append up to now as seen keeps the next CheckNewRecords on its incremental
    // path.
    checkedAppends_ = Records().AppendCount;
    left_ = 0;
    // No signal when there was nothing to clear or no limits are loaded.
    if (had && !evaluator_.Empty()) emit alarmsChanged();
}

void Session::CheckAllRecords() {
    evaluator_.Reset();
    alarms_.Clear();
    checked_ = 0;
    // Makes every record held look newly appended: with AppendCount 120 and RecordCount 100 this
    // is 20, so the next check finds 100 appended beyond the 0 checked and checks them all.
    checkedAppends_ = Records().AppendCount - static_cast<std::uint64_t>(Records().RecordCount);
    CheckNewRecords();
    emit alarmsChanged();
}

void Session::CheckNewRecords() {
    const RecordStore& store = Records();
    // Each record appended since the last look lies past the ones checked;
    // anything else means records were replaced, and all are checked anew.
    const std::uint64_t appended = store.AppendCount - checkedAppends_;
    // For example, with 90 checked and 5 appends the store must hold 95. A paste that removes 3
    // records and adds 3 leaves 95 held with 95 checked, but 3 appended: 0 differs from 3, so all
    // are checked again.
    if (store.RecordCount < checked_ || static_cast<std::uint64_t>(store.RecordCount - checked_) != appended) {
        CheckAllRecords();
        return;
    }
    // Without limits there is nothing to evaluate, and the records only count as checked.
    if (evaluator_.Empty()) {
        checked_ = store.RecordCount;
        checkedAppends_ = store.AppendCount;
        return;
    }
    newEvents_.clear();
    // left_ + n keeps a record's number the same after earlier records have left the store.
    for (int n = checked_ + 1; n <= store.RecordCount; ++n) evaluator_.Check(store.Record(n), left_ + n, newEvents_);
    const bool checkedAny = store.RecordCount > checked_;
    checked_ = store.RecordCount;
    checkedAppends_ = store.AppendCount;
    alarms_.Add(newEvents_);
    // The status (values, violations) changes with every record checked.
    if (checkedAny) emit alarmsChanged();
}

void Session::Acknowledge(const std::vector<std::size_t>& entries) {
    for (std::size_t k : entries) alarms_.Acknowledge(k);
    // One signal for the whole batch.
    emit alarmsChanged();
}

void Session::AcknowledgeAll() {
    alarms_.AcknowledgeAll();
    emit alarmsChanged();
}

std::optional<int> Session::NextAlarmRecord(int after) const {
    // Searches the store for the first violation after record `after`.
    return NextViolationRecord(Records(), evaluator_.Limits(), after);
}

// ---------------------------------------------------------------------------
// Staleness

void Session::NoteBeacon() {
    lastBeacon_ = Now();
    // Staleness is measured from the last beacon.
    staleFrom_ = *lastBeacon_;
    SetStale(false);
}

void Session::CheckStale() {
    if (!model_.Live() || !staleFrom_.isValid()) return;
    // Computed in qint64, so a large staleMinutes cannot overflow int: 10 minutes give 600000 ms.
    SetStale(staleFrom_.msecsTo(Now()) >= qint64{settings_.staleMinutes} * 60 * 1000);
}

void Session::SetStale(bool stale) {
    // Listeners hear only real changes.
    if (stale == stale_) return;
    stale_ = stale;
    emit staleChanged(stale);
}

// ---------------------------------------------------------------------------
// Exports

std::optional<WriteResult> Session::WriteCsv() const {
    // Without a current file nothing is written.
    if (state_.CurrentFile.isEmpty()) return std::nullopt;
    // The CSV sits beside the current file, named from its bytes with ".csv".
    const std::string path = OutputPathFor(LocalBytes(state_.CurrentFile).toStdString(), ".csv");
    return WriteCsvFile(path, Records(), FieldTableCaptions(), forms_);
}

ExportOutcome Session::WriteReport(int record, const EditedTexts& edited) const {
    if (state_.CurrentFile.isEmpty()) return NothingWritten::NoInputFile;
    const RecordStore& store = Records();
    // Record numbers run from 1 to RecordCount.
    if (record < 1 || record > store.RecordCount) return NothingWritten::NoRecord;
    FieldRowTexts rows = ReportRowsOf(&store.Record(record), FileRegionalSettings(forms_));
    // Edited cells replace the computed values; unedited cells keep them.
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (edited[i]) rows.values[i] = *edited[i];
    }
    const std::string path = OutputPathFor(LocalBytes(state_.CurrentFile).toStdString(), ".tlm");
    return WriteTlmFile(path, rows);
}

PictureSaveResult Session::SavePicture(const QByteArray& bmp) const {
    // Without an input file there is no name to derive the picture path from.
    if (state_.CurrentFile.isEmpty()) return {false, QStringLiteral("no input file")};
    return SavePictureFile(bmp, PicturePath());
}

FieldRowTexts ReportRowsOf(const TelemetryRecord* record, const RegionalSettings& forms) {
    if (record) return ReportRows(*record, forms);
    // With no record, the rows come from an empty record so their captions stay, and every value
    // is blanked.
    FieldRowTexts rows = ReportRows(TelemetryRecord{}, forms);
    rows.values.fill(QString());
    return rows;
}

}  // namespace palux
