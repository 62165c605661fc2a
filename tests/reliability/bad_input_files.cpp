#include "bad_input_files.h"

#include <random>

#include <QDir>
#include <QFile>

#include "kiss_bytes.h"

namespace palux::reliability {
namespace {

constexpr char kFend = char(0xC0);
constexpr int kBeaconLength = 218;  // buffer indices 1..218 hold payload offsets up to 193
constexpr int kDigitZero = 32;

}  // namespace

QByteArray BeaconFrame(int messageNumber, int length, char filler) {
    QByteArray frame(kBeaconLength, char(kDigitZero));
    frame[0] = 0;  // data frame
    for (int i = 2; i <= 30; ++i) frame[i - 1] = 'A';
    frame[31 - 1] = 40;
    frame[32 - 1] = 'j';
    frame[34 - 1] = char(kDigitZero + messageNumber / 224);  // field 0: buffer 34 and 35
    frame[35 - 1] = char(kDigitZero + messageNumber % 224);
    if (length > kBeaconLength) frame.append(QByteArray(length - kBeaconLength, filler));
    return frame;
}

QByteArray StampFrame(const QByteArray& time) { return char(9) + time; }

QByteArray Kiss(const QByteArray& frame) { return test::KissFrame(frame); }

QByteArray Escaped(const QByteArray& frame) {
    const QByteArray framed = test::KissFrame(frame);
    return framed.mid(1, framed.size() - 2);
}

QByteArray RandomBytes(qsizetype size, std::uint64_t seed, int fendEvery) {
    std::mt19937_64 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; i += 8) {
        std::uint64_t word = random();
        for (qsizetype k = i; k < i + 8 && k < size; ++k, word >>= 8) bytes[k] = char(word & 0xFF);
    }
    if (fendEvery > 0) {
        int sinceFend = 0;
        for (qsizetype i = 0; i < size; ++i) {
            if (bytes[i] == kFend || sinceFend == fendEvery) {
                bytes[i] = kFend;
                sinceFend = 0;
            } else {
                ++sinceFend;
            }
        }
    }
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMap<QString, QByteArray> FolderSnapshot(const QString& folder) {
    QMap<QString, QByteArray> snapshot;
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        snapshot.insert(entry.fileName(), entry.isDir() ? QByteArray("<folder>") : ReadFile(entry.filePath()));
    }
    return snapshot;
}

}  // namespace palux::reliability
