#pragma once

#include <string>

#include <QStringList>

namespace palux {

// What palux-decoder's command line asks for.
struct DecoderOptions {
    bool help = false;
    bool version = false;
    QStringList logs;  // log files to read at start, as path texts (every byte kept)
    std::string error; // what was wrong ("unknown option --x"), or empty
};

// Reads the command line (program name first, each argument as the bytes
// main() got): -h/--help, -v/--version, "--" ending the options, and the
// log files. Options of the window system (-platform, -style ...) must be
// taken out before: QApplication does so.
DecoderOptions ParseDecoderOptions(int argc, char** argv);

// What the command line asks to be printed instead of opening the window:
// --help (which wins) or --version. Looks only for those two, before any
// "--", so that the window system's own options (taken out later by
// QApplication) do not count as errors here, and nothing needs a display.
enum class InfoRequest { None, Help, Version };
InfoRequest InfoAsked(int argc, char** argv);

// The --help text: usage, what the program does, the options and the
// conf.ini keys the window takes, laid out as help2man reads it.
std::string DecoderHelpText();
// "palux-decoder 1.2.3"
std::string DecoderVersionText();

}  // namespace palux
