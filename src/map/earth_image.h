#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace palux {

// Where the equirectangular Earth picture of Debian's xplanet-images package
// may lie, in the order they are tried.
QStringList DefaultEarthImagePaths();

// The first of the paths that loads as a picture, or a null image.
QImage LoadFirstImage(const QStringList& paths);

}  // namespace palux
