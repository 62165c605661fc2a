#pragma once

#include <functional>

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace palux {

// Name of the window picture for the input file read last: its file name
// without "palux-1_" / "palux-2_", every "kss" turned into "bmp", and an
// extension of ".bmp" (another extension is replaced, a missing one added).
// Empty when there is no input file, so that nothing is written.
QString PictureFileName(const QString& currentFile);

// The picture folder (used as it stands) followed by the picture name;
// empty name, empty path.
QString PicturePath(const QString& imagePath, const QString& currentFile);

// Status text once the converter has been started: every "bmp" of the
// path turned into "png", then " converted and saved".
QString ConvertedStatusText(const QString& picturePath);

// The image converter and its arguments; the picture path is one argument,
// so a path with spaces reaches it whole.
inline constexpr char kConverterProgram[] = "nconvert";
QStringList ConverterArguments(const QString& picturePath);

// Outcome of saving the picture.
struct PictureSaveResult {
    bool ok = false;
    QString reason;  // empty when ok
};

// Saves the image as a BMP file at `path`, replacing an existing file only
// once the new one is complete.
PictureSaveResult SavePictureBmp(const QImage& image, const QString& path);

// What the screenshot needs of the platform besides the window, replaceable
// in tests: starting a program without waiting for it (false when it cannot
// be started) and an information message box (text, title).
struct ScreenshotPlatform {
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    std::function<void(const QString& text, const QString& title)> showInformation;
};

// The real thing: QProcess::startDetached and QMessageBox::information
// over `parent`.
ScreenshotPlatform DesktopScreenshotPlatform(QWidget* parent);

// The platform that `window`'s screenshot uses, kept in a child object of
// the window: the desktop one until a test replaces its parts.
ScreenshotPlatform& ScreenshotPlatformOf(QWidget& window);

}  // namespace palux
