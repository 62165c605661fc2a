/*
 * Keeps a CSV file that grows one record line at a time. Open must succeed before Append: it
 * checks the heading of an existing file, trims a partly written last line, and then reopens the
 * file for unbuffered appending. It writes the heading only when nothing is left.
 */
#include "receive/csv_append.h"

namespace palux {

std::optional<QString> CsvAppender::Open(const QString& path) {
    const std::string heading = writer_.Heading(FieldTableCaptions());
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadWrite)) return file_.errorString();
    if (file_.size() > 0) {
        // At most one byte more than the heading is read, and it must match the heading exactly.
        const QByteArray first = file_.readLine(static_cast<qint64>(heading.size()) + 1);
        if (first.toStdString() != heading) return QString::fromLatin1(kOtherHeading);
        // Cut an unfinished last line back to the last line end.
        const qint64 size = file_.size();
        if (!file_.seek(size - 1)) return file_.errorString();
        // A file that already ends in a line end is kept as it is.
        if (file_.read(1) != "\n") {
            qint64 keep = size;
            // Scans back byte by byte to the last line end; if there is none, keep stays at size
            // and nothing is cut.
            for (qint64 at = size - 1; at >= 0; --at) {
                if (!file_.seek(at)) return file_.errorString();
                if (file_.read(1) == "\n") {
                    keep = at + 1;
                    break;
                }
            }
            if (!file_.resize(keep)) return file_.errorString();
        }
    }
    // Measured after the trim, so a file cut back to nothing gets the heading again.
    const bool empty = file_.size() == 0;
    file_.close();
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return file_.errorString();
    if (empty && file_.write(heading.data(), static_cast<qint64>(heading.size())) != static_cast<qint64>(heading.size())) {
        return file_.errorString();
    }
    return std::nullopt;
}

std::optional<QString> CsvAppender::Append(const TelemetryRecord& record) {
    line_.clear();
    writer_.AppendRecord(line_, record);
    if (file_.write(line_.data(), static_cast<qint64>(line_.size())) != static_cast<qint64>(line_.size())) {
        return file_.errorString();
    }
    return std::nullopt;
}

}  // namespace palux
