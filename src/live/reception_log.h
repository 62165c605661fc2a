#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <QFile>
#include <QString>

namespace palux {

// Where the reception log goes: one fixed file, or a file a day named
// palux-YYYYMMDD.kss (UTC date) in a folder.
struct ReceptionLogPlace {
    QString folder;
    QString fixedPath;  // when set, the folder is not used
};

// The log folder: conf.ini's LOG_PATH when given, else the user's data
// folder for this program (QStandardPaths).
QString DefaultLogFolder(const std::optional<std::string>& confLogPath);

// "palux-20261213.kss" for a moment (milliseconds since 1970, UTC).
QString DailyLogName(std::int64_t unixMs);

struct LogProblem {
    QString path;
    QString reason;
};

// Appends received frames to a KISS log in the program's own format: a
// timestamp frame with the reception time text before each data frame,
// both escaped again. The frames of one piece of input are written with one
// write when the piece has been read (Flush), so that each frame reaches
// the operating system as it arrives, before its beacon is reported. A file that ends inside a frame (the
// program or the machine died mid-write) is cut back to its last FEND when
// it is opened again, so that the partial frame is never read as a beacon.
// After a failure the next frame tries again to open the file.
class ReceptionLog {
public:
    explicit ReceptionLog(ReceptionLogPlace place) : place_(std::move(place)) {}

    // Adds the timestamp frame of `time` and then `frame` (command byte
    // first) to what the next Flush writes. `nowMs` picks the day's file.
    // Returns the problem if the file could not be opened.
    std::optional<LogProblem> Append(std::span<const std::uint8_t> frame, std::string_view time, std::int64_t nowMs);
    // Writes what was appended since the last Flush; the problem if that failed.
    std::optional<LogProblem> Flush();
    bool HasPending() const { return !buffer_.empty(); }

    void Close() {
        Flush();
        file_.close();
    }
    // The file written last, or the one that will be written.
    QString Path() const { return path_; }

    // Cuts a file that ends inside a frame back to its last FEND (nothing
    // left when it has none). Returns the problem if that failed.
    static std::optional<QString> CutBackPartialFrame(QFile& file);

private:
    std::optional<LogProblem> OpenFor(std::int64_t nowMs);

    ReceptionLogPlace place_;
    QFile file_;
    QString path_;
    std::int64_t day_ = 0;  // UTC day (since 1970) of the open daily file
    std::vector<std::uint8_t> stamp_;   // the timestamp frame, unescaped
    std::vector<std::uint8_t> buffer_;  // what the next Flush writes
};

}  // namespace palux
