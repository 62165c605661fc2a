#include "app/screenshot.h"

#include <QBuffer>
#include <QMessageBox>
#include <QProcess>
#include <QWidget>


namespace palux {
namespace {

// Holds a window's ScreenshotPlatform as one of its children.
class ScreenshotPlatformHolder : public QObject {
    Q_OBJECT
public:
    explicit ScreenshotPlatformHolder(QWidget& window)
        : QObject(&window), platform(DesktopScreenshotPlatform(&window)) {}
    ScreenshotPlatform platform;
};

}  // namespace

QByteArray BmpBytes(const QImage& image) {
    QByteArray bmp;
    if (image.isNull()) return bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) bmp.clear();
    return bmp;
}

ScreenshotPlatform DesktopScreenshotPlatform(QWidget* parent) {
    ScreenshotPlatform platform;
    platform.startDetached = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    platform.showInformation = [parent](const QString& text, const QString& title) {
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
    };
    return platform;
}

ScreenshotPlatform& ScreenshotPlatformOf(QWidget& window) {
    auto* holder = window.findChild<ScreenshotPlatformHolder*>(QString(), Qt::FindDirectChildrenOnly);
    if (!holder) holder = new ScreenshotPlatformHolder(window);
    return holder->platform;
}

}  // namespace palux

#include "screenshot.moc"
