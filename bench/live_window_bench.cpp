// The window connected to a KISS server on local TCP that sends a burst of
// beacons as fast as the socket takes them: how long the event loop goes
// without answering (the longest gap between the ticks of a 1 ms timer)
// while the window decodes, logs and shows them, the whole time, and the
// process's memory once the store is full and at the end (the window keeps
// the newest 10,000 records, so memory should stay flat past them).
// Usage: live_window_bench [BEACONS]   (10,000 when not given)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <time.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include "config/app_settings.h"
#include "app/main_window.h"
#include "live/live_receiver.h"
#include "local_tcp.h"
#include "mklog/log_generator.h"
#include "readers/beacon_sink.h"
#include "readers/kiss_reader.h"
#include "readers/reader_host.h"
#include "session/session.h"

namespace {

// CPU time of the calling thread: on a busy machine the wall-clock gaps
// include the time other programs had the processor; this is the window's own.
double ThreadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Resident memory of this process in MB.
double ResidentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// Beacons of PALUX-1 in a log, however many.
long LoggedBeacons(const QString& path) {
    class Counter : public palux::BeaconSink {
    public:
        std::optional<palux::Error> TakeBeacon(const palux::FrameState&, std::uint64_t) override {
            ++count;
            return std::nullopt;
        }
        bool WantsHex() const override { return false; }
        long count = 0;
    } counter;
    palux::FrameState frame;
    palux::NullReaderHost host;
    palux::LoadKissFile(path.toStdString(), frame, host, counter);
    return counter.count;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    using Clock = std::chrono::steady_clock;
    QTemporaryDir dir;
    palux::LogOptions o;
    o.seed = 20161005;
    o.beacons = argc > 1 ? std::atol(argv[1]) : 10000;
    const palux::GeneratedLog log = palux::GenerateLog(o);
    const long beacons = log.counts.beacons[0];

    int port = 0;
    const int server = palux::bench::Listen(port);
    std::thread sender([&] {
        const int client = ::accept(server, nullptr, nullptr);
        palux::bench::SendAll(client, log.bytes);
        ::close(client);
    });

    palux::Session session;
    palux::LinkPlaces places;
    places.log = palux::ReceptionLogPlace{QString(), dir.filePath(QStringLiteral("burst.kss"))};
    session.SetLinkPlaces(places);
    palux::LinkSettings link;
    link.port = static_cast<quint16>(port);
    session.Configure(palux::LoadAppSettings(dir.path()), dir.path());
    palux::StartupOptions options;
    options.showCritical = [](const QString&) {};
    options.linkChooser = [link](QWidget*, const palux::LinkSettings&) { return std::optional(link); };
    palux::MainWindow window(session, options);
    QScrollBar* scroll = window.findChild<QScrollBar*>(QStringLiteral("HScroll1"));
    window.show();
    // The window's first paint is not part of the burst.
    for (const Clock::time_point until = Clock::now() + std::chrono::milliseconds(300); Clock::now() < until;) {
        app.processEvents();
    }

    const double startMb = ResidentMb();
    double fullMb = 0;  // when the store first held 10,000 records
    double peakAfterFullMb = 0;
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
            std::printf("gap %.1f ms at %.0f ms, received %lld\n", std::chrono::duration<double, std::milli>(now - last).count(),
                        std::chrono::duration<double, std::milli>(now - start).count(), session.LiveReceived());
        last = now;
        if (session.Records().RecordCount >= palux::kStoreCapacity) {
            const double mb = ResidentMb();
            if (fullMb == 0) fullMb = mb;
            peakAfterFullMb = std::max(peakAfterFullMb, mb);
        }
        // Done when every beacon has been received and the display shows the newest.
        if (session.LiveReceived() == beacons && scroll->maximum() == std::min<long>(beacons, palux::kStoreCapacity) &&
            scroll->value() == scroll->maximum()) {
            app.quit();
        }
    });
    tick.start();
    const Clock::time_point connectStart = Clock::now();
    // A click's work, before the burst: not a gap of the burst.
    window.findChild<QAction*>(QStringLiteral("MenuConnect"))->trigger();
    const double connectMs = std::chrono::duration<double, std::milli>(Clock::now() - connectStart).count();
    last = Clock::now();
    lastCpu = ThreadCpuMs();
    QTimer::singleShot(300000, &app, &QApplication::quit);
    app.exec();
    const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const long received = static_cast<long>(session.LiveReceived());
    const long shown = scroll->maximum();
    const double endMb = ResidentMb();
    window.findChild<QAction*>(QStringLiteral("MenuDisconnect"))->trigger();
    sender.join();
    ::close(server);
    // Logged completely as well as received.
    const long logged = LoggedBeacons(dir.filePath(QStringLiteral("burst.kss")));
    std::printf("window, burst of %ld beacons (%.2f MB) over local TCP: %ld received, %ld held, in %.0f ms; "
                "longest gap between 1 ms timer ticks %.1f ms, of which the window's own CPU time at most %.1f ms "
                "(Connect itself took %.1f ms); reception log read back: %ld beacons\n",
                beacons, static_cast<double>(log.bytes.size()) / 1e6, received, shown, total,
                std::chrono::duration<double, std::milli>(longest).count(), longestCpu, connectMs, logged);
    std::printf("memory (resident): %.1f MB before Connect, %.1f MB when the store was first full, "
                "at most %.1f MB after, %.1f MB at the end\n",
                startMb, fullMb, peakAfterFullMb, endMb);
    return received == beacons && logged == beacons ? 0 : 1;
}
