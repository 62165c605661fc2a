/*
 * Starts the program and polls it the same way as RunProgramOnLog, but with no drive step. The
 * program and log arguments are passed in unchanged, and the value ready returns becomes the event
 * loop's exit code.
 */
#include "xvfb_window.h"

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QTimer>
#include <QWindow>

#include "app/main_window.h"
#include "app/run_decoder.h"

namespace palux::test {

int RunWithLogShown(char* program, char* log, int settleMs, std::function<int(MainWindow&, Session&)> ready) {
    std::vector<char*> args{program, log, nullptr};
    int count = 2;
    return RunDecoder(count, args.data(), [&](MainWindow& w, Session& session) {
        auto* poll = new QTimer(&w);
        auto waited = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, &w, [&w, &session, poll, waited, settleMs, ready] {
            const bool shown = w.windowHandle() && w.windowHandle()->isExposed() && session.Decoder().Store.RecordCount > 0;
            // After 100 polls of 100 ms the wait gives up and ready runs anyway, so a window that
            // never shows does not keep the test waiting forever.
            if (!shown && ++*waited < 100) return;
            poll->stop();
            QTimer::singleShot(settleMs, &w, [&w, &session, ready] { QCoreApplication::exit(ready(w, session)); });
        });
        poll->start(100);
    }, QString());  // the tests remember nothing between runs
}

}  // namespace palux::test
