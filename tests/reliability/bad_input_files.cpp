/*
 * Builds inputs for the reliability tests: a run of random bytes that the same seed always
 * reproduces, with FENDs put in at a bounded spacing when asked, and a by-name snapshot of a
 * folder's entries, compared before and after a failed write to show that nothing in the folder
 * changed.
 */
#include "bad_input_files.h"

#include <random>

#include <QDir>

#include "live_frames.h"

namespace palux::reliability {
namespace {

// Held as a char so that comparing it with the array's elements works where char is signed and
// FEND is above 127.
constexpr char kFendChar = char(kFend);

}  // namespace

QByteArray RandomBytes(qsizetype size, std::uint64_t seed, int fendEvery) {
    std::mt19937_64 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    // Each 64-bit word gives eight bytes, lowest byte first; the last word is cut short when size
    // is not a multiple of 8.
    for (qsizetype i = 0; i < size; i += 8) {
        std::uint64_t word = random();
        for (qsizetype k = i; k < i + 8 && k < size; ++k, word >>= 8) bytes[k] = char(word & 0xFF);
    }
    if (fendEvery > 0) {
        // Counting starts as if just after a FEND: a byte already FEND resets the count, and the
        // byte reached after fendEvery non-FEND bytes is overwritten with FEND, so with 499 no run
        // between FENDs exceeds 499 bytes.
        int sinceFend = 0;
        for (qsizetype i = 0; i < size; ++i) {
            if (bytes[i] == kFendChar || sinceFend == fendEvery) {
                bytes[i] = kFendChar;
                sinceFend = 0;
            } else {
                ++sinceFend;
            }
        }
    }
    return bytes;
}

QMap<QString, QByteArray> FolderSnapshot(const QString& folder) {
    QMap<QString, QByteArray> snapshot;
    const QDir dir(folder);
    // Not recursive: a subfolder is recorded only by name, and the QMap orders entries by name, so
    // two snapshots compare equal regardless of listing order.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        snapshot.insert(entry.fileName(), entry.isDir() ? QByteArray("<folder>") : test::FileBytes(entry.filePath()));
    }
    return snapshot;
}

}  // namespace palux::reliability
