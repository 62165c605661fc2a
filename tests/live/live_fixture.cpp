/*
 * Builds a LiveReceiver with fast retry timings, a reception log in the fixture's directory unless
 * a path is given, and a counting clock. Every signal the receiver emits is appended to the
 * fixture's vectors, so tests can inspect beacons, link states, log failures, dropped frames and
 * hex lines afterwards. SameRecords compares records by time, hex dump and values only.
 */
#include "live_fixture.h"

#include <algorithm>

namespace palux::test {

RetryTimings FastRetries() { return RetryTimings{20, 80, 2000}; }

void LiveFixture::Make(const LinkSettings& link, bool reconnect, const QString& logPath) {
    LiveOptions options;
    options.link = link;
    options.timings = FastRetries();
    options.reconnect = reconnect;
    options.log.fixedPath = logPath.isEmpty() ? dir.filePath(QStringLiteral("reception.kss")) : logPath;
    // Returns clockMs and then increments it, so successive calls give 0, 1, 2 and so on, keeping
    // times deterministic and strictly increasing.
    options.clock = [this] { return clockMs++; };
    // Replaces any earlier receiver; the connections below are made before the receiver runs, so
    // no signal is missed.
    receiver = std::make_unique<LiveReceiver>(options);
    QObject::connect(receiver.get(), &LiveReceiver::beaconDecoded,
                     [this](const TelemetryRecord& r) { beacons.push_back(r); });
    QObject::connect(receiver.get(), &LiveReceiver::statusChanged,
                     [this](const LinkStatus& s) { states.push_back(s); });
    QObject::connect(receiver.get(), &LiveReceiver::logFailed,
                     [this](const QString& path, const QString& reason) { logFailures.emplace_back(path, reason); });
    QObject::connect(receiver.get(), &LiveReceiver::frameDropped, [this](const QString& d) { drops.push_back(d); });
    QObject::connect(receiver.get(), &LiveReceiver::hexLine, [this](const QByteArray& l) { hexLines.push_back(l); });
}

int LiveFixture::Count(LinkState state) const {
    return static_cast<int>(std::count_if(states.begin(), states.end(), [state](const LinkStatus& s) { return s.state == state; }));
}

bool SameRecords(const std::vector<TelemetryRecord>& a, const std::vector<TelemetryRecord>& b) {
    // The four-iterator std::equal is false when the sizes differ; fields other than these three
    // are ignored.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TelemetryRecord& x, const TelemetryRecord& y) {
        return x.Time == y.Time && x.HexDump == y.HexDump && x.Value == y.Value;
    });
}

}  // namespace palux::test
