#pragma once

#include <QString>

namespace palux {

// Where the program reads conf.ini and puts its pictures. An installed
// program's folder (/usr/bin) holds no conf.ini and cannot be written, so
// the user's own folders stand in for it.

// conf.ini in `programFolder` when there is such a file, else conf.ini in the
// user's configuration folder for this program (QStandardPaths'
// AppConfigLocation, e.g. ~/.config/palux-decoder/conf.ini).
QString ConfIniPath(const QString& programFolder);

// The picture folder when conf.ini sets none, ending in "/":
// `programFolder` when it can be written, else the user's pictures folder
// (QStandardPaths' PicturesLocation), which is made if it is missing.
QString DefaultPictureFolder(const QString& programFolder);

}  // namespace palux
