/*
 * Lists the usual install places of an Earth picture and returns the first path that loads as a
 * non-null QImage, or a null image when none loads.
 */
#include "map/earth_image.h"

namespace palux {

QStringList DefaultEarthImagePaths() {
    return {
        QStringLiteral("/usr/share/xplanet/images/earth.jpg"),
        QStringLiteral("/usr/local/share/xplanet/images/earth.jpg"),
    };
}

QImage LoadFirstImage(const QStringList& paths) {
    for (const QString& path : paths) {
        QImage image(path);
        if (!image.isNull()) return image;
    }
    return {};
}

}  // namespace palux
