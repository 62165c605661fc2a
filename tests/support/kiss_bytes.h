#pragma once

#include <QByteArray>

namespace palux::test {

// One KISS frame as a log holds it: FEND, the bytes with C0 and DB escaped,
// FEND. The log generator's framing, for tests that build logs by hand.
QByteArray KissFrame(const QByteArray& frame);

}  // namespace palux::test
