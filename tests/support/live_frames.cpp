/*
 * Produces live-reception inputs and reads results back. BeaconFrameBytes asks the log generator
 * for a beacon with values spread across each field's range. KissFrames and AwkwardPieces frame
 * and split streams, DecodedCsv runs the decode program and reads back its CSV, and RecordsOfLog
 * loads a log through LoadKissFile and copies out the records.
 */
#include "live_frames.h"

#include <memory>
#include <span>

#include <QFile>
#include <QProcess>

#include "mklog/log_generator.h"
#include "readers/kiss_reader.h"
#include "readers/reader_host.h"

namespace palux::test {

QByteArray BeaconFrameBytes(std::uint8_t spacecraftId, int seed) {
    std::array<double, kFieldCount> intended{};
    for (std::size_t i = 0; i < intended.size(); ++i) {
        const FieldSpec& f = kFieldTable[i];
        // A field whose max is not above its min uses a span of 1.0, so it still gets a
        // seed-dependent offset.
        const double span = f.max > f.min ? f.max - f.min : 1.0;
        // The fraction (seed·37 + i·11) % 101 / 100 lies in 0..1; for example seed 1 and field 2
        // give 59 % 101 = 59, so the value is min + 0.59·span.
        intended[i] = f.min + span * static_cast<double>((seed * 37 + static_cast<int>(i) * 11) % 101) / 100.0;
    }
    // Receives the generator's encoded values, which this helper does not return.
    std::array<double, kFieldCount> encoded{};
    const std::vector<std::uint8_t> frame = palux::BeaconFrame(spacecraftId, intended, encoded);
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
}

QByteArray BinaryTimestampFrame(std::int64_t unixMs) { return QBytes(MillisecondsTimestampFrame(unixMs)); }

QByteArray TextTimestampFrame(const std::string& text) { return QBytes(TimestampFrame(text)); }

QByteArray KissFrames(const std::vector<QByteArray>& frames) {
    QByteArray out;
    for (const QByteArray& f : frames) out += KissFrame(f);
    return out;
}

QByteArray KissFrames(std::initializer_list<QByteArray> frames) { return KissFrames(std::vector<QByteArray>(frames)); }

std::vector<QByteArray> AwkwardPieces(const QByteArray& bytes, int seed) {
    static constexpr int kSizes[] = {1, 2, 3, 7, 13, 1, 64, 5, 219, 2, 500, 1, 1, 31};
    std::vector<QByteArray> pieces;
    qsizetype at = 0;
    // Starting k at `seed` shifts which size comes first (seed 2 starts with 3). The sizes cycle,
    // and the last piece is cut to whatever remains.
    for (std::size_t k = static_cast<std::size_t>(seed); at < bytes.size(); ++k) {
        const qsizetype n = std::min<qsizetype>(kSizes[k % std::size(kSizes)], bytes.size() - at);
        pieces.push_back(bytes.mid(at, n));
        at += n;
    }
    return pieces;
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // True only if the file opened, every byte was written and the flush succeeded.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

QByteArray DecodedCsv(const QString& decodeExe, const QString& log, const QString& csv, bool withoutLocale) {
    QProcess decode;
    if (withoutLocale) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removing these means the child's locale is not taken from them.
        for (const char* name : {"LANG", "LC_ALL", "LC_NUMERIC"}) env.remove(QString::fromLatin1(name));
        decode.setProcessEnvironment(env);
    }
    decode.start(decodeExe, {QStringLiteral("--csv"), csv, log});
    // On a timeout the marker text is returned in place of CSV bytes, so a comparison with the
    // expected CSV shows what happened.
    if (!decode.waitForFinished(60000)) return "<palux-decode did not finish>";
    return FileBytes(csv);
}

bool SameRecord(const TelemetryRecord& a, const TelemetryRecord& b) {
    return a.Time == b.Time && a.HexDump == b.HexDump && a.Value == b.Value && a.ReceivedMs == b.ReceivedMs;
}

std::vector<TelemetryRecord> RecordsOfLog(const std::string& path, std::uint8_t spacecraftId) {
    auto state = std::make_unique<DecoderState>();
    state->SpacecraftId = spacecraftId;
    NullReaderHost host;
    LoadKissFile(path, *state, host);
    // Records are copied from element 1 on, RecordCount of them; element 0 is not returned.
    return {state->Store.Records.begin() + 1, state->Store.Records.begin() + 1 + state->Store.RecordCount};
}

}  // namespace palux::test
