#pragma once

#include <cstdint>

#include <QByteArray>
#include <QMap>
#include <QString>

#include "kiss_bytes.h"

namespace palux::reliability {

// Shorthands of the shared builders for these tests' Qt bytes. Frames are
// given unescaped, command byte first (element 0 is buffer index 1).

// A beacon of spacecraft 'j' whose Message Number (field 0) is `messageNumber`
// and whose other digits are 0, `length` bytes long (at least 218, so that
// every field lies inside it); bytes past 218 are `filler`.
inline QByteArray BeaconFrame(int messageNumber, int length = test::kBeaconLength, char filler = 'x') {
    return test::QBytes(test::BeaconFrame(
        test::DigitBeacon{kSpacecraftJ, {{0, messageNumber}}, test::kDigitZero, length, static_cast<std::uint8_t>(filler)}));
}

// A timestamp frame carrying `time`, one byte per character.
inline QByteArray StampFrame(const QByteArray& time) { return test::QBytes(test::TimestampFrame(time.toStdString())); }

// The frame's bytes with C0 and DB escaped, without FENDs.
inline QByteArray Escaped(const QByteArray& frame) { return test::QBytes(test::Escape(test::ToBytes(frame))); }

// FEND, the escaped frame, FEND.
inline QByteArray Kiss(const QByteArray& frame) { return test::KissFrame(frame); }

// `size` bytes from a fixed seed. With `fendEvery` > 0 a FEND is put in
// wherever `fendEvery` bytes have passed without one.
QByteArray RandomBytes(qsizetype size, std::uint64_t seed, int fendEvery = 0);

// What a folder holds, by name (hidden entries too): the bytes of each file,
// "<folder>" for each subfolder.
QMap<QString, QByteArray> FolderSnapshot(const QString& folder);

}  // namespace palux::reliability
