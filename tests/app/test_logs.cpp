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

bool WriteLog(const QString& path, const std::vector<LogEntry>& entries) {
    return WriteFileBytes(path, KissLog(entries));
}

}  // namespace palux::test
