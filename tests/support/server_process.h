#pragma once

#include <functional>

#include <QProcess>
#include <QThread>

namespace palux::test {

// Waits up to 30 s until a server a test started answers `ready`; false
// as soon as its process has ended.
inline bool WaitUntilServerAnswers(const QProcess& process, const std::function<bool()>& ready) {
    for (int k = 0; k < 300; ++k) {
        if (process.state() == QProcess::NotRunning) return false;
        if (ready()) return true;
        QThread::msleep(100);
    }
    return false;
}

// Asks a server a test started to end, and kills it when it does not within 15 s.
inline void StopServerProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace palux::test
