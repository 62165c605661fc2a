// palux-receive against a local TCP server that sends as fast as the socket
// takes the bytes:
//  - a burst of 10,000 beacons (the log generator's log), timed from the
//    connection being accepted to the program's exit, and checked to be
//    decoded and logged completely;
//  - 1,000,000 frames (that log sent again and again), with the program's
//    resident set sampled as they go, which must stay flat.
// Usage: receive_bench PALUX_RECEIVE [FRAMES_FOR_MEMORY]

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "local_tcp.h"
#include "mklog/log_generator.h"
#include "readers/kiss_reader.h"
#include "readers/reader_host.h"

namespace {

using Clock = std::chrono::steady_clock;

using palux::bench::Listen;
using palux::bench::SendAll;

// Returns the number after `key` in /proc/<pid>/status (VmRSS and VmHWM give kB there); std::stol
// skips the leading blanks and stops at " kB". Gives -1 when no line starts with `key`.
long ResidentKb(qint64 pid, const char* key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    }
    return -1;
}

// The caller owns the returned process. Standard output is discarded, while standard error stays
// captured for the summary line printed later.
QProcess* StartReceive(const QString& program, int port, const QString& log) {
    auto* p = new QProcess;
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(program, {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--once"),
                       QStringLiteral("--log"), log});
    p->waitForStarted();
    return p;
}

// CPU seconds that the threads of a running process have used so far.
double TaskCpuSeconds(qint64 pid) {
    namespace fs = std::filesystem;
    long long ns = 0;
    std::error_code error;
    // Adds up the first schedstat field of each thread (time on CPU in nanoseconds); the
    // error_code overload lets an unreadable task folder give 0 instead of throwing.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        long long run = 0;
        if (stat >> run) ns += run;
    }
    return static_cast<double>(ns) / 1e9;
}

// CPU seconds (user and system) of the children waited for so far.
double ChildCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    // RUSAGE_CHILDREN counts only children already waited for, so this is read before the start
    // and again after waitForFinished.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Burst(const QString& program, const palux::GeneratedLog& log, const QTemporaryDir& dir) {
    const double cpuBefore = ChildCpuSeconds();
    int port = 0;
    const int server = Listen(port);
    // Both are atomic because the sender thread writes them while the main thread runs.
    std::atomic<long long> acceptedNs{0};
    std::atomic<qint64> pid{0};
    // A plain double is enough here: the sender writes it and the main thread reads it only after
    // join.
    double cpuAtAccept = 0;  // the program's start-up and connecting
    std::thread sender([&] {
        const int client = ::accept(server, nullptr, nullptr);
        acceptedNs = Clock::now().time_since_epoch().count();
        while (pid == 0) std::this_thread::yield();
        cpuAtAccept = TaskCpuSeconds(pid);
        SendAll(client, log.bytes);
        ::close(client);
    });
    const QString logPath = dir.filePath(QStringLiteral("burst.kss"));
    std::unique_ptr<QProcess> p(StartReceive(program, port, logPath));
    pid = p->processId();
    // -1 waits with no timeout.
    p->waitForFinished(-1);
    const auto end = Clock::now().time_since_epoch().count();
    // Joining here, before acceptedNs and cpuAtAccept are read, makes the sender's writes visible.
    sender.join();
    ::close(server);
    const double seconds = static_cast<double>(end - acceptedNs) / 1e9;
    const double cpu = ChildCpuSeconds() - cpuBefore;  // start-up included
    const double mb = static_cast<double>(log.bytes.size()) / 1e6;

    auto state = std::make_unique<palux::DecoderState>();
    palux::NullReaderHost host;
    // The reception log the program wrote is decoded again here to check that every beacon was
    // logged.
    const auto summary = palux::LoadKissFile(logPath.toStdString(), *state, host);
    const QByteArray err = p->readAllStandardError();
    // Subtracting the CPU time used up to the accept leaves only the time spent receiving; for
    // example, 120 ms in total with 40 ms at accept gives 80 ms.
    const double burstCpu = cpu - cpuAtAccept;
    std::printf("burst of %ld beacons, %.2f MB over local TCP: %.1f ms from accept to exit, %.1f MB/s; "
                "CPU time from accept to exit %.1f ms, %.1f MB per CPU second (whole run with start-up %.1f ms); "
                "reception log read back: %ld beacons, exit code %d\n",
                log.counts.beacons[0], mb, seconds * 1e3, mb / seconds, burstCpu * 1e3, mb / burstCpu, cpu * 1e3,
                summary.beaconsDecoded, p->exitCode());
    // Splitting output that ends in a newline leaves an empty last element, so index size()-2 is
    // the last written line.
    std::printf("  %s", err.split('\n').at(err.split('\n').size() - 2).constData());
    std::printf("\n");
}

