/*
 * Wraps QCommandLineParser for the tools. ParseCommandLine fixes the parsing modes, adds the
 * spec's options and, on failure, rewrites Qt's English error text into the tools' wording with
 * the option named as typed. ArgText and ArgBytes turn argument bytes into text and back through
 * the path conversion, so that names that are not UTF-8 survive the parser. HelpText lays the spec
 * out in aligned columns. The number parsers use std::from_chars and refuse any text that is not
 * wholly the number.
 */
#include "common/tool_options.h"

#include <charconv>
#include <cmath>

#include <QRegularExpression>

#include "paths/local_path.h"

namespace palux {
namespace {

// One-letter names get one dash and longer ones two: "o" becomes "-o", "csv" becomes "--csv".
QString Dashed(const QString& name) { return (name.size() == 1 ? "-" : "--") + name; }

// Every leading dash of the typed name is stripped before matching against the option's names. The
// pointer returned points into commandLine.options and is valid while the spec lives.
const QCommandLineOption* FindOption(const CommandLineSpec& commandLine, const QString& typed) {
    QString name = typed;
    while (name.startsWith('-')) name.remove(0, 1);
    for (const QCommandLineOption& o : commandLine.options) {
        if (o.names().contains(name)) return &o;
    }
    return nullptr;
}

// Qt's error text in the tools' wording, which names the option as typed.
std::string ErrorText(const QCommandLineParser& parser, const CommandLineSpec& commandLine) {
    // Unknown options are checked first. The name is stored without dashes and Dashed adds them
    // back, so "x" is reported as "-x".
    if (!parser.unknownOptionNames().isEmpty()) {
        return "unknown option " + Dashed(parser.unknownOptionNames().first()).toStdString();
    }
    const QString text = parser.errorText();
    // These match Qt's English messages, and the static objects compile each pattern once. Text of
    // any other form falls through unchanged at the end.
    static const QRegularExpression missing("^Missing value after '(.*)'\\.$");
    static const QRegularExpression unexpected("^Unexpected value after '(.*)'\\.$");
    if (const auto m = missing.match(text); m.hasMatch()) {
        const QCommandLineOption* o = FindOption(commandLine, m.captured(1));
        // For "--csv" with nothing after it this gives "option --csv needs a value (PATH)". The
        // parenthesis is left out when no option matches.
        return "option " + m.captured(1).toStdString() + " needs a value" +
               (o != nullptr ? " (" + o->valueName().toStdString() + ")" : std::string());
    }
    if (const auto m = unexpected.match(text); m.hasMatch()) {
        return "option " + m.captured(1).toStdString() + " takes no value";
    }
    return text.toStdString();
}

}  // namespace

// The same text as the window keeps for a path (paths/local_path.h).
QString ArgText(std::string_view bytes) {
    // The size is passed explicitly, so every byte of the view is converted, zero bytes and empty
    // text included.
    return PathText(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string ArgBytes(const QString& text) { return LocalBytes(text).toStdString(); }

QStringList ArgsOf(int argc, char** argv) {
    QStringList args;
    // argv[0] is included, since the parser expects the program name first.
    for (int i = 0; i < argc; ++i) args << ArgText(argv[i]);
    return args;
}

QCommandLineOption HelpOption() { return QCommandLineOption({"h", "help"}, "show this help and exit"); }

QCommandLineOption VersionOption() { return QCommandLineOption("version", "show the version and exit"); }

std::string ParseCommandLine(QCommandLineParser& parser, const CommandLineSpec& commandLine, const QStringList& args) {
    // Compacted short options let "-oz" mean -o with the value z, and options may still follow
    // positional arguments.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions(commandLine.options);
    // An empty string means the arguments were read without error.
    if (parser.parse(args)) return {};
    return ErrorText(parser, commandLine);
}

std::optional<std::string> OptionValue(const QCommandLineParser& parser, const QString& name) {
    // An option that was not given yields nothing, which keeps it apart from one given an empty
    // value (callers refuse "--csv=").
    if (!parser.isSet(name)) return std::nullopt;
    return ArgBytes(parser.value(name));
}

std::string HelpText(const CommandLineSpec& commandLine) {
    QStringList left;
    qsizetype width = 0;
    // The first pass builds each left-hand cell and finds the widest, so that all descriptions
    // start in one column.
    for (const QCommandLineOption& o : commandLine.options) {
        QStringList names;
        for (const QString& n : o.names()) names << Dashed(n);
        QString text = names.join(", ");
        // With no short name the cell is indented four characters, the width of "-x, ", so long
        // names line up.
        if (o.names().first().size() > 1) text.prepend("    ");  // long names line up under "-x, "
        // A value joins a short-only option with a space ("-n N") and any option with a long name
        // with "=" ("-o, --output=PATH").
        if (!o.valueName().isEmpty()) text += (o.names().last().size() == 1 ? " " : "=") + o.valueName();
        width = std::max(width, text.size());
        left << text;
    }
    QString help = "Usage: " + commandLine.usage + "\n" + commandLine.description + "\n\nOptions:\n";
    for (qsizetype k = 0; k < left.size(); ++k) {
        // Cells are padded to width + 2, so two spaces always separate the widest cell from its
        // description.
        help += "  " + left[k].leftJustified(width + 2) + commandLine.options[k].description() + "\n";
    }
    // The epilogue follows a blank line, and only when it is not empty.
    if (!commandLine.epilogue.isEmpty()) help += "\n" + commandLine.epilogue;
    return help.toStdString();
}

std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t lo, std::int64_t hi) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // from_chars refuses a leading "+" or space. ptr != end catches trailing characters like
    // "12x", overflow sets ec, and the range check is inclusive.
    if (text.empty() || ec != std::errc() || ptr != end || v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view text) {
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // For an unsigned type from_chars refuses a minus sign, so "-1" fails here rather than
    // wrapping around.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

std::optional<double> ParseFraction(std::string_view text) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // from_chars reads "nan" and "inf" as doubles, so the result must also be finite and between 0
    // and 1 inclusive.
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v < 0.0 || v > 1.0) return std::nullopt;
    return v;
}

}  // namespace palux
