#pragma once

#include <QByteArray>
#include <QString>

namespace palux::extras_test {

// The standard log: a timestamp (kFirstTime), beacons with message numbers
// 101 and kSecondMessageNumber, a timestamp (kSecondTime), a beacon 303.
// Every beacon has field 8 (NextDL Start) at 1463999999 s, shown as
// kNextDlText under the C locale; all other digits are 0.
inline constexpr int kSecondMessageNumber = 202;
inline const QByteArray kFirstTime = "23.05.2016 10:40:01";
inline const QByteArray kSecondTime = "23.05.2016 10:45:12";
inline const QByteArray kNextDlText = "2016-05-23 10:39:59";

QByteArray StandardLog();

// A paste box line: "PALUXR", field 0 = messageNumber, other digits 0, and
// the 24 characters at the end that the reader never copies.
QString PayloadLine(int messageNumber);

}  // namespace palux::extras_test
