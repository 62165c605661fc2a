// palux-fetch: downloads the SatNOGS network's frames of one satellite into a KISS log.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include <QCoreApplication>
#include <QUrl>

#include "common/tool_options.h"
#include "config/secret_file.h"
#include "fetch/fetch_archive.h"
#include "fetch/fetch_options.h"
#include "network/db_fetch.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Every message goes to standard error behind the program's name, so standard output carries only
// help or version text.
void Line(const std::string& text) { std::fprintf(stderr, "palux-fetch: %s\n", text.c_str()); }
void Line(const QString& text) { Line(text.toStdString()); }

// The API key: the first line of the token file, else SATNOGS_DB_TOKEN.
// Its value is never printed. The file is refused when other users may read
// it, as every file of secrets the programs take.
std::optional<QByteArray> Token(const palux::FetchOptions& options, std::string& error) {
    // A token file, when given, takes the place of the environment variable; the variable is not
    // consulted then.
    if (options.tokenFile) {
        auto read = palux::ReadSecretFile(*options.tokenFile, "the token file");
        if (auto* problem = std::get_if<std::string>(&read)) {
            error = *problem;
            return std::nullopt;
        }
        std::string& bytes = std::get<palux::SecretFileBytes>(read).bytes;
        // Only the first line counts, with surrounding blanks trimmed, so a trailing newline or
        // spaces do not become part of the key.
        const QByteArray token = QByteArray::fromStdString(bytes.substr(0, bytes.find('\n'))).trimmed();
        // The copy of the file's bytes is overwritten once the key has been taken out of them.
        std::fill(bytes.begin(), bytes.end(), '\0');
        if (token.isEmpty()) {
            error = "the token file " + *options.tokenFile + " holds no API key on its first line";
            return std::nullopt;
        }
        return token;
    }
    // qgetenv gives an empty array when the variable is unset, so unset and blank both fail here.
    const QByteArray token = qgetenv("SATNOGS_DB_TOKEN").trimmed();
    if (token.isEmpty()) {
        error = "no API key: set SATNOGS_DB_TOKEN or give --token-file FILE";
        return std::nullopt;
    }
    return token;
}

}  // namespace

// The order matters: usage errors, help and version come first, then the key; the archive is read
// before any download, so an unreadable log fails without touching the network.
int main(int argc, char** argv) {
    std::string error;
    const auto options = palux::ParseFetchArgs(palux::ArgsOf(argc, argv), error);
    if (!options) {
        std::fprintf(stderr, "palux-fetch: %s\nTry 'palux-fetch --help'.\n", error.c_str());
        return kExitUsage;
    }
    if (options->help) {
        std::fputs(palux::FetchUsage().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("%s\n", palux::kFetchVersion);
        return 0;
    }
    // A missing or unreadable key exits with status 2, the same as a usage error, as the help text
    // says.
    const auto token = Token(*options, error);
    if (!token) {
        Line(error);
        return kExitUsage;
    }
    QCoreApplication app(argc, argv);
    const QUrl server(options->server);
    // Plain http is only warned about, not refused; loopback hosts are exempt from the warning.
    if (server.scheme() == QLatin1String("http") && server.host() != QLatin1String("127.0.0.1") &&
        server.host() != QLatin1String("localhost") && server.host() != QLatin1String("::1")) {
        Line(QStringLiteral("warning: the API key goes unencrypted to %1 (http, not https)").arg(server.host()));
    }

    // What the log holds already, before anything is downloaded.
    palux::ArchiveKeys keys;
    // An existing log that cannot be read to its end stops the run with status 1 before the
    // download starts.
    if (const auto problem = palux::ReadArchiveKeys(options->output, keys)) {
        Line(options->output + ": " + problem->toStdString());
        return kExitFailed;
    }

    palux::FetchRequest request;
    request.server = options->server;
    request.norad = options->norad;
    request.from = options->from;
    request.to = options->to;
    request.token = *token;
    palux::TelemetryFetch fetch(request, palux::HttpRetryPolicy{});
    QObject::connect(&fetch, &palux::TelemetryFetch::progress, [](const QString& line) { Line(line); });
    // Queued, so a finished signal sent before app.exec() starts still quits the loop once it
    // runs, instead of being lost.
    QObject::connect(&fetch, &palux::TelemetryFetch::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    Line(QStringLiteral("fetching the frames of NORAD %1 from %2").arg(request.norad).arg(palux::FirstPageUrl(request).toString()));
    fetch.Start();
    app.exec();

    const palux::FetchResult& result = fetch.Result();
    // Unreadable results are reported one per line and left out of the log.
    for (const std::string& text : result.unreadableTexts) Line(text + " (left out)");
    // Runs even after a failed download, so the frames of the pages read before the failure are
    // still written.
    const palux::ArchiveWrite written = palux::AddToArchive(options->output, result.frames, keys);
    std::string summary = std::to_string(result.frames.size()) + " frames in " + std::to_string(result.pages) +
                          (result.pages == 1 ? " page, " : " pages, ") + std::to_string(written.added) +
                          " added to " + options->output + ", " + std::to_string(written.present) +
                          " there already";
    if (result.unreadable > 0) summary += ", " + std::to_string(result.unreadable) + " results not readable";
    if (written.tooLong > 0) summary += ", " + std::to_string(written.tooLong) + " longer than 511 bytes left out";
    Line(summary);
    // Download failure and write failure each set status 1; both messages are printed when both
    // happen.
    int status = 0;
    if (!result.failure.isEmpty()) {
        Line(QStringLiteral("download failed: %1").arg(result.failure));
        status = kExitFailed;
    }
    if (written.problem) {
        Line(QStringLiteral("cannot write the log: %1").arg(*written.problem));
        status = kExitFailed;
    }
    return status;
}
