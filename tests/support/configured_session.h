#pragma once

#include <QString>

#include "config/app_settings.h"
#include "session/session.h"

namespace palux::test {

// Configures `session` as the program does at start with `folder` as the
// program's folder: the conf.ini there (else the user's) and the picture
// folder that follows from it.
inline void ConfigureIn(Session& session, const QString& folder) {
    session.Configure(LoadAppSettings(folder), folder);
}

}  // namespace palux::test
