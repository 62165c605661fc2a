#include "session/session.h"

#include "export/csv_writer.h"
#include "export/file_forms.h"
#include "export/output_names.h"
#include "export/tlm_report.h"
#include "live/last_link.h"
#include "paths/local_path.h"
#include "presentation/record_display.h"
#include "session/read_found.h"
#include "session/user_places.h"

namespace palux {

Session::Session(QObject* parent) : QObject(parent) {
    qRegisterMetaType<palux::ReadError>();
    Forward();
}

Session::~Session() { model_.Disconnect(); }

void Session::Forward() {
    TelemetryModel* m = &model_;
    connect(m, &TelemetryModel::recordsReset, this, [this] {
        // A live link keeps as many hex lines as records.
        hexLog_.Clear(model_.Live() ? std::size_t{kStoreCapacity} : 0);
        emit recordsReset();
    });
    connect(m, &TelemetryModel::hexLine, this, [this](const QByteArray& line) {
        hexLog_.Append(std::string_view(line.constData(), static_cast<std::size_t>(line.size())));
    });
    connect(m, &TelemetryModel::recordsAppended, this, &Session::recordsAppended);
    connect(m, &TelemetryModel::recordsLeft, this, &Session::recordsLeft);
    connect(m, &TelemetryModel::recordsLoaded, this, &Session::recordsLoaded);
    connect(m, &TelemetryModel::recordsPasted, this, &Session::recordsPasted);
    connect(m, &TelemetryModel::readStarted, this, &Session::readStarted);
    connect(m, &TelemetryModel::readFailed, this, &Session::readFailed);
    connect(m, &TelemetryModel::statusChanged, this, &Session::statusChanged);
    connect(m, &TelemetryModel::busyChanged, this, &Session::busyChanged);
    connect(m, &TelemetryModel::eventsDue, this, &Session::eventsDue);
    connect(m, &TelemetryModel::lineListed, this, &Session::lineListed);
    connect(m, &TelemetryModel::selectionChanged, this, &Session::selectionChanged);
    connect(m, &TelemetryModel::linkChanged, this, &Session::linkChanged);
    connect(m, &TelemetryModel::linkStopped, this, &Session::linkStopped);
}

// ---------------------------------------------------------------------------
// Settings

void Session::Configure(const AppSettings& settings, const QString& programFolder) {
    settings_ = settings;
    pictureFolder_ = settings.imagePath ? QString::fromStdString(*settings.imagePath)
                                        : DefaultPictureFolder(programFolder);
    places_.confLogPath = settings.logPath;
}

LinkSettings Session::LastLink() const {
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
    if (model_.LastReadFiles() == 0 || model_.Live()) return;
    const QString text = ReadFoundText(model_.LastReadTotals(), model_.LastReadFiles(), model_.Spacecraft());
    if (!text.isEmpty()) emit statusChanged(text);
}

bool Session::Open(const QStringList& paths) {
    Empty();
    Choose(paths);
    return ReadSelection();
}

bool Session::SwitchSpacecraft(std::uint8_t spacecraftId) {
    model_.SetSpacecraft(spacecraftId);
    const bool read = model_.Reread();
    ShowWhatWasFound();
    return read;
}

void Session::ScanPaste(std::string_view text) { model_.ScanPaste(text); }

int Session::PastedCount() const {
    const RecordStore& store = Records();
    int pasted = 0;
    for (int n = 1; n <= store.RecordCount; ++n) pasted += store.Record(n).Pasted ? 1 : 0;
    return pasted;
}

// ---------------------------------------------------------------------------
// Live link

void Session::Connect(const LinkSettings& link) {
    if (!lastLinkFile_.isEmpty()) SaveLastLink(lastLinkFile_, link);
    LiveOptions options;
    options.link = link;
    options.timings = places_.timings;
    options.spacecraftId = model_.Spacecraft();
    if (places_.log) {
        options.log = *places_.log;
    } else {
        options.log.folder = DefaultLogFolder(places_.confLogPath);
    }
    // Empties the store and the selection; the reception log becomes the current file.
    model_.MakeLink(options).Start();
}

void Session::Disconnect() { model_.Disconnect(); }

// ---------------------------------------------------------------------------
// Exports

std::optional<WriteResult> Session::WriteCsv() const {
    if (state_.CurrentFile.isEmpty()) return std::nullopt;
    const std::string path = OutputPathFor(LocalBytes(state_.CurrentFile).toStdString(), ".csv");
    return WriteCsvFile(path, Records(), FieldTableCaptions(), forms_);
}

ExportOutcome Session::WriteReport(int record, const EditedTexts& edited) const {
    if (state_.CurrentFile.isEmpty()) return NothingWritten::NoInputFile;
    const RecordStore& store = Records();
    if (record < 1 || record > store.RecordCount) return NothingWritten::NoRecord;
    FieldRowTexts rows = ReportRowsOf(&store.Record(record), FileRegionalSettings(forms_));
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (edited[i]) rows.values[i] = *edited[i];
    }
    const std::string path = OutputPathFor(LocalBytes(state_.CurrentFile).toStdString(), ".tlm");
    return WriteTlmFile(path, rows);
}

PictureSaveResult Session::SavePicture(const QByteArray& bmp) const {
    if (state_.CurrentFile.isEmpty()) return {false, QStringLiteral("no input file")};
    return SavePictureFile(bmp, PicturePath());
}

FieldRowTexts ReportRowsOf(const TelemetryRecord* record, const RegionalSettings& forms) {
    if (record) return ReportRows(*record, forms);
    FieldRowTexts rows = ReportRows(TelemetryRecord{}, forms);
    rows.values.fill(QString());
    return rows;
}

}  // namespace palux
