/*
 * Provides the time-series database options shared by the tools, the check that turns them into an
 * InfluxFeed, and the help section on credentials. FeedOptions must be added to the parser before
 * ReadFeedOptions reads it back. ReadFeedOptions returns nothing in two cases, when no feed was
 * asked for (error left as it was) and on a usage error (error set), so callers tell the two apart
 * by error, not by the result. FeedHelp is text for the tools' epilogues.
 */
#include "common/feed_options.h"

namespace palux {

// `sends` begins the descriptions of the two URL options. The org, bucket and credentials options
// have fixed descriptions.
QList<QCommandLineOption> FeedOptions(const QString& sends) {
    return {
        {QStringLiteral("influx"),
         sends + QStringLiteral(" to the InfluxDB 1.x API (/write) at URL: http[s]://HOST:PORT[/DB], DB \"palux\" "
                                "when left out; InfluxDB 2 and 3 and VictoriaMetrics take it too"),
         QStringLiteral("URL")},
        {QStringLiteral("influx-v2"),
         sends + QStringLiteral(" to the InfluxDB 2 API (/api/v2/write, precision ns) at URL: "
                                "http[s]://HOST:PORT; needs --influx-org and --influx-bucket"),
         QStringLiteral("URL")},
        {QStringLiteral("influx-org"), QStringLiteral("the organisation of --influx-v2"), QStringLiteral("ORG")},
        {QStringLiteral("influx-bucket"), QStringLiteral("the bucket of --influx-v2"), QStringLiteral("BUCKET")},
        {QStringLiteral("influx-credentials"),
         QStringLiteral("take the database's credentials from FILE (see Credentials)"), QStringLiteral("FILE")},
    };
}

std::optional<InfluxFeed> ReadFeedOptions(const QCommandLineParser& parser, std::string& error) {
    // An option that was not given reads as an empty string here.
    const auto value = [&](const char* name) { return parser.value(QString::fromLatin1(name)).toStdString(); };
    const bool v1 = parser.isSet(QStringLiteral("influx"));
    const bool v2 = parser.isSet(QStringLiteral("influx-v2"));
    // Only one API can be fed at a time.
    if (v1 && v2) {
        error = "give either --influx or --influx-v2";
        return std::nullopt;
    }
    const bool org = parser.isSet(QStringLiteral("influx-org"));
    const bool bucket = parser.isSet(QStringLiteral("influx-bucket"));
    // The org and bucket only make sense with the v2 API. When both are given, the message names
    // --influx-org.
    if (!v2 && (org || bucket)) {
        error = std::string(org ? "--influx-org" : "--influx-bucket") + " needs --influx-v2 URL";
        return std::nullopt;
    }
    const bool credentials = parser.isSet(QStringLiteral("influx-credentials"));
    // No feed is not an error by itself. Only a stray --influx-credentials sets the error, so
    // callers must test error rather than the result.
    if (!v1 && !v2) {
        if (credentials) error = "--influx-credentials needs --influx URL or --influx-v2 URL";
        return std::nullopt;
    }
    InfluxFeed feed;
    feed.api = v1 ? InfluxApi::V1 : InfluxApi::V2;
    feed.url = value(v1 ? "influx" : "influx-v2");
    // Under --influx these read empty, since org and bucket without --influx-v2 were refused
    // above.
    feed.org = value("influx-org");
    feed.bucket = value("influx-bucket");
    feed.credentialsFile = value("influx-credentials");
    // This catches "--influx-credentials=", which is set but carries no path.
    if (credentials && feed.credentialsFile.empty()) {
        error = "--influx-credentials needs a file";
        return std::nullopt;
    }
    // Any further fault CheckInfluxFeed finds in the assembled feed becomes the usage error.
    if (const auto problem = CheckInfluxFeed(feed)) {
        error = *problem;
        return std::nullopt;
    }
    return feed;
}

// Credentials section for the programs' epilogues. Its lines keep the two-space indent of the
// other help sections.
QString FeedHelp() {
    return QStringLiteral(
        "Credentials:\n"
        "  Secrets never go on the command line, where every user of the machine can read them. The\n"
        "  database's user name and password (HTTP Basic authentication: InfluxDB 1.x, VictoriaMetrics)\n"
        "  come from INFLUX_USERNAME and INFLUX_PASSWORD, a token (\"Authorization: Token\": InfluxDB 2 and\n"
        "  3) from INFLUX_TOKEN, or either from --influx-credentials FILE, whose lines are username=...\n"
        "  and password=..., or token=... (lines starting with \"#\" are ignored). The file is refused when\n"
        "  its group or other users may read it (chmod 600 FILE). When both are at hand, --influx sends\n"
        "  the user and --influx-v2 the token. A user and password in the URL still work, with a warning.\n"
        "  No message shows a password or token, nor a server's echo of one.\n"
        "  An https URL is checked against the system's certificate store; a certificate that is not\n"
        "  trusted is reported and the points are not sent.\n");
}

}  // namespace palux
