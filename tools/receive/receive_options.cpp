/*
 * Turns the palux-receive command line into a ReceiveRequest, or into an error message and no
 * request. WithSidsUrl first rewrites every bare --sids into the joined form --sids=URL, so that
 * the parser always finds a value attached to that option. ParseReceiveArgs then builds a
 * QCommandLineParser and captures its help text before parsing. It checks, in order, help/version,
 * stray positionals, the link, the spacecraft, the path options, the dependency of --alarm-command
 * on --limits, the feed options and the --sids address. The first failing check sets `error` and
 * returns std::nullopt.
 */
#include "receive/receive_options.h"

#include <QCommandLineParser>

#include "common/feed_options.h"
#include "config/app_settings.h"
#include "decoding/spacecraft.h"
#include "network/sids.h"
#include "network/sids_share.h"
#include "timeseries/influx_client.h"

namespace palux {

namespace {

// --sids takes its URL only when one follows it: "--sids" alone, or before
// another option, is the database's own address.
QStringList WithSidsUrl(QStringList arguments) {
    // Index 0 is the program name, so scanning starts at 1.
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        // Arguments after "--" are positional, so a "--sids" there is left as it is.
        if (arguments[k] == QLatin1String("--")) break;
        if (arguments[k] != QLatin1String("--sids")) continue;
        if (k + 1 < arguments.size() && arguments[k + 1].contains(QLatin1String("://"))) {
            arguments[k] += QLatin1Char('=') + arguments[k + 1];
            // Removing the merged URL keeps the loop from looking at it again; the next index is
            // the argument after it.
            arguments.removeAt(k + 1);
        } else {
            // Without an attached value, the parser would treat the next argument, or nothing, as
            // the value of this value-taking option.
            arguments[k] += QLatin1Char('=') + QString::fromLatin1(kDefaultSidsUrl);
        }
    }
    return arguments;
}

}  // namespace

