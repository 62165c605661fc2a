#pragma once

#include <functional>

namespace palux {

class MainWindow;

// The program: the application object, the main window (shown), the log
// files named on the command line read as if chosen in the Open dialog, and
// the event loop until the window closes. `started`, when given, is called
// with the shown window before the loop runs.
int RunDecoder(int argc, char** argv, const std::function<void(MainWindow&)>& started = {});

}  // namespace palux
