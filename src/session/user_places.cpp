#include "session/user_places.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace palux {

QString DefaultPictureFolder(const QString& programFolder) {
    if (QFileInfo(programFolder).isWritable()) return programFolder + QLatin1Char('/');
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) return programFolder + QLatin1Char('/');  // no home folder
    // A missing folder would make every picture fail; a failure here shows
    // at the first picture, with its reason.
    QDir().mkpath(pictures);
    return pictures + QLatin1Char('/');
}

}  // namespace palux
