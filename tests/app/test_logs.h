#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

namespace palux::test {

// One beacon of a test log: its spacecraft, the message number (field 0,
// 0..50175) and the value of field 17 (0..223).
struct TestBeacon {
    std::uint8_t spacecraft = 106;
    int messageNumber = 0;
    int negPacket = 0;
};

// A log entry: a beacon, or a timestamp frame when `time` is not empty.
struct LogEntry {
    std::string time;
    TestBeacon beacon;
};

inline LogEntry Stamp(std::string time) { return {std::move(time), {}}; }
inline LogEntry Beacon(std::uint8_t spacecraft, int messageNumber, int negPacket = 0) {
    return {{}, {spacecraft, messageNumber, negPacket}};
}

// The KISS bytes of the entries, each frame escaped and in its own FENDs.
QByteArray KissLog(const std::vector<LogEntry>& entries);

// The same beacons as the SatNOGS network's export lines
// ("YYYY-MM-DD HH:MM:SS|HEX", the frame's bytes after its command byte),
// each with the time of the timestamp entry before it, in the order given.
QByteArray ExportLines(const std::vector<LogEntry>& entries);

// Writes the log into `path`; false on failure.
bool WriteLog(const QString& path, const std::vector<LogEntry>& entries);

}  // namespace palux::test
