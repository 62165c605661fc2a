// palux-receive: live reception from a KISS TNC without a window.

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include <QCoreApplication>
#include <QLocale>
#include <QSocketNotifier>
#include <QTimer>

#include "config/app_settings.h"
#include "decoding/field_table.h"
#include "limits/limit_evaluator.h"
#include "limits/limits_loader.h"
#include "live/live_receiver.h"
#include "model/telemetry_model.h"
#include "network/sids.h"
#include "network/sids_share.h"
#include "presentation/number_text.h"
#include "receive/alarm_output.h"
#include "receive/csv_append.h"
#include "receive/receive_options.h"
#include "timeseries/alarm_points.h"
#include "timeseries/influx_queue.h"
#include "timeseries/line_protocol.h"

namespace palux {
namespace {

// kExitUsage is also returned below for a CSV, limits or InfluxDB setting that cannot be used, not
// only for bad arguments.
constexpr int kExitOk = 0;
constexpr int kExitNoConnection = 1;
constexpr int kExitUsage = 2;
// AppendBeaconLine reads record.Value at this index; a value that HasValue rejects makes the line
// read "cut short".
constexpr std::size_t kBatteryField = 93;  // "Battery Volt"
constexpr int kInfluxFlushMs = 5000;       // for the queued points at the end
constexpr int kSidsDrainMs = 5000;         // for the queued submissions at the end

void Err(const QString& text) {
    // The prefix, text and line end are joined first, so each message goes out in one fwrite.
    const QByteArray bytes = (QStringLiteral("palux-receive: ") + text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
}

// SIGINT and SIGTERM are blocked and taken from a signal file descriptor
// that the event loop watches, so that they end the loop between two pieces
// of input. Called before any thread starts, which then inherits the mask.
int StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The signals must be blocked before the signalfd is read; otherwise their default action
    // would end the process before the event loop saw them.
    if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
    // With -1 a new descriptor is made; SFD_NONBLOCK keeps the read in the notifier from waiting.
    return ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

// "2016-10-05 17:49:30.123  PALUX-1  record 12  battery 7.42 V", the
// voltage with the locale's decimal separator.
void AppendBeaconLine(std::string& out, const TelemetryRecord& record, std::uint8_t spacecraftId, qint64 number,
                      char separator) {
    out += record.Time;
    out += "  ";
    out += SpacecraftName(spacecraftId);
    out += "  record ";
    out += std::to_string(number);
    const double battery = record.Value[kBatteryField];
    if (!HasValue(battery)) {
        out += "  cut short\n";  // the frame ends before the battery voltage
        return;
    }
    out += "  battery ";
    char volts[kTwoDecimalCharsCapacity];
    out.append(volts, static_cast<std::size_t>(TwoDecimalChars(battery, separator, volts)));
    out += " V\n";
}

char SeparatorOf(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    // A decimal point of more than one character, or one outside ASCII, falls back to '.', because
    // the lines take one char.
    return point.size() == 1 && point.at(0).unicode() < 128 ? static_cast<char>(point.at(0).unicode()) : '.';
}

// Each beacon with a reception time as a point on its way to the database.
class PointFeed {
public:
    // client_ is declared before queue_, so it is already built when queue_ is given it.
    PointFeed(InfluxTarget target, std::uint8_t spacecraftId)
        : client_(std::move(target), LiveRetryPolicy()),
          queue_(client_, LiveRetryPolicy(), QueueLimits{},
                 [](const std::string& message) { Err(QString::fromStdString(message)); }),
          points_(SpacecraftName(spacecraftId)),
          alarms_(SpacecraftName(spacecraftId)) {}

    void Add(const TelemetryRecord& record) {
        // When Make declines a record, for example one without a reception time, nothing is
        // queued; line_ is reused for every point.
        if (points_.Make(line_, record)) queue_.Add(line_);
    }
    void Add(const AlarmEvent& event) {
        if (alarms_.Make(line_, event)) queue_.Add(line_);
    }

    // Sends what is queued and says how it went.
    void Finish() {
        // Flush gives sending at most kInfluxFlushMs and returns the number of points that were
        // not sent.
        const long unsent = queue_.Flush(kInfluxFlushMs);
        QString text = QStringLiteral("InfluxDB at %1: %2 points written, %3 could not be sent")
                           .arg(QString::fromStdString(client_.Target().shown))
                           .arg(queue_.Written())
                           .arg(unsent);
        if (queue_.Dropped() > 0) text += QStringLiteral(" (%1 dropped from the full queue)").arg(queue_.Dropped());
        if (points_.Untimed() > 0) {
            text += QStringLiteral("; %1 beacons without a reception time left out").arg(points_.Untimed());
        }
        Err(text);
    }

private:
    // A request that hangs is given up sooner than palux-decode's, so that
    // the queue moves on.
    static RetryPolicy LiveRetryPolicy() {
        RetryPolicy policy = InfluxRetryPolicy();
        // Only the timeout differs from InfluxRetryPolicy; the other fields are kept.
        policy.timeoutMs = 10000;
        return policy;
    }

    InfluxClient client_;
    InfluxQueue queue_;
    RecordPoints points_;
    AlarmPoints alarms_;
    std::string line_;
};

// The limits check of each beacon and where its events go: a line on
// standard output, the alarm command, the database.
class AlarmFeed {
public:
    AlarmFeed(LimitSet limits, const ReceiveRequest& request, const RegionalSettings& settings)
        : evaluator_(std::move(limits)),
          spacecraft_(SpacecraftName(request.spacecraftId)),
          separator_(SeparatorOf(settings.numbers)),
          locale_(settings.numbers) {
        // The program name is encoded with the file-name encoding, because it is passed to
        // posix_spawnp as bytes.
        if (!request.alarmCommand.isEmpty()) command_.emplace(QFile::encodeName(request.alarmCommand).toStdString());
    }

    void Check(const TelemetryRecord& record, qint64 number, PointFeed* points) {
        // One record may give several events; each one is printed, queued for the database when
        // points is not null, and handed to the command.
        for (const AlarmEvent& e : evaluator_.Check(record, number)) {
            const std::string line = AlarmLine(e, spacecraft_, separator_, locale_);
            std::fwrite(line.data(), 1, line.size(), stdout);
            if (points) points->Add(e);
            if (!command_) continue;
            const std::string caption(kFieldTable[static_cast<std::size_t>(e.field)].caption);
            const auto problem = command_->Start(
                {e.time, spacecraft_, caption, std::string(AlarmStateName(e.state)), AlarmValueText(e, separator_)});
            // A failure is reported only when the previous start worked, so three failing starts
            // in a row give one message. A success clears the flag, so a later failure is reported
            // again. Events skipped over kMaxRunning return nothing and count as success.
            if (problem && !commandFailing_) {
                Err(QStringLiteral("cannot start the alarm command %1: %2")
                        .arg(QFile::decodeName(command_->Program().c_str()), QString::fromStdString(*problem)));
            }
            commandFailing_ = problem.has_value();
        }
    }

    void Reap() {
        if (command_) command_->Reap();
    }

    void Finish() {
        // The skipped count is reported once, at the end.
        if (command_ && command_->Skipped() > 0) {
            Err(QStringLiteral("the alarm command was not started for %1 events while %2 were still running")
                    .arg(command_->Skipped())
                    .arg(AlarmCommand::kMaxRunning));
        }
    }

private:
    LimitEvaluator evaluator_;
    std::string spacecraft_;
    char separator_;
    QLocale locale_;
    std::optional<AlarmCommand> command_;
    bool commandFailing_ = false;
};

int Run(QCoreApplication& app, const ReceiveRequest& request, const AppSettings& conf, int stopSignals) {
    const RegionalSettings settings = SystemRegionalSettings();
    CsvAppender csv(settings);
    if (!request.csvPath.isEmpty()) {
        // The CSV is opened before reception starts, so an unusable file ends the run with nothing
        // received.
        if (const auto problem = csv.Open(request.csvPath)) {
            Err(QStringLiteral("cannot append to %1: %2").arg(request.csvPath, *problem));
            return kExitUsage;
        }
    }
    std::optional<AlarmFeed> alarms;
    if (!request.limitsPath.isEmpty()) {
        auto loaded = LoadLimitsFile(QFile::encodeName(request.limitsPath).toStdString());
        // LoadLimitsFile returns either a message or the LimitSet.
        if (const auto* message = std::get_if<std::string>(&loaded)) {
            Err(QString::fromLocal8Bit(*message));
            return kExitUsage;
        }
        alarms.emplace(std::move(std::get<LimitSet>(loaded)), request, settings);
    }
    // Sharing with SatNOGS needs the station and the NORAD ids before anything starts.
    std::optional<SidsSetup> sidsSetup;
    if (!request.sidsUrl.isEmpty()) {
        auto setup = SidsSetupFrom(conf);
        // SidsSetupFrom returns either the name of the missing conf.ini key or the setup.
        if (const auto* missing = std::get_if<QString>(&setup)) {
            Err(QStringLiteral("--sids needs %1= in conf.ini (%2)")
                    .arg(*missing, conf.file.empty() ? QStringLiteral("none found") : QString::fromStdString(conf.file)));
            return kExitUsage;
        }
        sidsSetup = std::get<SidsSetup>(setup);
    }
    std::optional<SidsSubmitter> sids;
    if (sidsSetup) {
        HttpRetryPolicy policy = SidsSubmitter::SidsRetryPolicy();
        // Tests shorten the waits between attempts.
        if (const QByteArray ms = qgetenv("PALUX_SIDS_BACKOFF_MS"); !ms.isEmpty()) policy.firstBackoffMs = ms.toInt();
        sids.emplace(QUrl(request.sidsUrl), sidsSetup->station, policy);
    }
    std::optional<PointFeed> points;
    if (request.influx) {
        std::string error;
        std::vector<std::string> warnings;
        auto target = MakeInfluxTarget(*request.influx, InfluxCredentialsFromEnvironment(), error, warnings);
        // Warnings are printed even when the target is made.
        for (const std::string& w : warnings) Err(QString::fromStdString(w));
        if (!target) {
            Err(QString::fromStdString(error));
            return kExitUsage;
        }
        points.emplace(std::move(*target), request.spacecraftId);
    }
    LiveOptions options;
    options.link = request.link;
    // With --once the receiver does not reconnect.
    options.reconnect = !request.once;
    options.spacecraftId = request.spacecraftId;
    options.log.fixedPath = request.logPath;
    // The default log folder is used only when no fixed log file was given.
    if (request.logPath.isEmpty()) options.log.folder = DefaultLogFolder(conf.logPath);
    // Tests shorten the waits between attempts.
    if (const QByteArray ms = qgetenv("PALUX_RETRY_MS"); !ms.isEmpty()) options.timings.firstDelayMs = ms.toInt();
    // The model keeps no records: each beacon is printed and appended as it comes.
    TelemetryModel model(nullptr);
    // receiver refers into model, which lives until Run returns.
    LiveReceiver& receiver = model.MakeLink(options);

    static char outBuffer[1 << 16];
    // The buffer is static because stdout may still use it after Run returns; full buffering
    // leaves flushing to the countsChanged handler.
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    bool csvFailing = false;
    const char separator = SeparatorOf(settings.numbers);
    std::string line;
    QObject::connect(&receiver, &LiveReceiver::beaconDecoded, [&](const TelemetryRecord& record) {
        line.clear();
        // The record number is the beacon count at the time of the signal.
        AppendBeaconLine(line, record, request.spacecraftId, receiver.Counts().beacons, separator);
        std::fwrite(line.data(), 1, line.size(), stdout);
        if (points) points->Add(record);
        // The PointFeed is passed on so that alarm events reach the database too.
        if (alarms) alarms->Check(record, receiver.Counts().beacons, points ? &*points : nullptr);
        if (request.csvPath.isEmpty()) return;
        const auto problem = csv.Append(record);
        // Same rule as the alarm command: one message when appending starts to fail, and another
        // only after it has worked again.
        if (problem && !csvFailing) Err(QStringLiteral("cannot append to %1: %2").arg(request.csvPath, *problem));
        csvFailing = problem.has_value();
    });
    if (sids) {
        // Every beacon of either spacecraft, as it was logged; Submit only queues.
        QObject::connect(&receiver, &LiveReceiver::frameReceived, [&](const QByteArray& frame, qint64 receivedMs) {
            const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(frame.constData()),
                                         static_cast<std::size_t>(frame.size()));
            // SidsFrameOf may decline a frame, and then nothing is submitted.
            if (auto submission = SidsFrameOf(bytes, receivedMs, *sidsSetup)) sids->Submit(std::move(*submission));
        });
    }
    // Lines go out after each piece read, not one write per beacon.
    QObject::connect(&receiver, &LiveReceiver::countsChanged, [] { std::fflush(stdout); });
    QObject::connect(&receiver, &LiveReceiver::statusChanged,
                     [&](const LinkStatus& status) { Err(StatusText(status, request.link)); });
    QObject::connect(&receiver, &LiveReceiver::logFailed, [](const QString& path, const QString& reason) {
        Err(QStringLiteral("cannot write the reception log %1: %2; receiving goes on").arg(path, reason));
    });
    QObject::connect(&receiver, &LiveReceiver::logRecovered,
                     [](const QString& path) { Err(QStringLiteral("writing the reception log %1 again").arg(path)); });
    QObject::connect(&receiver, &LiveReceiver::frameDropped,
                     [](const QString& what) { Err(QStringLiteral("frame dropped: %1").arg(what)); });
    QObject::connect(&receiver, &LiveReceiver::finished,
                     [&](bool wasConnected) { app.exit(wasConnected ? kExitOk : kExitNoConnection); });

    QSocketNotifier stop(stopSignals, QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, [&] {
        signalfd_siginfo info;
        // The read takes the pending signal off the descriptor, so that the notifier does not fire
        // again; its result is not needed.
        [[maybe_unused]] const auto n = ::read(stopSignals, &info, sizeof info);
        app.exit(kExitOk);
    });

    // Alarm commands that have ended are collected now and then.
    QTimer reaper;
    if (alarms) {
        QObject::connect(&reaper, &QTimer::timeout, [&] { alarms->Reap(); });
        // Every 1000 ms.
        reaper.start(1000);
    }

    receiver.Start();
    const int code = app.exec();
    // Stop may still emit beaconDecoded for input that has already arrived, so the CSV is closed
    // only after it.
    receiver.Stop();  // reads what has arrived, then closes the log
    csv.Close();
    // stdout is flushed before the summaries, which go to standard error.
    std::fflush(stdout);
    if (points) points->Finish();
    if (alarms) alarms->Finish();
    if (sids) {
        // Drain waits at most kSidsDrainMs for the queued submissions.
        sids->Drain(kSidsDrainMs);
        const SidsCounts& counts = sids->Counts();
        QString text = QStringLiteral("SatNOGS at %1: %2 frames submitted, %3 could not be")
                           .arg(sids->Url().toString())
                           .arg(counts.submitted)
                           .arg(counts.Unsent());
        if (!sids->LastProblem().isEmpty()) text += QStringLiteral(" (last: %1)").arg(sids->LastProblem());
        Err(text);
    }
    const LiveCounts& c = receiver.Counts();
    Err(QStringLiteral("%1 frames, %2 beacons, %3 bytes, %4 dropped frames, %5 reconnects; reception log %6")
            .arg(c.frames)
            .arg(c.beacons)
            .arg(c.bytes)
            .arg(c.droppedFrames)
            .arg(c.reconnects)
            .arg(receiver.LogPath().isEmpty() ? QStringLiteral("none written") : receiver.LogPath()));
    return code;
}

}  // namespace
}  // namespace palux

