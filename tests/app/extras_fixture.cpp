/*
 * Builds the byte log and the paste-box text shared by the extras tests. Beacon makes one digit
 * beacon with field 0 set to the message number and field 8 set to a fixed time. Framed wraps a
 * frame in KISS framing and converts it to a QByteArray. StandardLog concatenates the framed
 * timestamps and beacons in order, and PayloadLine turns one beacon's payload into a pasted line.
 */
#include "extras_fixture.h"

#include "kiss_bytes.h"
#include "live_frames.h"

namespace palux::extras_test {
namespace {

// Field 0 = messageNumber, field 8 at 1463999999 s, 'A' at buffer index 33.
test::Bytes Beacon(int messageNumber) {
    return test::BeaconFrame(test::DigitBeacon{kSpacecraftJ, {{0, messageNumber}, {8, 1463999999LL}}, 'A'});
}

QByteArray Framed(const test::Bytes& frame) { return test::QBytes(test::KissFrame(frame)); }

}  // namespace

QByteArray StandardLog() {
    // The order matters: the window tests expect the first CSV record to start with kFirstTime and
    // the third with kSecondTime, so each beacon takes the timestamp frame that precedes it.
    return Framed(test::TimestampFrame(kFirstTime.toStdString())) + Framed(Beacon(101)) +
           Framed(Beacon(kSecondMessageNumber)) + Framed(test::TimestampFrame(kSecondTime.toStdString())) +
           Framed(Beacon(303));
}

QString PayloadLine(int messageNumber) { return test::Cp1252Text(test::PastedLine(test::PayloadOf(Beacon(messageNumber)))); }

}  // namespace palux::extras_test
