/*
 * Finds, reads and describes the conf.ini that the programs share. LoadAppSettings picks a folder,
 * and ConfIniPath turns it into a path. ReadAppSettings then reads the bytes, makes them UTF-8
 * through Utf8Text, passes the text to ParseConfIni and records the path in the result.
 * ConfIniHelp only builds help text.
 */
#include "config/app_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include "decoding/cp1252.h"
#include "paths/local_path.h"

namespace palux {
namespace {

// Decodes only to test the bytes. Valid UTF-8 is returned unchanged; after any decoding error,
// every byte is read as Windows-1252 instead. Plain ASCII always takes the first path.
std::string Utf8Text(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return bytes.toStdString();
    return Utf8FromCp1252(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

QString ConfIniPath(const QString& programFolder) {
    const QString beside = programFolder + QStringLiteral("/conf.ini");
    // isFile means that a folder named conf.ini beside the program is passed over.
    if (QFileInfo(beside).isFile()) return beside;
    // The same folder whichever program asks, so not AppConfigLocation,
    // which is named after the running program.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/palux-decoder/conf.ini");
}

AppSettings ReadAppSettings(const QString& path) {
    QFile file(path);
    // A missing file gives the default settings with an empty file field and no problem.
    if (!file.exists()) return {};
    const bool isFolder = QFileInfo(path).isDir();
    if (isFolder || !file.open(QIODevice::ReadOnly)) {
        AppSettings settings;
        const QString reason = isFolder ? QStringLiteral("it is a folder") : file.errorString();
        settings.problems.push_back({0, {}, {}, "cannot be read: " + reason.toStdString()});
        settings.file = LocalBytes(path).toStdString();
        return settings;
    }
    AppSettings settings = ParseConfIni(Utf8Text(file.readAll()));
    settings.file = LocalBytes(path).toStdString();
    return settings;
}

AppSettings LoadAppSettings(const QString& programFolder) {
    return ReadAppSettings(ConfIniPath(programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                               : programFolder));
}

QString ConfIniHelp(const QString& program, const QStringList& keys) {
    if (keys.isEmpty()) {
        return program + QStringLiteral(" takes no setting from conf.ini, the settings file of the window and of\n"
                                        "palux-receive.");
    }
    return program + QStringLiteral(" takes ") + keys.join(QStringLiteral(", ")) +
           QStringLiteral(
               " from conf.ini, read beside the program, else from\n"
               "$XDG_CONFIG_HOME/palux-decoder/conf.ini (~/.config/palux-decoder/conf.ini when unset): lines\n"
               "KEY=VALUE, keys in any case, \"#\" starts a comment; UTF-8, else Windows-1252. A value that a key\n"
               "cannot take is named in a warning and left out.");
}

}  // namespace palux
