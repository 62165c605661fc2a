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

void SetStatusLine(QLineEdit* line, const QString& text) {
    line->setText(text);
    line->setCursorPosition(0);
}

// A caption as set, without the "&" mnemonic markers a style may add.
QString PlainCaption(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // "&&" stands for one "&"; a single "&" marks the next letter.
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                plain += u'&';
                ++i;
            }
            continue;
        }
        plain += text[i];
    }
    return plain;
}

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

// A value box's text as the report writes it: a text that the record
// display wrote in the window's forms is written again in the report's
// (they differ when the window's cannot be written in Windows-1252); a text
// the user typed stays as it is.
QString ReportValueText(int field, const QString& shown, double value, const RegionalSettings& window,
                        const RegionalSettings& report) {
    const std::optional<QString> inWindow = FieldDisplayText(field, value, window);
    if (!inWindow || *inWindow != shown) return shown;
    return FieldDisplayText(field, value, report).value_or(shown);
}

}  // namespace

// ---------------------------------------------------------------------------
// Exports

void MainWindow::OnWriteTlmFile() {
    if (state_.CurrentFile.isEmpty()) {
        SetStatusLine(text4_, kNoInputFile);
        return;
    }
    const RegionalSettings reportForms = FileRegionalSettings(locale_);
    const bool sameForms = reportForms.numbers == locale_.numbers && reportForms.dates == locale_.dates;
    const RecordStore& store = state_.decoder->Store;
    FieldRowTexts rows;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        rows.names[i] = PlainCaption(option1_[i]->text());
        rows.values[i] = text1_[i]->text();  // as it stands, edited or not
        if (!sameForms && shownRecord_ > 0) {
            rows.values[i] = ReportValueText(static_cast<int>(i), rows.values[i], store.Record(shownRecord_).Value[i],
                                             locale_, reportForms);
        }
        rows.units[i] = label1_[i]->text();
    }
    const std::string path = OutputPathFor(LocalBytes(state_.CurrentFile).toStdString(), ".tlm");
    SetStatusLine(text4_, WriteStatusText(WriteTlmFile(path, rows)));
}

void MainWindow::OnChartSaved(const WriteResult& result) { SetStatusLine(text4_, WriteStatusText(result)); }

void MainWindow::OnWriteCsvFile() {
    if (state_.CurrentFile.isEmpty()) {
        SetStatusLine(text4_, kNoInputFile);
        return;
    }
    std::array<QString, kFieldCount> captions;
    for (std::size_t i = 0; i < kFieldCount; ++i) captions[i] = PlainCaption(option1_[i]->text());
    const std::string path = OutputPathFor(LocalBytes(state_.CurrentFile).toStdString(), ".csv");
    SetStatusLine(text4_, WriteStatusText(WriteCsvFile(path, state_.decoder->Store, captions, locale_)));
}

// ---------------------------------------------------------------------------
// Paste box

void MainWindow::OnPasteChanged() {
    model_.ScanPaste(PasteBoxBytes(*text5_));
}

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
    const QString path = PicturePath(state_.ImagePath, state_.CurrentFile);
    const PictureSaveResult saved = state_.CurrentFile.isEmpty()
                                        ? PictureSaveResult{false, kNoInputFile}
                                        : SavePictureBmp(picture2_->pixmap().toImage(), path);
    SetStatusLine(text4_, saved.ok ? path + QStringLiteral(" saved") : PictureFailureText(path, saved.reason));
    check1_->setVisible(check1Shown);
    check3_->setVisible(check3Shown);
    command1_->setVisible(command1Shown);
    if (!saved.ok) return;

    ScreenshotPlatform& platform = ScreenshotPlatformOf(*this);
    if (platform.startDetached(QString::fromLatin1(kConverterProgram), ConverterArguments(path))) {
        SetStatusLine(text4_, ConvertedStatusText(path));
    } else {
        platform.showInformation(QStringLiteral("nconvert.exe not found"), QStringLiteral("Error"));
    }
}

void MainWindow::ResizePicture2() {
    picture2_->setGeometry(0, 0, client_->width(), client_->height());
}

}  // namespace palux
