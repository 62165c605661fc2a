// The window's extras: the CSV and report menu items, the paste box, the
// window picture and the about window.
#include <array>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>

#include "app/about_window.h"
#include "paths/local_path.h"
#include "app/main_window.h"
#include "app/screenshot.h"
#include "decoding/cp1252.h"
#include "export/csv_writer.h"
#include "export/file_forms.h"
#include "export/output_names.h"
#include "export/tlm_report.h"
#include "presentation/record_display.h"

namespace palux {
namespace {

const QString kNoInputFile = QStringLiteral("no input file");
const QString kNoRecordShown = QStringLiteral("no record shown; no report written");

QString WriteStatusText(const WriteResult& result) {
    const QString path = PathText(QByteArray::fromStdString(result.path));
    if (result.ok) return path + QStringLiteral(" has been written");
    return QStringLiteral("Could not write ") + path + QStringLiteral(": ") + QString::fromStdString(result.reason);
}

QString PictureFailureText(const QString& path, const QString& reason) {
    return QStringLiteral("Could not save ") + (path.isEmpty() ? QStringLiteral("the picture") : path) +
           QStringLiteral(": ") + reason;
}

// The paste box's text as the reader takes it: one Windows-1252 byte per
// UTF-16 character, line breaks as CR LF. The box keeps no lone CR or LF:
// it turns every kind of line break into one of its own. A byte order mark
// at the start of a line, as text copied from a file saved with one brings
// along, is dropped: it cannot be seen, and would keep the line from
// beginning with "PALUXR".
std::string PasteBoxBytes(const QPlainTextEdit& box) {
    const QString text = box.document()->toRawText();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()) + 64);
    bool lineStart = true;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (lineStart && unit == QChar::ByteOrderMark) continue;
        lineStart = unit == QChar::ParagraphSeparator || unit == QChar::LineSeparator || unit == u'\n';
        if (lineStart) {
            bytes += "\r\n";
        } else if (ch.isSurrogate()) {
            bytes += '?';
        } else {
            bytes += static_cast<char>(Cp1252OfCodePoint(unit));
        }
    }
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------
// Exports

void MainWindow::OnWriteTlmFile() {
    const ExportOutcome outcome = session_.WriteReport(shownRecord_, EditedValueTexts());
    if (const auto* written = std::get_if<WriteResult>(&outcome)) {
        ShowStatus(WriteStatusText(*written));
        return;
    }
    ShowStatus(std::get<NothingWritten>(outcome) == NothingWritten::NoInputFile ? kNoInputFile : kNoRecordShown);
}

EditedTexts MainWindow::EditedValueTexts() const {
    const RecordStore& store = Records();
    const bool shown = shownRecord_ >= 1 && shownRecord_ <= store.RecordCount;
    EditedTexts edited;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const QString text = text1_[i]->text();
        const std::optional<QString> given =
            shown ? FieldDisplayText(static_cast<int>(i), store.Record(shownRecord_).Value[i], Forms()) : std::nullopt;
        if (given ? *given != text : !text.isEmpty()) edited[i] = text;
    }
    return edited;
}

void MainWindow::ShowWritten(const std::optional<WriteResult>& result) {
    ShowStatus(result ? WriteStatusText(*result) : kNoInputFile);
}

void MainWindow::OnChartSaved(const WriteResult& result) { ShowStatus(WriteStatusText(result)); }

void MainWindow::OnWriteCsvFile() { ShowWritten(session_.WriteCsv()); }

// ---------------------------------------------------------------------------
// Paste box

void MainWindow::OnPasteChanged() { session_.ScanPaste(PasteBoxBytes(*text5_)); }

// ---------------------------------------------------------------------------
// About window

void MainWindow::OnInfo() { infoWindow_ = ShowInfoWindow(this); }

// ---------------------------------------------------------------------------
// Window picture

void MainWindow::OnScreenshot() {
    const bool check1Shown = !check1_->isHidden();
    const bool command1Shown = !command1_->isHidden();
    const bool check3Shown = !check3_->isHidden();
    check1_->hide();
    check3_->hide();
    command1_->hide();
    PumpEvents();  // repaint without them
    picture2_->setPixmap(client_->grab());
    const QString path = session_.PicturePath();
    const PictureSaveResult saved = session_.SavePicture(BmpBytes(picture2_->pixmap().toImage()));
    ShowStatus(saved.ok ? path + QStringLiteral(" saved") : PictureFailureText(path, saved.reason));
    check1_->setVisible(check1Shown);
    check3_->setVisible(check3Shown);
    command1_->setVisible(command1Shown);
    if (!saved.ok) return;

    ScreenshotPlatform& platform = ScreenshotPlatformOf(*this);
    // Without the converter, the same PNG is made here; the box only when
    // neither way works.
    if (platform.startDetached(QString::fromLatin1(kConverterProgram), ConverterArguments(path)) ||
        SaveConverterLikePng(picture2_->pixmap().toImage(), ConvertedPicturePath(path)).ok) {
        ShowStatus(ConvertedStatusText(path));
    } else {
        platform.showInformation(QStringLiteral("nconvert.exe not found"), QStringLiteral("Error"));
    }
}

void MainWindow::ResizePicture2() {
    picture2_->setGeometry(0, 0, client_->width(), client_->height());
}

}  // namespace palux
