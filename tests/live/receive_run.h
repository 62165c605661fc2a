/*
 * Wraps one palux-receive child process for a test. The constructor launches it with LANG, LC_ALL
 * and LC_NUMERIC removed and PALUX_RETRY_MS and PALUX_INFLUX_BACKOFF_MS set to 20. Finish polls
 * for its exit through QTest::qWaitFor, which keeps processing events meanwhile. Out and Err
 * append whatever is newly readable to the stored buffers, so each call returns everything read so
 * far.
 */
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

namespace palux::test {

// A run of palux-receive with the event loop going (the server lives in
// this process), in the C locale.
class ReceiveRun {
public:
    explicit ReceiveRun(const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LANG"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_NUMERIC"));
        env.insert(QStringLiteral("PALUX_RETRY_MS"), QStringLiteral("20"));
        env.insert(QStringLiteral("PALUX_INFLUX_BACKOFF_MS"), QStringLiteral("20"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(PALUX_RECEIVE_EXE), args);
        process.waitForStarted(5000);
    }
    // A child still running when the test ends is killed and reaped here, so it does not outlive
    // the run.
    ~ReceiveRun() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool Finish(int ms = 20000) {
        return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, ms);
    }
    QByteArray Out() {
        out += process.readAllStandardOutput();
        return out;
    }
    QByteArray Err() {
        err += process.readAllStandardError();
        return err;
    }

    QProcess process;
    QByteArray out;
    QByteArray err;
};

}  // namespace palux::test
