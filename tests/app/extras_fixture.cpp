#include "extras_fixture.h"

#include <QFile>

#include "decoding/cp1252.h"
#include "decoding/field_table.h"
#include "decoding/frame_buffer.h"

namespace palux::extras_test {
namespace {

constexpr char kFend = char(0xC0);
constexpr char kFesc = char(0xDB);
constexpr int kFrameLength = 218;  // buffer indices 1..218

// Writes `number` as `field`'s base-224 digits; element 0 is buffer index 1.
void SetDigits(QByteArray& frame, int field, long long number) {
    const FieldSpec& spot = kFieldTable[static_cast<std::size_t>(field)];
    for (int k = spot.width - 1; k >= 0; --k) {
        frame[spot.offset + kPayloadOrigin + k - 1] = char(32 + number % 224);
        number /= 224;
    }
}

QByteArray Beacon(int messageNumber) {
    QByteArray frame(kFrameLength, char(32));
    frame[0] = 0;
    for (int i = 2; i <= 30; ++i) frame[i - 1] = 'A';
    frame[31 - 1] = 40;
    frame[32 - 1] = 'j';
    frame[33 - 1] = 'A';
    SetDigits(frame, 0, messageNumber);
    SetDigits(frame, 8, 1463999999LL);
    return frame;
}

QByteArray Framed(const QByteArray& frame) {
    QByteArray out(1, kFend);
    for (char c : frame) {
        if (c == kFend) out.append(kFesc).append(char(0xDC));
        else if (c == kFesc) out.append(kFesc).append(char(0xDD));
        else out.append(c);
    }
    return out.append(kFend);
}

}  // namespace

QByteArray StandardLog() {
    return Framed(char(9) + kFirstTime) + Framed(Beacon(101)) + Framed(Beacon(kSecondMessageNumber)) +
           Framed(char(9) + kSecondTime) + Framed(Beacon(303));
}

QString PayloadLine(int messageNumber) {
    QByteArray payload = Beacon(messageNumber).mid(kPayloadOrigin - 1);  // payload offset 0 on
    payload.replace(0, 6, "PALUXR");
    payload.append(QByteArray(24, 'Z'));
    QString line;
    for (char c : payload) line += QChar(static_cast<char16_t>(CodePointOfCp1252(static_cast<unsigned char>(c))));
    return line;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace palux::extras_test