std::optional<ReceiveRequest> ParseReceiveArgs(const QStringList& givenArguments, QString& error, QString& help) {
    const QStringList arguments = WithSidsUrl(givenArguments);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Receives KISS frames live from a TNC or software modem over TCP (Dire Wolf: 8001; gr-satellites and\n"
        "soundmodems: 8100) or a serial port, appends every frame to a reception log, prints one line per\n"
        "decoded beacon and appends its CSV line. Reconnects after 1 s, 2 s, ... up to 30 s unless --once.\n"
        "With --influx or --influx-v2 every beacon with a reception time becomes a point of the measurement\n"
        "palux_beacon (as palux-decode writes it), sent within about a second, in batches of at most 5000. While\n"
        "the server cannot be reached, up to 20000 points are kept in memory and sent again after 1 s, 2 s,\n"
        "... up to 30 s (PALUX_INFLUX_BACKOFF_MS sets the first wait in ms); beyond that, new points are\n"
        "dropped and counted. On SIGINT or SIGTERM the queued points get 5 s to reach the server; those that\n"
        "could not be sent, and the beacons without a reception time, are counted in the last message.\n"
        "With --limits every beacon is checked against the limits file (its format: palux-decode --help), and\n"
        "each change of a field's state is printed as a line: time, spacecraft, field, state, value and the\n"
        "limit crossed. --alarm-command starts PROG for each of them with the time, spacecraft, field, state\n"
        "and value as five arguments, without a shell and without waiting for it (at most 16 at once); with\n"
        "--influx or --influx-v2 they also become points of the measurement palux_alarm (tags spacecraft and\n"
        "field, fields state and value).\n"
        "With --sids every beacon of either PALUX spacecraft received is submitted to the SatNOGS database\n"
        "(POST to URL, by default https://db.satnogs.org/api/telemetry/) with the station's callsign and\n"
        "position and the spacecraft's NORAD id from conf.ini; without one of these keys palux-receive does\n"
        "not start and names it. Submissions wait in a queue of at most 2000 frames and are sent again after\n"
        "2 s, 4 s, ... up to 5 minutes while the server cannot be reached; reception and the reception log\n"
        "never wait for them. At the end the queue gets 5 s, and the frames submitted and those that could\n"
        "not be are counted in the last message.\n"
        "Exit status: 0 when ended by SIGINT or SIGTERM, or with --once when the peer closed the connection;\n"
        "1 when --once could not connect; 2 on a usage error, a CSV file with another heading or a limits\n"
        "file that is refused, or credentials of the database that are refused.\n\n") +
        FeedHelp() + QStringLiteral("\n") +
        ConfIniHelp(QStringLiteral("palux-receive"), QStringList{QStringLiteral("LOG_PATH")} + SidsKeys()));
    const QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("receive from the KISS TCP server HOST:PORT"),
                                 QStringLiteral("HOST:PORT"));
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("receive from the serial port DEVICE (8N1, 9600 baud unless @BAUD)"),
                                    QStringLiteral("DEVICE[@BAUD]"));
    const QCommandLineOption spacecraft(QStringLiteral("spacecraft"),
                                        QStringLiteral("decode the beacons of PALUX-1 ('j', the default) or PALUX-2 ('k')"),
                                        QStringLiteral("1|2"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("append the reception log to PATH instead of palux-YYYYMMDD.kss in the log "
                                                "folder (conf.ini LOG_PATH, else the user's data folder)"),
                                 QStringLiteral("PATH"));
    const QCommandLineOption csv(QStringLiteral("csv"), QStringLiteral("append each beacon's CSV line to PATH"),
                                 QStringLiteral("PATH"));
    const QCommandLineOption limits(QStringLiteral("limits"),
                                    QStringLiteral("check each beacon against the limits in FILE and print each alarm "
                                                   "event"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption alarmCommand(QStringLiteral("alarm-command"),
                                          QStringLiteral("with --limits, start PROG for each alarm event with the "
                                                         "time, spacecraft, field, state and value as arguments"),
                                          QStringLiteral("PROG"));
    const QCommandLineOption sids(QStringLiteral("sids"),
                                  QStringLiteral("submit every beacon of either spacecraft to the SatNOGS database "
                                                 "at URL (default %1)")
                                      .arg(QString::fromLatin1(kDefaultSidsUrl)),
                                  QStringLiteral("[URL]"));
    const QCommandLineOption once(QStringLiteral("once"),
                                  QStringLiteral("one connection: exit when the peer closes it (0) or it cannot be made (1)"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("show this help"));
    const QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("show the version"));
    parser.addOptions({tcp, serial, spacecraft, log, csv});
    parser.addOptions(FeedOptions(QStringLiteral("send each beacon as a point")));
    parser.addOptions({limits, alarmCommand, sids, once, helpOption, versionOption});
    // The help text is taken before parsing so the caller has it even when parsing fails.
    help = parser.helpText();

    // parse() rather than process() reports unknown options and missing values through errorText()
    // instead of exiting.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    ReceiveRequest r;
    r.help = parser.isSet(helpOption);
    r.version = parser.isSet(versionOption);
    // Help and version return before any other check, so "--help" alone succeeds even though --tcp
    // and --serial are missing; the other fields keep their defaults.
    if (r.help || r.version) return r;
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    // Equal results mean both or neither were given; exactly one link is required.
    if (parser.isSet(tcp) == parser.isSet(serial)) {
        error = QStringLiteral("give either --tcp HOST:PORT or --serial DEVICE[@BAUD]");
        return std::nullopt;
    }
    // Each link parser fills `error` itself when it returns nothing.
    const auto link = parser.isSet(tcp) ? ParseTcpLink(parser.value(tcp), error) : ParseSerialLink(parser.value(serial), error);
    if (!link) return std::nullopt;
    r.link = *link;
    // Without --spacecraft, spacecraftId keeps its default kSpacecraftJ; any value that
    // SpacecraftNumbered does not resolve gives a usage error.
    if (parser.isSet(spacecraft)) {
        const QString v = parser.value(spacecraft);
        const SpacecraftInfo* chosen = SpacecraftNumbered(v.toStdString());
        if (chosen == nullptr) {
            error = QStringLiteral("--spacecraft needs 1 or 2, not %1").arg(v);
            return std::nullopt;
        }
        r.spacecraftId = chosen->id;
    }
    // Each pair maps an option to the request field it fills. An option that is given but empty,
    // such as "--csv=", is refused, and the message uses the option's first name, e.g. "--csv
    // needs a path". Options that are not given leave their field empty, which the header's
    // comments treat as "not used".
    for (const auto& [option, target] : {std::pair{&log, &r.logPath}, std::pair{&csv, &r.csvPath},
                                         std::pair{&limits, &r.limitsPath}, std::pair{&alarmCommand, &r.alarmCommand}}) {
        if (!parser.isSet(*option)) continue;
        *target = parser.value(*option);
        if (target->isEmpty()) {
            error = QStringLiteral("--%1 needs a path").arg(option->names().first());
            return std::nullopt;
        }
    }
    // This check runs after the loop, because it needs both fields filled; --limits alone is
    // allowed.
    if (!r.alarmCommand.isEmpty() && r.limitsPath.isEmpty()) {
        error = QStringLiteral("--alarm-command needs --limits FILE");
        return std::nullopt;
    }
    std::string problem;
    // ReadFeedOptions reports through `problem`. Any non-empty problem is a usage error, and the
    // parsed feed is not returned.
    r.influx = ReadFeedOptions(parser, problem);
    if (!problem.empty()) {
        error = QString::fromStdString(problem);
        return std::nullopt;
    }
    if (parser.isSet(sids)) {
        // The value is either the URL the user gave or the default that WithSidsUrl attached.
        const QUrl url(parser.value(sids));
        if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
            url.host().isEmpty()) {
            error = QStringLiteral("--sids needs an http:// or https:// address, not %1").arg(parser.value(sids));
            return std::nullopt;
        }
        // The text is stored as the user gave it, not the re-serialised QUrl.
        r.sidsUrl = parser.value(sids);
    }
    // Reconnecting is the default; --once only sets this flag, and every other check still runs
    // before it.
    r.once = parser.isSet(once);
    return r;
}

}  // namespace palux
