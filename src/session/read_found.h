#pragma once

#include <cstdint>

#include <QString>

#include "readers/kiss_reader.h"

namespace palux {

// The status line after a read: what it found in all its files together.
//   "30 beacons of PALUX-1"
//   "28 beacons of PALUX-1 (2 cut short: fields past the end left empty)"
//   "0 beacons of PALUX-1; 30 beacons of PALUX-2 (switch the spacecraft to see them)"
//   "The file holds no KISS frames" / "The 3 files hold no KISS frames"
// `files` is how many files were read; `spacecraftId` the one selected.
// Empty when a read failed before any frame: its error message says why.
QString ReadFoundText(const KissReadSummary& totals, int files, std::uint8_t spacecraftId);

}  // namespace palux
