/*
 * Runs the decoder program on a two-argument copy of the command line. It polls the window every
 * 100 ms until the window is exposed and holds records, or until 100 polls have passed. It then
 * runs drive, waits settleMs, runs inspect, and ends the event loop with 1 if any Check has
 * failed.
 */
#include "xvfb_program.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>

#include "app/main_window.h"
#include "app/run_decoder.h"

namespace palux::test {
int RunProgramOnLog(int argc, char** argv, const std::function<void(MainWindow&, Session&)>& drive,
                    const std::function<void(MainWindow&, Session&, const QString&)>& inspect, int settleMs) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LOG [PNG]\n", argv[0]);
        return 2;
    }
    const QString png = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    std::string program = argv[0];
    std::string logArg = argv[1];
    // The arguments are copied into owned strings with a null terminator and a count of 2, so the
    // PNG argument never reaches the program.
    std::vector<char*> args{program.data(), logArg.data(), nullptr};
    int count = 2;

    const int result = RunDecoder(count, args.data(), [&](MainWindow& w, Session& session) {
        auto* poll = new QTimer(&w);
        // The counter is shared, so every call of the timeout lambda sees the same count. After
        // 100 polls the steps go ahead even if the window is not ready.
        auto waited = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, &w, [&w, &session, poll, waited, png, drive, inspect, settleMs] {
            const bool ready = w.windowHandle() && w.windowHandle()->isExposed() && session.Decoder().Store.RecordCount > 0;
            if (!ready && ++*waited < 100) return;
            poll->stop();
            drive(w, session);
            QTimer::singleShot(settleMs, &w, [&w, &session, png, inspect] {
                inspect(w, session, png);
                QCoreApplication::exit(CheckFailures() == 0 ? 0 : 1);
            });
        });
        poll->start(100);
    }, QString());  // the tests remember nothing between runs
    std::fprintf(stderr, "%s\n", result == 0 ? "all passed" : "failed");
    return result;
}

}  // namespace palux::test
