/*
 * Turns a window picture into BMP bytes or into a palette PNG shaped like the image converter's
 * output, and supplies the platform hooks that the screenshot uses. ConverterLikeImage counts the
 * picture's colours and builds a table with the grey at entry 0. It maps each pixel to its own
 * entry or the nearest other one, then makes entry 0 transparent. SaveConverterLikePng encodes
 * that image in memory and passes the bytes to SavePictureFile. ScreenshotPlatformOf keeps one
 * platform per window in a child object made on first request, so a test can replace its functions
 * before the screenshot runs.
 */
#include "app/screenshot.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QHash>
#include <QMessageBox>
#include <QProcess>
#include <QWidget>

namespace palux {
namespace {

// Holds a window's ScreenshotPlatform as one of its children.
class ScreenshotPlatformHolder : public QObject {
    Q_OBJECT
public:
    // Parented to the window, the holder is deleted with it, and its message box opens over that
    // same window.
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
    // A failed save may leave part of an encoding in the buffer, so it is cleared: callers get
    // either complete bytes or none.
    if (!image.save(&buffer, "BMP")) bmp.clear();
    return bmp;
}

QImage ConverterLikeImage(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb background = qRgb(240, 240, 240);
    // Every colour of the picture with how often it occurs.
    QHash<QRgb, qint64> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Alpha is forced to 0xFF, so colours that differ only in alpha count as one colour, as
        // they do again when pixels are mapped below.
        for (int x = 0; x < rgb.width(); ++x) ++counts[line[x] | 0xFF000000u];
    }
    // The background first, then the most frequent others.
    std::vector<std::pair<qint64, QRgb>> byCount;
    byCount.reserve(static_cast<std::size_t>(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The grey is left out of the ranking because it always takes entry 0.
        if (it.key() != background) byCount.emplace_back(it.value(), it.key());
    }
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        // Equal counts are ordered by colour value, so the same picture always gives the same
        // table.
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    // Up to 256 colours: all of them. More: the most frequent ones (the
    // window's flat colours) and a 6x6x6 colour cube, so that every colour
    // has an entry within 26 per channel.
    QList<QRgb> table{background};
    const bool few = byCount.size() < 256;
    // With 256 or more other colours the table holds at most 1 + 39 + 216 = 256 entries, so the
    // loop below adds colours only when some cube colours were already among the frequent ones.
    const std::size_t frequent = few ? byCount.size() : 39;
    for (std::size_t k = 0; k < frequent; ++k) table << byCount[k].second;
    if (!few) {
        for (int r = 0; r < 6; ++r) {
            for (int g = 0; g < 6; ++g) {
                for (int b = 0; b < 6; ++b) {
                    const QRgb c = qRgb(r * 51, g * 51, b * 51);
                    if (!table.contains(c)) table << c;
                }
            }
        }
        for (std::size_t k = frequent; k < byCount.size() && table.size() < 256; ++k) {
            if (!table.contains(byCount[k].second)) table << byCount[k].second;
        }
    }
    // Each colour's entry: its own, or the nearest one other than the grey,
    // which stays for the grey alone (it becomes transparent).
    QHash<QRgb, uchar> entryOf;
    for (qsizetype k = 0; k < table.size(); ++k) entryOf.insert(table[k], static_cast<uchar>(k));
    const auto nearest = [&table](QRgb c) {
        // The search starts at 1, so only the grey itself gets entry 0; a pixel of 241,240,240
        // takes the nearest other entry.
        int best = 1;
        long bestDistance = -1;
        for (qsizetype k = 1; k < table.size(); ++k) {
            const long dr = qRed(c) - qRed(table[k]), dg = qGreen(c) - qGreen(table[k]), db = qBlue(c) - qBlue(table[k]);
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = static_cast<int>(k);
            }
        }
        return static_cast<uchar>(best);
    };
    QImage indexed(rgb.size(), QImage::Format_Indexed8);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = in[x] | 0xFF000000u;
            auto found = entryOf.constFind(c);
            // Each new colour's nearest entry is stored in entryOf, so the linear search runs once
            // per distinct colour rather than once per pixel.
            if (found == entryOf.cend()) found = entryOf.insert(c, nearest(c));
            out[x] = *found;
        }
    }
    table[0] = qRgba(240, 240, 240, 0);  // the background is transparent
    indexed.setColorTable(table);
    return indexed;
}

QString ConvertedPicturePath(const QString& bmpPath) {
    const qsizetype dot = bmpPath.lastIndexOf(u'.');
    const qsizetype slash = bmpPath.lastIndexOf(u'/');
    // A dot counts only after the last slash: "a.d/shot.bmp" gives "a.d/shot.png", and "a.d/shot"
    // gives "a.d/shot.png".
    return (dot > slash ? bmpPath.left(dot) : bmpPath) + QStringLiteral(".png");
}

PictureSaveResult SaveConverterLikePng(const QImage& image, const QString& pngPath) {
    if (image.isNull()) return {false, QStringLiteral("no picture")};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is made in memory first, so a failed encoding writes no file at all.
    if (!ConverterLikeImage(image).save(&buffer, "PNG")) return {false, QStringLiteral("cannot make a PNG")};
    return SavePictureFile(png, pngPath);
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
    // Only direct children are searched, so a holder that belongs to a child widget is never taken
    // as this window's.
    auto* holder = window.findChild<ScreenshotPlatformHolder*>(QString(), Qt::FindDirectChildrenOnly);
    if (!holder) holder = new ScreenshotPlatformHolder(window);
    return holder->platform;
}

}  // namespace palux

#include "screenshot.moc"
