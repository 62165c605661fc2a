#pragma once

#include <optional>
#include <string>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>

#include "timeseries/influx_client.h"

namespace palux {

// The options that choose a feed into a time-series database, the same in
// palux-decode and palux-receive: --influx URL (the 1.x API), --influx-v2
// URL with --influx-org and --influx-bucket, and --influx-credentials FILE.
// `sends` says what goes there ("write the records as points").
QList<QCommandLineOption> FeedOptions(const QString& sends);

// The feed asked for, or nothing; `error` is set on a usage error (and then
// nothing is returned).
std::optional<InfluxFeed> ReadFeedOptions(const QCommandLineParser& parser, std::string& error);

// The help section on credentials and HTTPS, for the programs' epilogues.
QString FeedHelp();

}  // namespace palux
