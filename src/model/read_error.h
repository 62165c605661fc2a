#pragma once

#include <QMetaType>
#include <QString>

#include "decoding/error.h"

namespace palux {

// A read that failed: the file (or source) read, the error number and the
// reason, which names the file as the reader gave it. Whoever shows it
// decides how: the window in a message box, a program on standard error.
struct ReadError {
    QString path;
    int code = 0;
    QString reason;
};

ReadError ReadErrorOf(const QString& path, const Error& error);

// The message box text: "The following error occured: ", "Error # " and the
// number, and the reason, on three lines ending in CR LF.
QString ReadErrorMessage(const ReadError& error);

}  // namespace palux

Q_DECLARE_METATYPE(palux::ReadError)
