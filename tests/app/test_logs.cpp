/*
 * Builds test logs from lists of entries. Each entry becomes either a timestamp frame or a beacon
 * frame that sets only fields 0 and 17. The frames go out either as KISS bytes for a log file or
 * as time|hex export lines, where each line carries the most recent timestamp.
 */
#include "test_logs.h"

#include "kiss_bytes.h"
#include "live_frames.h"

namespace palux::test {
namespace {

// Field 0 (Message Number) and field 17 (Neg Packet); all other digits 0.
Bytes BeaconBytes(const TestBeacon& b) {
    return BeaconFrame(DigitBeacon{b.spacecraft, {{0, b.messageNumber}, {17, b.negPacket}}});
}

}  // namespace

QByteArray KissLog(const std::vector<LogEntry>& entries) {
    QByteArray log;
    for (const LogEntry& e : entries) {
        log += QBytes(KissFrame(e.time.empty() ? BeaconBytes(e.beacon) : TimestampFrame(e.time)));
    }
    return log;
}

QByteArray ExportLines(const std::vector<LogEntry>& entries) {
    QByteArray out;
    std::string time;
    for (const LogEntry& e : entries) {
        if (!e.time.empty()) {
            time = e.time;
            continue;
        }
        const Bytes frame = BeaconBytes(e.beacon);
        // Each line starts with the latest timestamp seen, which is empty if none came yet. The
        // rest is the beacon frame's bytes from index 1 on, in upper-case hex.
        out += QByteArray::fromStdString(time) + '|' +
               QByteArray(reinterpret_cast<const char*>(frame.data()) + 1, qsizetype(frame.size()) - 1).toHex().toUpper() +
               '\n';
    }
    return out;
}

bool WriteLog(const QString& path, const std::vector<LogEntry>& entries) {
    return WriteFileBytes(path, KissLog(entries));
}

}  // namespace palux::test
