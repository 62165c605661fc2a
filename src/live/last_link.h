#pragma once

#include <QString>

#include "live/link_settings.h"

namespace palux {

// The last link chosen, kept in an ini file between runs (the defaults when
// there is none, or when it holds a port or baud rate that cannot be used).
LinkSettings LoadLastLink(const QString& iniPath);
void SaveLastLink(const QString& iniPath, const LinkSettings& link);
// link.ini in the user's configuration folder for this program.
QString DefaultLinkIniPath();

}  // namespace palux
