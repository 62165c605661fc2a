#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>

#include "decoding/spacecraft.h"
#include "live/link_settings.h"
#include "palux_version.h"
#include "timeseries/influx_client.h"

namespace palux {

inline constexpr const char* kReceiveVersion = "palux-receive " PALUX_VERSION;

// What palux-receive was asked to do.
struct ReceiveRequest {
    LinkSettings link;
    std::uint8_t spacecraftId = kSpacecraftJ;
    QString logPath;                  // empty: the day's file in the log folder
    QString csvPath;                  // empty: no CSV
    std::optional<InfluxFeed> influx;  // points to a database
    QString limitsPath;               // empty: no limits checked
    QString alarmCommand;             // empty: no program started per alarm event
    QString sidsUrl;                  // empty: frames not shared with SatNOGS
    bool once = false;                // no reconnecting
    bool help = false;
    bool version = false;
};

// Reads the arguments (the program name first); nothing with `error` set
// on a usage error. `help` receives the help text.
std::optional<ReceiveRequest> ParseReceiveArgs(const QStringList& arguments, QString& error, QString& help);

}  // namespace palux
