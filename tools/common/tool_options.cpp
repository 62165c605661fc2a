#include "common/tool_options.h"

#include <charconv>
#include <cmath>

#include <QRegularExpression>

namespace palux {
namespace {

constexpr char16_t kByteEscape = 0xDC00;  // + byte, for a byte that is not UTF-8

// Length of the well-formed UTF-8 sequence at `at`, or 0 (overlong forms,
// surrogates and code points above U+10FFFF are not well-formed).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (at + n > s.size() || byte(1) < lo || byte(1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    }
    return n;
}

QString Dashed(const QString& name) { return (name.size() == 1 ? "-" : "--") + name; }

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
    if (!parser.unknownOptionNames().isEmpty()) {
        return "unknown option " + Dashed(parser.unknownOptionNames().first()).toStdString();
    }
    const QString text = parser.errorText();
    static const QRegularExpression missing("^Missing value after '(.*)'\\.$");
    static const QRegularExpression unexpected("^Unexpected value after '(.*)'\\.$");
    if (const auto m = missing.match(text); m.hasMatch()) {
        const QCommandLineOption* o = FindOption(commandLine, m.captured(1));
        return "option " + m.captured(1).toStdString() + " needs a value" +
               (o != nullptr ? " (" + o->valueName().toStdString() + ")" : std::string());
    }
    if (const auto m = unexpected.match(text); m.hasMatch()) {
        return "option " + m.captured(1).toStdString() + " takes no value";
    }
    return text.toStdString();
}

}  // namespace

QString ArgText(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t runStart = 0;
    const auto flush = [&](std::size_t end) {
        text += QString::fromUtf8(bytes.data() + runStart, static_cast<qsizetype>(end - runStart));
    };
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = Utf8SequenceLength(bytes, at);
        if (n > 0) {
            at += n;
            continue;
        }
        flush(at);
        text += QChar(static_cast<char16_t>(kByteEscape + static_cast<unsigned char>(bytes[at])));
        runStart = ++at;
    }
    flush(bytes.size());
    return text;
}

std::string ArgBytes(const QString& text) {
    std::string bytes;
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) { bytes += text.mid(runStart, end - runStart).toStdString(); };
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        if (QChar::isHighSurrogate(c) && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
            ++k;  // a pair: a code point above U+FFFF
            continue;
        }
        if (c >= kByteEscape + 0x80 && c <= kByteEscape + 0xFF) {
            flush(k);
            bytes += static_cast<char>(c - kByteEscape);
            runStart = k + 1;
        }
    }
    flush(text.size());
    return bytes;
}

QStringList ArgsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << ArgText(argv[i]);
    return args;
}

QCommandLineOption HelpOption() { return QCommandLineOption({"h", "help"}, "show this help and exit"); }

QCommandLineOption VersionOption() { return QCommandLineOption("version", "show the version and exit"); }

std::string ParseCommandLine(QCommandLineParser& parser, const CommandLineSpec& commandLine, const QStringList& args) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOptions(commandLine.options);
    if (parser.parse(args)) return {};
    return ErrorText(parser, commandLine);
}

std::optional<std::string> OptionValue(const QCommandLineParser& parser, const QString& name) {
    if (!parser.isSet(name)) return std::nullopt;
    return ArgBytes(parser.value(name));
}

std::string HelpText(const CommandLineSpec& commandLine) {
    QStringList left;
    qsizetype width = 0;
    for (const QCommandLineOption& o : commandLine.options) {
        QStringList names;
        for (const QString& n : o.names()) names << Dashed(n);
        QString text = names.join(", ");
        if (o.names().first().size() > 1) text.prepend("    ");  // long names line up under "-x, "
        if (!o.valueName().isEmpty()) text += (o.names().last().size() == 1 ? " " : "=") + o.valueName();
        width = std::max(width, text.size());
        left << text;
    }
    QString help = "Usage: " + commandLine.usage + "\n" + commandLine.description + "\n\nOptions:\n";
    for (qsizetype k = 0; k < left.size(); ++k) {
        help += "  " + left[k].leftJustified(width + 2) + commandLine.options[k].description() + "\n";
    }
    if (!commandLine.epilogue.isEmpty()) help += "\n" + commandLine.epilogue;
    return help.toStdString();
}

std::optional<std::int64_t> ParseInteger(std::string_view text, std::int64_t lo, std::int64_t hi) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end || v < lo || v > hi) return std::nullopt;
    return v;
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view text) {
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

std::optional<double> ParseFraction(std::string_view text) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(v) || v < 0.0 || v > 1.0) return std::nullopt;
    return v;
}

}  // namespace palux
