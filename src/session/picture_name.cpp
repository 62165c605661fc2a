#include "session/picture_name.h"

#include <algorithm>

#include "paths/local_path.h"
#include "export/atomic_file.h"

namespace palux {
namespace {

const QString kPictureExtension = QStringLiteral(".bmp");

// The part after the last "/" or "\".
QString FileNameOf(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

// Gives the name the ".bmp" extension: an existing extension is replaced,
// a name without "." gets it appended.
QString WithPictureExtension(const QString& name) {
    if (name.endsWith(kPictureExtension)) return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)) + kPictureExtension;
}

}  // namespace

QString PictureFileName(const QString& currentFile) {
    QString name = FileNameOf(currentFile);
    name.remove(QStringLiteral("palux-1_"), Qt::CaseSensitive);
    name.remove(QStringLiteral("palux-2_"), Qt::CaseSensitive);
    name.replace(QStringLiteral("kss"), QStringLiteral("bmp"), Qt::CaseSensitive);
    if (name.isEmpty()) return {};
    name = WithPictureExtension(name);
    // A name that is nothing but the extension would be a hidden, nameless file.
    return name == kPictureExtension ? QString() : name;
}

QString PicturePath(const QString& imagePath, const QString& currentFile) {
    const QString name = PictureFileName(currentFile);
    return name.isEmpty() ? QString() : imagePath + name;
}

QString ConvertedStatusText(const QString& picturePath) {
    QString png = picturePath;
    png.replace(QStringLiteral("bmp"), QStringLiteral("png"), Qt::CaseSensitive);
    return png + QStringLiteral(" converted and saved");
}

QStringList ConverterArguments(const QString& picturePath) {
    return {QStringLiteral("-out"),  QStringLiteral("png"), QStringLiteral("-transpcolor"),
            QStringLiteral("240"),   QStringLiteral("240"), QStringLiteral("240"),
            QStringLiteral("-colors"), QStringLiteral("256"), QStringLiteral("-quiet"),
            QStringLiteral("-D"),    picturePath};
}

PictureSaveResult SavePictureFile(const QByteArray& bmp, const QString& path) {
    if (path.isEmpty()) return {false, QStringLiteral("no file name")};
    if (bmp.isEmpty()) return {false, QStringLiteral("no picture")};
    // Written by the path's bytes, which a name that is not UTF-8 needs.
    const WriteResult written = WriteFileAtomically(LocalBytes(path).toStdString(), bmp.toStdString());
    if (!written.ok) return {false, QString::fromStdString(written.reason)};
    return {true, {}};
}

}  // namespace palux
