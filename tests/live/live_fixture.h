#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <QTemporaryDir>
#include <QTest>

#include "live/live_receiver.h"

namespace palux::test {

// Retry delays short enough for tests: 20 ms doubling up to 80 ms.
RetryTimings FastRetries();

// A LiveReceiver with everything it reports recorded, a clock of the
// test's own and a reception log in a temporary folder.
class LiveFixture : public ::testing::Test {
protected:
    void Make(const LinkSettings& link, bool reconnect = true, const QString& logPath = QString());
    bool WaitFor(const std::function<bool()>& condition, int ms = 10000) { return QTest::qWaitFor(condition, ms); }
    int Count(LinkState state) const;
    QString LogPath() const { return receiver->LogPath(); }

    QTemporaryDir dir;
    std::int64_t clockMs = 1781352000000;  // 2026-06-13 12:00:00 UTC
    std::unique_ptr<LiveReceiver> receiver;
    std::vector<TelemetryRecord> beacons;
    std::vector<LinkStatus> states;
    std::vector<std::pair<QString, QString>> logFailures;
    std::vector<QString> drops;
    std::vector<QByteArray> hexLines;
};

// Same records: time, hex dump and values.
bool SameRecords(const std::vector<TelemetryRecord>& a, const std::vector<TelemetryRecord>& b);

}  // namespace palux::test
