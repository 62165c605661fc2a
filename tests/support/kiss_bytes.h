#pragma once

#include <string_view>

#include <QByteArray>
#include <QString>

#include "frame_builders.h"

namespace palux::test {

// The builders' bytes for Qt, and back.
QByteArray QBytes(const Bytes& bytes);
Bytes ToBytes(const QByteArray& bytes);

// One KISS frame as a log holds it: FEND, the bytes with C0 and DB escaped,
// FEND.
QByteArray KissFrame(const QByteArray& frame);

// The text of CP1252 bytes, such as a pasted line, as the user sees it.
QString Cp1252Text(std::string_view bytes);

}  // namespace palux::test
