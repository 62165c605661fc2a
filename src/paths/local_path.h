#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

namespace palux {

// File names are bytes; Qt turns them into QString as UTF-8 and cannot give
// back bytes that are not UTF-8 (a log named "caf\xE9.kss" in Latin-1). The
// window keeps paths as text that keeps every byte: valid UTF-8 is decoded,
// and each byte of an invalid sequence stands as the unpaired surrogate
// U+DC00 + byte, which no file name text holds otherwise.
QString PathText(const QByteArray& localBytes);

// The bytes of a path text made by PathText (or of any other text, as UTF-8).
QByteArray LocalBytes(const QString& path);

// The path as the file system takes it, absolute and without "." and ".."
// parts; a relative path is taken from the working folder.
QString AbsolutePathText(const QString& path);

// The local path of a file URL, byte for byte as the URL encodes it.
QString UrlPathText(const QUrl& url);

}  // namespace palux
