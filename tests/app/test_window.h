#pragma once

#include <memory>

#include <QLocale>
#include <QString>
#include <QStringList>

#include "app/main_window.h"

namespace palux::test {

// The window as the window tests start it: `folder` as its program folder,
// the C locale, and the messages it would show in a box collected in
// `messages` (emptied here).
inline std::unique_ptr<MainWindow> MakeTestWindow(const QString& folder, QStringList& messages) {
    auto window = std::make_unique<MainWindow>(StartupOptions{folder, {}});
    window->SetDisplayLocale(QLocale::c());
    messages.clear();
    window->SetMessageSink([&messages](const QString& text) { messages << text; });
    return window;
}

}  // namespace palux::test
