#pragma once

#include <memory>

#include <QLocale>
#include <QString>
#include <QStringList>

#include "configured_session.h"
#include "app/main_window.h"
#include "session/session.h"
#include "window_controls.h"

namespace palux::test {

// The window as the window tests start it on `session`: `folder` as its
// program folder, the C locale, and the messages it would show in a box
// collected in `messages` (emptied here). Other seams come in `options`.
inline std::unique_ptr<MainWindow> MakeTestWindow(Session& session, const QString& folder, QStringList& messages,
                                                  StartupOptions options = {}) {
    session.SetForms(QLocale::c());
    messages.clear();
    ConfigureIn(session, folder);
    options.showCritical = [&messages](const QString& text) { messages << text; };
    return std::make_unique<MainWindow>(session, options);
}

}  // namespace palux::test
