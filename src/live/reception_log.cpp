/*
 * Writes received frames to a KISS log, either one fixed file or one file per UTC day. Append
 * opens or switches the file through OpenFor and queues a timestamp frame followed by the data
 * frame; Flush then writes the whole queue in one write. Before an existing non-empty file is
 * opened for appending, CutBackPartialFrame drops any bytes after its last FEND. A failed write
 * closes the file, so the next Append opens and trims it again.
 */
#include "live/reception_log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "decoding/binary_time.h"
#include "readers/kiss_reader.h"
#include "readers/kiss_writer.h"

namespace palux {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;

}  // namespace

QString DefaultLogFolder(const std::optional<std::string>& confLogPath) {
    if (confLogPath && !confLogPath->empty()) return QString::fromStdString(*confLogPath);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/palux-decoder");
}

// Takes the year, month and day from fixed positions 0–3, 5–6 and 8–9 of the yyyy-MM-dd text.
QString DailyLogName(std::int64_t unixMs) {
    const std::string text = UtcTimeText(unixMs);  // "yyyy-MM-dd ..."
    return QStringLiteral("palux-%1%2%3.kss")
        .arg(QString::fromLatin1(text.data(), 4), QString::fromLatin1(text.data() + 5, 2),
             QString::fromLatin1(text.data() + 8, 2));
}

std::optional<QString> ReceptionLog::CutBackPartialFrame(QFile& file) {
    const qint64 size = file.size();
    if (size == 0) return std::nullopt;
    constexpr qint64 kBlock = 4096;
    qint64 end = size;
    qint64 keep = 0;  // bytes up to and including the last FEND
    QByteArray block;
    // Scans backwards in 4096-byte blocks, so only the tail is read when a FEND is near the end.
    // If no block holds a FEND, keep stays 0 and the file is emptied.
    while (end > 0) {
        const qint64 start = std::max<qint64>(0, end - kBlock);
        if (!file.seek(start)) return file.errorString();
        block = file.read(end - start);
        if (block.size() != end - start) return file.errorString();
        const qsizetype at = block.lastIndexOf(static_cast<char>(kFend));
        if (at >= 0) {
            keep = start + at + 1;
            break;
        }
        end = start;
    }
    if (keep == size) return std::nullopt;
    if (!file.resize(keep)) return file.errorString();
    return std::nullopt;
}

std::optional<LogProblem> ReceptionLog::OpenFor(std::int64_t nowMs) {
    // Floor division, so moments before 1970 fall on the earlier day: -1 ms gives 0 / 86400000 - 1
    // = -1 rather than 0.
    const std::int64_t day = nowMs >= 0 ? nowMs / kMsPerDay : (nowMs + 1) / kMsPerDay - 1;
    // A fixed file stays open across days; a daily file stays open only while the day is
    // unchanged.
    if (file_.isOpen() && (!place_.fixedPath.isEmpty() || day == day_)) return std::nullopt;
    // Flushed before switching, so frames queued under the old day go to the old file.
    if (auto problem = Flush()) return problem;  // what belongs to the day before
    day_ = day;
    const QString path =
        place_.fixedPath.isEmpty() ? QDir(place_.folder).filePath(DailyLogName(nowMs)) : place_.fixedPath;
    if (file_.isOpen() && path == path_) return std::nullopt;
    file_.close();
    path_ = path;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return LogProblem{path, QStringLiteral("cannot make the folder %1").arg(folder)};
    file_.setFileName(path);
    if (file_.exists() && file_.size() > 0) {
        if (!file_.open(QIODevice::ReadWrite)) return LogProblem{path, file_.errorString()};
        const auto problem = CutBackPartialFrame(file_);
        file_.close();
        if (problem) return LogProblem{path, *problem};
    }
    // Unbuffered, so each Flush hands its bytes straight to the operating system.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return LogProblem{path, file_.errorString()};
    }
    return std::nullopt;
}

std::optional<LogProblem> ReceptionLog::Append(std::span<const std::uint8_t> frame, std::string_view time,
                                               std::int64_t nowMs) {
    if (auto problem = OpenFor(nowMs)) return problem;
    stamp_.assign(1, kTimestampCommand);
    stamp_.insert(stamp_.end(), time.begin(), time.end());
    AppendKissFrame(buffer_, stamp_);
    AppendKissFrame(buffer_, frame);
    return std::nullopt;
}

std::optional<LogProblem> ReceptionLog::Flush() {
    if (buffer_.empty()) return std::nullopt;
    const auto size = static_cast<qint64>(buffer_.size());
    const qint64 written = file_.write(reinterpret_cast<const char*>(buffer_.data()), size);
    buffer_.clear();
    if (written != size) {
        LogProblem problem{path_, file_.errorString()};
        file_.close();  // opened again, and cut back, at the next frame
        return problem;
    }
    return std::nullopt;
}

}  // namespace palux
