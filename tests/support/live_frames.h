#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "decoding/decoder_state.h"
#include "kiss_bytes.h"

namespace palux::test {

// Frames as a modem hands them over (command byte first, not escaped), for
// tests of live reception.

// A beacon of `spacecraftId` as the log generator makes it (AX.25 UI frame
// whose information field is the beacon text), with values that depend on
// `seed` so that every seed gives another record.
QByteArray BeaconFrameBytes(std::uint8_t spacecraftId, int seed);

// The timestamp frames of frame_builders.h as Qt bytes: gr-satellites'
// binary milliseconds, and our own logs' time text.
QByteArray BinaryTimestampFrame(std::int64_t unixMs);
QByteArray TextTimestampFrame(const std::string& text);

// The frames, each escaped in its own pair of FENDs (the log generator's
// framing), one after another.
QByteArray KissFrames(std::initializer_list<QByteArray> frames);
QByteArray KissFrames(const std::vector<QByteArray>& frames);

// `bytes` cut into pieces of awkward sizes (1, 2, 3, 7, 13, ... bytes,
// changing with `seed`), as a link may deliver them.
std::vector<QByteArray> AwkwardPieces(const QByteArray& bytes, int seed = 0);

// A file's bytes (empty when it cannot be read), and writing them.
QByteArray FileBytes(const QString& path);
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

// The bytes of the CSV that palux-decode (the program `decodeExe`) writes
// into `csv` for `log`. With `withoutLocale` it runs without the variables
// LANG, LC_ALL and LC_NUMERIC; else in this process's regional settings.
QByteArray DecodedCsv(const QString& decodeExe, const QString& log, const QString& csv, bool withoutLocale = false);

// The same record: time, hex dump, values and reception time.
bool SameRecord(const TelemetryRecord& a, const TelemetryRecord& b);

// The records a log file gives when read as File > Open reads it.
std::vector<TelemetryRecord> RecordsOfLog(const std::string& path, std::uint8_t spacecraftId = kSpacecraftJ);

}  // namespace palux::test
