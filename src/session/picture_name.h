#pragma once

#include <QString>
#include <QStringList>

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

// Writes BMP bytes at `path`, replacing an existing file only once the new
// one is complete.
PictureSaveResult SavePictureFile(const QByteArray& bmp, const QString& path);

}  // namespace palux
