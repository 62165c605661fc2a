// The window connected to a KISS server on local TCP that sends a burst of
// 10,000 beacons as fast as the socket takes them: how long the event loop
// goes without answering (the longest gap between the ticks of a 1 ms
// timer) while the window decodes, logs and shows them, and the whole time.
// Usage: live_window_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <time.h>

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include "app/main_window.h"
#include "live/live_receiver.h"
#include "local_tcp.h"
#include "mklog/log_generator.h"
#include "readers/kiss_reader.h"
#include "readers/reader_host.h"

namespace {

// CPU time of the calling thread: on a busy machine the wall-clock gaps
// include the time other programs had the processor; this is the window's own.
double ThreadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    using Clock = std::chrono::steady_clock;
    QTemporaryDir dir;
    palux::LogOptions o;
    o.seed = 20161005;
    o.beacons = 10000;
    const palux::GeneratedLog log = palux::GenerateLog(o);
    const long beacons = log.counts.beacons[0];

    int port = 0;
    const int server = palux::bench::Listen(port);
    std::thread sender([&] {
        const int client = ::accept(server, nullptr, nullptr);
        palux::bench::SendAll(client, log.bytes);
        ::close(client);
    });

    palux::MainWindow window(palux::StartupOptions{dir.path(), {}});
    window.SetMessageSink([](const QString&) {});
    window.SetReceptionLogPlace(palux::ReceptionLogPlace{QString(), dir.filePath(QStringLiteral("burst.kss"))});
    window.show();
    // The window's first paint is not part of the burst.
    for (const Clock::time_point until = Clock::now() + std::chrono::milliseconds(300); Clock::now() < until;) {
        app.processEvents();
    }

    Clock::duration longest{};
    double longestCpu = 0;
    double lastCpu = 0;
    Clock::time_point last = Clock::now();
    const Clock::time_point start = last;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, now - last);
        const double cpu = ThreadCpuMs();
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        lastCpu = cpu;
        if (qEnvironmentVariableIsSet("GAPS") && now - last > std::chrono::milliseconds(20))
            std::printf("gap %.1f ms at %.0f ms, shown %d\n", std::chrono::duration<double, std::milli>(now - last).count(),
                        std::chrono::duration<double, std::milli>(now - start).count(), window.HScroll1()->maximum());
        last = now;
        // Done when every beacon is shown.
        if (window.HScroll1()->maximum() == beacons) app.quit();
    });
    tick.start();
    palux::LinkSettings link;
    link.port = static_cast<quint16>(port);
    const Clock::time_point connectStart = Clock::now();
    window.ConnectTo(link);  // a click's work, before the burst: not a gap of the burst
    const double connectMs = std::chrono::duration<double, std::milli>(Clock::now() - connectStart).count();
    last = Clock::now();
    lastCpu = ThreadCpuMs();
    QTimer::singleShot(120000, &app, &QApplication::quit);
    app.exec();
    const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const long shown = window.HScroll1()->maximum();
    window.Disconnect();
    sender.join();
    ::close(server);
    // Logged completely as well as shown.
    auto readBack = std::make_unique<palux::DecoderState>();
    palux::NullReaderHost host;
    const long logged =
        palux::LoadKissFile(dir.filePath(QStringLiteral("burst.kss")).toStdString(), *readBack, host).beaconsDecoded;
    std::printf("window, burst of %ld beacons (%.2f MB) over local TCP: %ld shown in %.0f ms; "
                "longest gap between 1 ms timer ticks %.1f ms, of which the window's own CPU time at most %.1f ms "
                "(Connect itself took %.1f ms); reception log read back: %ld beacons\n",
                beacons, static_cast<double>(log.bytes.size()) / 1e6, shown, total,
                std::chrono::duration<double, std::milli>(longest).count(), longestCpu, connectMs, logged);
    return shown == beacons && logged == beacons ? 0 : 1;
}
