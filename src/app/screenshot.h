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
