#include "test_logs.h"

#include <QFile>

#include "kiss_bytes.h"

namespace palux::test {
namespace {

constexpr int kBeaconLength = 218;  // buffer indices 1..218: payload offsets up to 193

// The unescaped frame; element 0 is buffer index 1.
QByteArray BeaconBytes(const TestBeacon& b) {
    QByteArray frame(kBeaconLength, char(32));  // every value digit 0
    frame[0] = 0;                               // data frame
    for (int i = 2; i <= 30; ++i) frame[i - 1] = 'A';
    frame[31 - 1] = 40;
    frame[32 - 1] = char(b.spacecraft);
    // Field 0: two digits at payload offset 9 (buffer 34, 35), 0..50175.
    frame[34 - 1] = char(32 + b.messageNumber / 224);
    frame[35 - 1] = char(32 + b.messageNumber % 224);
    // Field 17: one digit at payload offset 44 (buffer 69), 0..223.
    frame[69 - 1] = char(32 + b.negPacket);
    return frame;
}

QByteArray TimestampBytes(const std::string& time) {
    QByteArray frame(1, char(9));
    frame.append(time.data(), static_cast<qsizetype>(time.size()));
    return frame;
}

}  // namespace

QByteArray KissLog(const std::vector<LogEntry>& entries) {
    QByteArray log;
    for (const LogEntry& e : entries) {
        log += KissFrame(e.time.empty() ? BeaconBytes(e.beacon) : TimestampBytes(e.time));
    }
    return log;
}

bool WriteLog(const QString& path, const std::vector<LogEntry>& entries) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray bytes = KissLog(entries);
    return file.write(bytes) == bytes.size();
}

}  // namespace palux::test
