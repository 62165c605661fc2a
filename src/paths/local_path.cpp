/*
 * Converts file path bytes to QString and back without losing a byte, and builds absolute paths
 * and paths from URLs in the same form. PathText decodes well-formed UTF-8 and turns each byte it
 * cannot decode into a lone code unit U+DC80..U+DCFF. LocalBytes finds those lone units, writes
 * each back as its single byte and encodes all other text as UTF-8, so the bytes given to PathText
 * come back unchanged.
 */
#include "paths/local_path.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QUrl>

namespace palux {
namespace {

// A byte 0x80..0xFF is stored as 0xDC00 plus the byte. Bytes below 0x80 are always valid UTF-8 on
// their own and are never escaped.
constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF stand for bytes 0x80..0xFF

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at `p` (of `left` bytes), or 0.
int Utf8SequenceLength(const unsigned char* p, qsizetype left) {
    const unsigned char b = p[0];
    if (b < 0x80) return 1;
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0) low = 0xA0;   // no overlong forms
        if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (left < length || p[1] < low || p[1] > high) return 0;
    for (int k = 2; k < length; ++k) {
        if (!IsContinuation(p[k])) return 0;
    }
    return length;
}

bool IsEscapedByte(const QString& text, qsizetype i) {
    const char16_t unit = text[i].unicode();
    if (unit < kEscapeBase + 0x80 || unit > kEscapeBase + 0xFF) return false;
    // A unit in the escape range that follows a high surrogate is the low half of a real pair,
    // such as U+10080 (D800 DC80), and is kept as text.
    return i == 0 || !text[i - 1].isHighSurrogate();
}

}  // namespace

QString PathText(const QByteArray& localBytes) {
    QString text;
    text.reserve(localBytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(localBytes.constData());
    const qsizetype size = localBytes.size();
    qsizetype i = 0;
    while (i < size) {
        const int length = Utf8SequenceLength(p + i, size - i);
        if (length == 0) {
            // Only the first byte of a failed sequence is escaped, and decoding restarts at the
            // next byte, so a valid sequence right after it is still decoded.
            text += QChar(static_cast<char16_t>(kEscapeBase + p[i]));
            ++i;
        } else {
            text += QString::fromUtf8(localBytes.constData() + i, length);
            i += length;
        }
    }
    return text;
}

QByteArray LocalBytes(const QString& path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!IsEscapedByte(path, i)) continue;
        // Each run between escapes is encoded as UTF-8 as a whole, so surrogate pairs inside it
        // stay together.
        bytes += QStringView(path).mid(runStart, i - runStart).toUtf8();
        bytes += static_cast<char>(path[i].unicode() - kEscapeBase);
        runStart = i + 1;
    }
    bytes += QStringView(path).mid(runStart).toUtf8();
    return bytes;
}

QString AbsolutePathText(const QString& path) {
    if (path.startsWith(QLatin1Char('/'))) return QDir::cleanPath(path);
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    // The working folder's own bytes go through PathText, so a folder name that is not UTF-8 keeps
    // its bytes. Qt's decoded current path is used only when those bytes cannot be obtained.
    const QString base = ec ? QDir::currentPath() : PathText(QByteArray::fromStdString(folder.native()));
    return QDir::cleanPath(base + QLatin1Char('/') + path);
}

QString UrlPathText(const QUrl& url) {
    // A URL with a host is left to Qt's local-file conversion. Otherwise the fully encoded path is
    // percent-decoded to raw bytes, so "%E9" becomes byte 0xE9 and then U+DCE9 rather than a
    // replacement character.
    if (!url.host().isEmpty()) return url.toLocalFile();
    return PathText(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

}  // namespace palux
