/*
 * Turns an Error into a ReadError tagged with its file path, and formats a ReadError by rebuilding
 * an Error, without the path, for KissErrorMessage.
 */
#include "model/read_error.h"

#include "readers/kiss_reader.h"

namespace palux {

ReadError ReadErrorOf(const QString& path, const Error& error) {
    return ReadError{path, error.number, QString::fromStdString(error.description)};
}

QString ReadErrorMessage(const ReadError& error) {
    return QString::fromStdString(KissErrorMessage(Error{error.code, error.reason.toStdString()}));
}

}  // namespace palux
