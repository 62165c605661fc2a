#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QStringList>

namespace palux {

// The arguments of main() as text, program name first. Bytes that are not
// UTF-8 (a Latin-1 file name) become the code points U+DC80..U+DCFF, one per
// byte, so that ArgBytes gives back exactly the bytes that were given.
QStringList ArgsOf(int argc, char** argv);
QString ArgText(std::string_view bytes);
std::string ArgBytes(const QString& text);

// A tool's options and texts for --help.
struct CommandLineSpec {
    QString usage;                     // "palux-decode [options] LOG..."
    QString description;               // what the program does, one paragraph
    QList<QCommandLineOption> options;
    QString epilogue;                  // further sections ("Exit status: ..."), may be empty
};

// The options every tool has.
QCommandLineOption HelpOption();
QCommandLineOption VersionOption();

// Reads args (program name first) with `parser`, which gets the options of
// `commandLine`. Accepts "--name value", "--name=value", "-o value", "-ovalue"; "--"
// ends the options; a lone "-" is an ordinary argument; an option given
// twice keeps its last value. Returns what was wrong, naming the option
// ("unknown option --x", "option --csv needs a value (PATH)"), or "".
std::string ParseCommandLine(QCommandLineParser& parser, const CommandLineSpec& commandLine, const QStringList& args);

// The value of an option as bytes (see ArgBytes), or nothing when not given.
std::optional<std::string> OptionValue(const QCommandLineParser& parser, const QString& name);

// "Usage: ...", the description, "Options:" with one line per option
// ("  -o, --output=PATH  help"), then the epilogue: the layout help2man reads.
std::string HelpText(const CommandLineSpec& commandLine);

// Strict number parsing for option values: the whole text must be the
// number, and it must lie within [lo, hi].
std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t lo, std::int64_t hi);
std::optional<std::uint64_t> ParseUnsigned(std::string_view text);
std::optional<double> ParseFraction(std::string_view text);  // 0..1

}  // namespace palux
