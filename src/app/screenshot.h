#pragma once

#include <functional>

#include <QImage>
#include <QString>
#include <QStringList>

#include "session/picture_name.h"

class QWidget;

namespace palux {

// The BMP bytes of `image`; empty when it cannot be encoded.
QByteArray BmpBytes(const QImage& image);

// The picture as the image converter makes it when asked for "-colors 256
// -transpcolor 240 240 240": at most 256 colours in a colour table, in which
// the window's background grey 240,240,240 is transparent. A picture of
// more colours keeps the grey, its most frequent colours and a colour
// cube, each pixel taking the nearest of them.
QImage ConverterLikeImage(const QImage& image);

// Where the converter puts the PNG of a picture: beside it, its extension
// ".bmp" replaced by ".png".
QString ConvertedPicturePath(const QString& bmpPath);

// Writes the PNG of ConverterLikeImage(image) at `pngPath` when no image
// converter can be started; replaces an existing file only once the new
// one is complete.
PictureSaveResult SaveConverterLikePng(const QImage& image, const QString& pngPath);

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
