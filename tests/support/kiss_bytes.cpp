/*
 * Bridges the builders' std::vector bytes and Qt byte arrays; KissFrame converts in, frames with
 * the builders' escaping, and converts back.
 */
#include "kiss_bytes.h"

#include "decoding/cp1252.h"

namespace palux::test {

QByteArray QBytes(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

Bytes ToBytes(const QByteArray& bytes) { return Bytes(bytes.begin(), bytes.end()); }

QByteArray KissFrame(const QByteArray& frame) { return QBytes(KissFrame(ToBytes(frame))); }

QString Cp1252Text(std::string_view bytes) {
    QString text;
    // Each byte becomes exactly one UTF-16 unit through the CP1252 table.
    for (char c : bytes) text += QChar(static_cast<char16_t>(CodePointOfCp1252(static_cast<unsigned char>(c))));
    return text;
}

}  // namespace palux::test