int main(int argc, char** argv) {
    // Done before the application object is built, so any thread it starts already has the signals
    // blocked.
    const int stopSignals = palux::StopSignals();
    if (stopSignals < 0) {
        std::perror("palux-receive: cannot catch SIGINT and SIGTERM");
        return 1;
    }
    // The application object makes QLocale::system() follow LC_ALL,
    // LC_NUMERIC and LANG, as palux-decode does.
    QCoreApplication app(argc, argv);
    QString error;
    QString help;
    // The parser fills help with the help text and error with the reason for failing.
    const auto request = palux::ParseReceiveArgs(QCoreApplication::arguments(), error, help);
    if (!request) {
        palux::Err(error + QStringLiteral("\nTry 'palux-receive --help'."));
        return palux::kExitUsage;
    }
    if (request->help || request->version) {
        const QByteArray text = request->help ? help.toLocal8Bit() : QByteArray(palux::kReceiveVersion) + "\n";
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        return palux::kExitOk;
    }
    // conf.ini, read once, as the window reads it.
    const palux::AppSettings conf = palux::LoadAppSettings();
    // Problems in conf.ini are reported, but the run goes on.
    for (const palux::SettingProblem& problem : conf.problems) {
        palux::Err(QString::fromStdString(palux::ProblemText(problem, conf.file)));
    }
    return palux::Run(app, *request, conf, stopSignals);
}