void Memory(const QString& program, const palux::GeneratedLog& log, long frames) {
    int port = 0;
    const int server = Listen(port);
    const long perLog = log.counts.frames;
    // Rounds up, so at least `frames` frames are sent: for example, 25 frames with a 10-frame log
    // give 3 rounds, so 30 frames go out.
    const long rounds = (frames + perLog - 1) / perLog;
    const double cpuBefore = ChildCpuSeconds();
    // Logging to /dev/null keeps the file out of the picture; only resident memory is watched.
    std::unique_ptr<QProcess> p(StartReceive(program, port, QStringLiteral("/dev/null")));
    const qint64 pid = p->processId();
    std::printf("memory of palux-receive over %ld frames (%ld rounds of a %ld-frame log):\n", rounds * perLog, rounds,
                perLog);
    const int client = ::accept(server, nullptr, nullptr);
    const auto start = Clock::now();
    for (long r = 1; r <= rounds; ++r) {
        SendAll(client, log.bytes);
        // Samples after the first round and then every rounds/10 rounds, using 1 when there are
        // fewer than 10 rounds so the modulo never divides by zero; for example, 96 rounds sample
        // at 1, 9, 18, …, 90.
        if (r == 1 || r % (rounds / 10 == 0 ? 1 : rounds / 10) == 0) {
            std::printf("  after %8ld frames sent: VmRSS %6ld kB, VmHWM %6ld kB\n", r * perLog, ResidentKb(pid, "VmRSS:"),
                        ResidentKb(pid, "VmHWM:"));
            std::fflush(stdout);
        }
    }
    ::close(client);
    ::close(server);
    // Both sockets are closed before the wait, so the program meets end of stream on its
    // connection.
    p->waitForFinished(-1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = ChildCpuSeconds() - cpuBefore;
    // The byte count is for whole rounds, so it can exceed the requested frame count.
    const double mb = static_cast<double>(log.bytes.size()) * static_cast<double>(rounds) / 1e6;
    const QByteArray err = p->readAllStandardError();
    std::printf("  %s\n", err.split('\n').at(err.split('\n').size() - 2).constData());
    std::printf("  %.1f MB in %.2f s from accept to exit: %.1f MB/s; CPU time %.2f s: %.1f MB per CPU second\n", mb,
                seconds, mb / seconds, cpu, mb / cpu);
}

}  // namespace

int main(int argc, char** argv) {
    // The QCoreApplication exists for the whole run, while QProcess starts and waits for the
    // children.
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: receive_bench PALUX_RECEIVE [FRAMES_FOR_MEMORY]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const long frames = argc > 2 ? std::stol(argv[2]) : 1000000;
    palux::LogOptions options;
    options.seed = 20161005;
    options.beacons = 10000;
    const palux::GeneratedLog log = palux::GenerateLog(options);
    QTemporaryDir dir;
    // Three bursts show how much the timing varies; each one writes burst.kss anew in the same
    // temporary folder.
    for (int k = 0; k < 3; ++k) Burst(program, log, dir);
    Memory(program, log, frames);
    return 0;
}
