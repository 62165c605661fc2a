#pragma once

#include <functional>

#include <QString>

#include "xvfb_checks.h"

namespace palux {
class MainWindow;
class Session;
}

namespace palux::test {

// Starts the program as main() does, with the log of argv[1] on its command
// line (argv: TEST LOG [PNG]). Once the window is shown and holds records,
// `drive` runs; `settleMs` later `inspect` gets the window, its session and the PNG path
// (empty without one), and the program ends. 0 when every Check passed.
int RunProgramOnLog(int argc, char** argv, const std::function<void(MainWindow&, Session&)>& drive,
                    const std::function<void(MainWindow&, Session&, const QString&)>& inspect, int settleMs);

}  // namespace palux::test
