#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace palux {

class MainWindow;
class Session;

// Names the running application as the desktop knows it: the name (which
// also names the user's configuration folder), the version, and the desktop
// entry's id, by which the window's task-bar icon is found.
void SetApplicationIdentity();

// The program: --help and --version printed without a window; else the
// application object, the main window (shown), the log files named on the
// command line read as if chosen in the Open dialog (an unknown option
// ends the program with exit status 2), and the event loop until the
// window closes. `started`, when given, is called
// with the shown window and its session before the loop runs.
// The window remembers its view in DefaultViewMemoryPath(), or in
// `viewMemoryFile` when given (empty: nowhere, as tests want it).
int RunDecoder(int argc, char** argv, const std::function<void(MainWindow&, Session&)>& started = {},
               const std::optional<QString>& viewMemoryFile = std::nullopt);

}  // namespace palux
