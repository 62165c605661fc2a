#include "export/atomic_file.h"

#include <QSaveFile>
#include <QString>

namespace palux {
namespace {

WriteResult Failed(const std::string& path, const QSaveFile& file, const char* fallback) {
    WriteResult result;
    result.path = path;
    result.reason = file.error() != QFileDevice::NoError ? file.errorString().toStdString() : fallback;
    return result;
}

}  // namespace

WriteResult WriteFileAtomically(const std::string& path, const std::string& bytes) {
    QSaveFile file(QString::fromStdString(path));
    // Unbuffered, so that every short or failed write shows up here: a failure
    // while QSaveFile flushes its buffer at commit would go unnoticed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return Failed(path, file, "The file could not be created");
    }
    const char* data = bytes.data();
    qint64 remaining = static_cast<qint64>(bytes.size());
    while (remaining > 0) {
        // A short write is retried; the retry reports the cause (disk full,
        // file too large) as an error.
        const qint64 written = file.write(data, remaining);
        if (written <= 0) {
            WriteResult failed = Failed(path, file, "The file could not be written completely");
            file.cancelWriting();
            return failed;
        }
        data += written;
        remaining -= written;
    }
    if (!file.commit()) return Failed(path, file, "The file could not be completed");
    return WriteResult{true, path, {}};
}

}  // namespace palux
