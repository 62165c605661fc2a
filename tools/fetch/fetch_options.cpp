/*
 * Describes the palux-fetch command line in one spec, which serves both for the help text and for
 * parsing. ParseFetchArgs first lets the shared parser check the spec's options. It then checks
 * each value in turn and fills FetchOptions, stopping at the first problem with its text in
 * `error`. The token file is only recorded here; its contents are read later.
 */
#include "fetch/fetch_options.h"

#include <QCommandLineParser>

#include "common/tool_options.h"
#include "network/db_fetch.h"

namespace palux {
namespace {

// Built anew on each call; the help text and the parser both use it, so the two stay the same.
CommandLineSpec FetchSpec() {
    return {
        "palux-fetch --norad N [--from ISO] [--to ISO] [--server URL] [--token-file FILE] -o LOG.kss",
        "Downloads the frames of one satellite that the SatNOGS network's stations received, from the\n"
        "telemetry API of its database (GET {server}/api/telemetry/?satellite=N, following \"next\" to the\n"
        "last page), and adds them oldest first to the KISS log LOG.kss in the form of this program's own\n"
        "reception log: a timestamp frame with the reception time before each frame. Frames the log holds\n"
        "already (the same time and bytes) are not added again, so a daily run keeps one growing archive.\n"
        "The API key comes from the environment variable SATNOGS_DB_TOKEN, or from the first line of\n"
        "--token-file FILE, which must be readable by its owner alone (chmod 600 FILE); it is never taken\n"
        "from the command line and never shown. A 429 answer is waited out as its Retry-After says;\n"
        "network errors and 5xx answers are tried again after 1, 2, 4, 8 and 16 s. Progress goes to\n"
        "standard error, with a summary line at the end.",
        {
            {"norad", "the satellite's NORAD catalogue number", "N"},
            {"from", "only frames received at or after this time (UTC: 2026-06-01 or 2026-06-01T08:00:00Z)",
             "ISO"},
            {"to", "only frames received before this time", "ISO"},
            {"server", "the database's address (default https://db.satnogs.org)", "URL"},
            {"token-file", "read the API key from the first line of FILE instead of SATNOGS_DB_TOKEN", "FILE"},
            {{"o", "output"}, "the KISS log to add the frames to (made when missing)", "LOG.kss"},
            HelpOption(),
            VersionOption(),
        },
        "Exit status:\n"
        "  0  every page was read and the new frames were written\n"
        "  1  a page could not be read (the frames of the pages before it are written) or the log could\n"
        "     not be written\n"
        "  2  a usage error, no API key or a token file that cannot be read\n",
    };
}

}  // namespace

std::string FetchUsage() { return HelpText(FetchSpec()); }

std::optional<FetchOptions> ParseFetchArgs(const QStringList& args, std::string& error) {
    QCommandLineParser parsed;
    // An empty error text means the spec's options were parsed.
    error = ParseCommandLine(parsed, FetchSpec(), args);
    if (!error.empty()) return std::nullopt;
    FetchOptions r;
    r.help = parsed.isSet("help");
    r.version = parsed.isSet("version");
    // Help and version return before the checks for required options, so `--help` alone is
    // accepted.
    if (r.help || r.version) return r;
    const auto fail = [&](const std::string& what) -> std::optional<FetchOptions> {
        error = what;
        return std::nullopt;
    };
    // Every argument must belong to an option; the first stray one is named in the error.
    if (!parsed.positionalArguments().isEmpty()) {
        return fail("unexpected argument " + ArgBytes(parsed.positionalArguments().front()));
    }
    const auto norad = OptionValue(parsed, "norad");
    if (!norad) return fail("--norad N is needed");
    // Values outside 1 to 999999999, or text that is not a number, give the same error, which
    // quotes the text as given.
    const auto number = ParseInteger(*norad, 1, 999999999);
    if (!number) return fail("--norad needs a catalogue number from 1 to 999999999, not " + *norad);
    r.norad = static_cast<std::uint32_t>(*number);
    // One loop handles both time bounds, each written into its field of r.
    for (const auto& [name, target] : {std::pair{"from", &r.from}, std::pair{"to", &r.to}}) {
        if (const auto text = OptionValue(parsed, name)) {
            *target = ApiTimeText(ArgText(*text));
            // ApiTimeText gives an empty string for text it cannot read, which is the error case
            // here; an option that is not given leaves its field empty, meaning no bound.
            if (target->isEmpty()) return fail(std::string("--") + name + " needs an ISO time (2026-06-01T08:00:00Z), not " + *text);
        }
    }
    // The default applies unless `--server` is given; a given value must parse as a URL with an
    // http or https scheme and a host.
    r.server = QString::fromLatin1(kDefaultDbServer);
    if (const auto server = OptionValue(parsed, "server")) {
        r.server = ArgText(*server);
        const QUrl url(r.server);
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https") || url.host().isEmpty()) {
            return fail("--server needs an http:// or https:// address, not " + *server);
        }
    }
    const auto output = OptionValue(parsed, "output");
    // An empty `-o` value is refused the same as a missing one.
    if (!output || output->empty()) return fail("-o LOG.kss is needed");
    r.output = *output;
    // Optional: when absent, the key comes from the environment.
    r.tokenFile = OptionValue(parsed, "token-file");
    return r;
}

}  // namespace palux
