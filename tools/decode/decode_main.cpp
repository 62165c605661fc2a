// palux-decode: decodes KISS logs into the CSV of their records.

#include <QCoreApplication>
#include <QLocale>

#include <iostream>
#include <string>

#include "decode/decode_command.h"

int main(int argc, char** argv) {
    std::string error;
    const auto request = palux::ParseDecodeArgs(palux::ArgsOf(argc, argv), error);
    // A usage error prints the parser's message and a hint on standard error, then exits with 2.
    if (!request) {
        std::cerr << "palux-decode: " << error << "\nTry 'palux-decode --help'.\n";
        return palux::kExitUsage;
    }
    // Help is checked before version, so asking for both prints only the usage; neither needs the
    // QCoreApplication created below.
    if (request->help) {
        std::cout << palux::DecodeUsage();
        return palux::kExitOk;
    }
    if (request->version) {
        std::cout << palux::kDecodeVersion << "\n";
        return palux::kExitOk;
    }
    QCoreApplication app(argc, argv);
    return palux::RunDecode(*request, palux::SystemRegionalSettings(), std::cout, std::cerr);
}
