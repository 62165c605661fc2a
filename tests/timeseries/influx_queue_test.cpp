// The queue that feeds InfluxDB from a running event loop: against an
// address where nothing listens, and against a real influxd of its own.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTimer>

#include <string>
#include <vector>

#include "influx_server.h"
#include "timeseries/influx_queue.h"

namespace palux {
namespace {

std::string Point(int k) { return "queue_test,src=t v=" + std::to_string(k) + " " + std::to_string(1000 + k) + "\n"; }

void RunLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

RetryPolicy QuickRetries() {
    RetryPolicy policy;
    policy.backoffMs = 10;
    policy.timeoutMs = 2000;
    return policy;
}

TEST(InfluxQueue, KeepsAtMostItsLimitWhileTheServerIsUnreachableAndCountsTheRest) {
    quint16 port = 0;
    {
        QTcpServer probe;  // a port where nothing listens once the probe is gone
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    std::string error;
    InfluxClient client(*ParseInfluxAddress("http://127.0.0.1:" + std::to_string(port) + "/palux", error), QuickRetries());
    std::vector<std::string> messages;
    QueueLimits limits;
    limits.batchPoints = 2;
    limits.intervalMs = 10;
    limits.maxPoints = 5;
    InfluxQueue queue(client, QuickRetries(), limits, [&](const std::string& m) { messages.push_back(m); });

    for (int k = 0; k < 8; ++k) queue.Add(Point(k));
    RunLoopFor(200);  // several failed attempts
    EXPECT_EQ(queue.Queued(), 5u);
    EXPECT_EQ(queue.Dropped(), 3);
    EXPECT_EQ(queue.Written(), 0);
    ASSERT_EQ(messages.size(), 2u);  // each said once, however often it happens
    EXPECT_EQ(messages[0], "the queue of 5 points for InfluxDB is full: new points are dropped until the server "
                           "takes points again");
    EXPECT_EQ(messages[1], "cannot write to InfluxDB at http://127.0.0.1:" + std::to_string(port) +
                               "/palux: Connection refused; the points are kept (at most 5) and sent again");

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(queue.Flush(300), 8);  // the queued and the dropped
    EXPECT_LT(clock.elapsed(), 5000);  // bounded, not a check of speed
}

TEST(InfluxQueue, AFullBatchGoesAtOnceAndTheRestOnFlush) {
    ASSERT_TRUE(QFile::exists(test::kInfluxd)) << test::kInfluxd << " is missing: run scripts/setup.sh";
    test::InfluxServer server;
    ASSERT_TRUE(server.WaitUntilUp()) << server.Output().toStdString();
    server.Query("CREATE DATABASE palux");
    std::string error;
    InfluxClient client(*ParseInfluxAddress(server.Address("palux"), error), QuickRetries());
    std::vector<std::string> messages;
    QueueLimits limits;
    limits.batchPoints = 2;
    limits.intervalMs = 600000;  // only full batches go before Flush
    InfluxQueue queue(client, QuickRetries(), limits, [&](const std::string& m) { messages.push_back(m); });

    for (int k = 0; k < 5; ++k) queue.Add(Point(k));
    for (int k = 0; k < 100 && queue.Written() < 4; ++k) RunLoopFor(20);
    EXPECT_EQ(queue.Written(), 4);
    EXPECT_EQ(queue.Queued(), 1u);

    EXPECT_EQ(queue.Flush(5000), 0);
    EXPECT_EQ(queue.Written(), 5);
    EXPECT_TRUE(messages.empty());
    const QJsonArray series = server.Query("SELECT count(v) FROM queue_test");
    ASSERT_EQ(series.size(), 1);
    EXPECT_EQ(series[0].toObject()["values"].toArray()[0].toArray()[1].toInt(), 5);
}

}  // namespace
}  // namespace palux
