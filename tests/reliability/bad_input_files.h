#pragma once

#include <cstdint>

#include <QByteArray>
#include <QMap>
#include <QString>

namespace palux::reliability {

// Frames are given unescaped, command byte first (element 0 is buffer index 1).

// A beacon of spacecraft 'j' whose Message Number (field 0) is `messageNumber`
// and whose other digits are 0, `length` bytes long (at least 218, so that
// every field lies inside it); bytes past 218 are `filler`.
QByteArray BeaconFrame(int messageNumber, int length = 218, char filler = 'x');

// A timestamp frame carrying `time`, one byte per character.
QByteArray StampFrame(const QByteArray& time);

// The frame's bytes with C0 and DB escaped, without FENDs.
QByteArray Escaped(const QByteArray& frame);

// FEND, the escaped frame, FEND.
QByteArray Kiss(const QByteArray& frame);

// `size` bytes from a fixed seed. With `fendEvery` > 0 a FEND is put in
// wherever `fendEvery` bytes have passed without one.
QByteArray RandomBytes(qsizetype size, std::uint64_t seed, int fendEvery = 0);

bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// What a folder holds, by name (hidden entries too): the bytes of each file,
// "<folder>" for each subfolder.
QMap<QString, QByteArray> FolderSnapshot(const QString& folder);

}  // namespace palux::reliability
