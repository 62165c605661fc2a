/*
 * Parses palux-decoder's command line and supplies its help and version texts. ParseDecoderOptions
 * runs a QCommandLineParser that knows only -h and -v over the arguments taken as Latin-1, so
 * every byte of a file name survives, and it records an error text when parsing fails. InfoAsked
 * is a lighter scan for help or version before "--", which can be answered before any window
 * system starts. DecoderHelpText wraps the shared conf.ini paragraph from ConfIniHelp in the
 * program's usage text.
 */
#include "app/decoder_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include "config/app_settings.h"
#include "palux_version.h"
#include "paths/local_path.h"

namespace palux {
namespace {

// The option objects live at namespace scope so that the ones SetUp registers are the same ones
// isSet queries.
const QCommandLineOption kHelp({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("show this help and exit"));
const QCommandLineOption kVersion({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("show the version and exit"));

// Each byte as the code point of the same number, so that a file name that
// is not UTF-8 comes back byte for byte (options are ASCII either way).
QStringList ByteArgs(int argc, char** argv) {
    QStringList args;
    // Latin-1 maps bytes 0..255 one-to-one onto U+0000..U+00FF, and the toLatin1 call in
    // ParseDecoderOptions turns them back into the same bytes.
    for (int k = 0; k < argc; ++k) args << QString::fromLatin1(argv[k]);
    return args;
}

void SetUp(QCommandLineParser& parser) {
    // With this mode "-help" reads as "--help" instead of as the letters -h -e -l -p.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(kHelp);
    parser.addOption(kVersion);
}

}  // namespace

DecoderOptions ParseDecoderOptions(int argc, char** argv) {
    QCommandLineParser parser;
    SetUp(parser);
    DecoderOptions options;
    if (!parser.parse(ByteArgs(argc, argv))) {
        const QStringList unknown = parser.unknownOptionNames();
        // Only the first unknown option is named, with one dash for a single letter and two
        // otherwise: "-q" gives "unknown option -q" and "--foo" gives "unknown option --foo". Any
        // other failure uses the parser's own error text.
        options.error = unknown.isEmpty() ? parser.errorText().toStdString()
                                          : "unknown option " + std::string(unknown.front().size() == 1 ? "-" : "--") +
                                                unknown.front().toStdString();
        return options;
    }
    options.help = parser.isSet(kHelp);
    options.version = parser.isSet(kVersion);
    // Positional arguments include those after "--"; each goes back to its original bytes through
    // toLatin1 before PathText turns it into a path text.
    for (const QString& log : parser.positionalArguments()) options.logs << PathText(log.toLatin1());
    return options;
}

InfoRequest InfoAsked(int argc, char** argv) {
    InfoRequest asked = InfoRequest::None;
    // Index 0 is the program name, so the scan starts at 1.
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // Everything after "--" is a file name, so a log named "-h" does not ask for help.
        if (arg == "--") break;
        // Help returns at once while Version is only remembered, so "-v -h" and "-h -v" both give
        // Help.
        if (arg == "-h" || arg == "--help") return InfoRequest::Help;
        if (arg == "-v" || arg == "--version") asked = InfoRequest::Version;
    }
    return asked;
}

std::string DecoderHelpText() {
    // The conf.ini paragraph is the one every program's help has, with the
    // keys the window takes.
    const QString confIni = ConfIniHelp(
        QStringLiteral("The window"),
        {QStringLiteral("IMAGE_PATH"), QStringLiteral("SCREENSHOT"), QStringLiteral("STATION_LAT"),
         QStringLiteral("STATION_LON"), QStringLiteral("STATION_HEIGHT_M"), QStringLiteral("LOG_PATH"),
         QStringLiteral("STALE_MINUTES"), QStringLiteral("LIMITS_PALUX1"), QStringLiteral("LIMITS_PALUX2"),
         QStringLiteral("TLE_PATH"), QStringLiteral("NORAD_ID_PALUX1"), QStringLiteral("NORAD_ID_PALUX2"),
         QStringLiteral("CALLSIGN")});
    // The conf.ini paragraph goes under "Files:", between the options and the note on Qt's own
    // options.
    return "Usage: palux-decoder [options] [LOG...]\n"
           "Opens the window of the PALUX telemetry decoder. The KISS log files named\n"
           "(*.kss) are read at start as if chosen with File > Open.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "  -v, --version  show the version and exit\n"
           "\n"
           "Files:\n" +
           confIni.toStdString() +
           "\n\n"
           "The window's own options of the Qt toolkit (-platform, -style, ...) are\n"
           "taken as well.\n";
}

// Adjacent string literals join at compile time, so PALUX_VERSION has to expand to a string
// literal.
std::string DecoderVersionText() { return "palux-decoder " PALUX_VERSION; }

}  // namespace palux
