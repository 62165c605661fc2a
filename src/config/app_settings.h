#pragma once

#include <QString>
#include <QStringList>

#include "config/conf_ini.h"

namespace palux {

// Where the programs read conf.ini: beside the program file when there is
// such a file, else in the user's configuration folder,
// $XDG_CONFIG_HOME/palux-decoder/conf.ini (~/.config/palux-decoder/conf.ini).
// An installed program's folder (/usr/bin) holds no conf.ini, so the window,
// palux-receive and palux-decode all find the user's one.
QString ConfIniPath(const QString& programFolder);

// The settings of the conf.ini at `path`. Its text is UTF-8, or else
// Windows-1252 as older editors write it. A missing file gives the defaults;
// one that exists but cannot be read gives them with a problem that says so.
AppSettings ReadAppSettings(const QString& path);

// The one lookup: ReadAppSettings(ConfIniPath(programFolder)); the folder of
// the running program when `programFolder` is empty.
AppSettings LoadAppSettings(const QString& programFolder = {});

// The paragraph of a program's --help (and so of its manual page) that says
// where conf.ini is read and which of its keys `program` takes.
QString ConfIniHelp(const QString& program, const QStringList& keys);

}  // namespace palux
