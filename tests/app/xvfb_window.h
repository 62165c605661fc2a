#pragma once

#include <functional>

namespace palux {
class MainWindow;
class Session;
}

namespace palux::test {

// Runs the program as main() does with argv[1] (a log) on its command line,
// waits until its window is on the screen and the log has been read, and
// after `settleMs` (for the chart to draw) calls `ready`, whose result is
// the exit code. Returns that code.
int RunWithLogShown(char* program, char* log, int settleMs, std::function<int(MainWindow&, Session&)> ready);

}  // namespace palux::test
