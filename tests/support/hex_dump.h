#pragma once

#include <string>

#include <QByteArray>

namespace palux::test {

// A frame's hex text as a record's HexDump and the hex log hold it: "HH "
// per byte, upper case.
inline std::string HexDumpOf(const QByteArray& frame) { return (frame.toHex(' ').toUpper() + ' ').toStdString(); }

}  // namespace palux::test
