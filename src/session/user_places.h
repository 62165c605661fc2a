#pragma once

#include <QString>

namespace palux {

// Where the program puts its pictures. An installed program's folder
// (/usr/bin) cannot be written, so the user's own folder stands in for it.
// (Where conf.ini is read: config/app_settings.h.)

// The picture folder when conf.ini sets none, ending in "/":
// `programFolder` when it can be written, else the user's pictures folder
// (QStandardPaths' PicturesLocation), which is made if it is missing.
QString DefaultPictureFolder(const QString& programFolder);

}  // namespace palux
