#include "decode/decode_command.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include <QString>

#include "decoding/decoder_state.h"
#include "decoding/field_table.h"
#include "export/atomic_file.h"
#include "export/csv_writer.h"
#include "export/output_names.h"
#include "export/tlm_report.h"
#include "presentation/record_display.h"
#include "readers/reader_host.h"

namespace palux {
namespace {

// Reading without a window: the reader's messages go to the error stream,
// everything else is nothing to do.
class StderrReaderHost : public ReaderHost {
public:
    explicit StderrReaderHost(std::ostream& err) : err_(err) {}
    void ShowWaitCursor() override {}
    void ShowNormalCursor() override {}
    void PumpEvents() override {}
    void AppendHexLog(std::string_view) override {}
    void ShowMessage(std::string_view text) override {
        std::string line;
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;
            line += text[k];
        }
        err_ << "palux-decode: " << path << ":\n" << line << "\n";
    }
    void PostLoadRefresh() override {}

    std::string path;  // the log being read, for the messages

private:
    std::ostream& err_;
};

QString AbsoluteText(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return QString::fromStdString(ec ? path : full.string());
}

std::string Counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::array<QString, kFieldCount> Captions() {
    std::array<QString, kFieldCount> captions;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const std::string_view c = kFieldTable[i].caption;
        captions[i] = QString::fromUtf8(c.data(), static_cast<qsizetype>(c.size()));
    }
    return captions;
}

// Writes the CSV where the request says; false after a message on failure.
// Writes `bytes` to standard output for "-", or atomically into the file.
bool WriteOutput(const std::string& path, const std::string& bytes, const char* what, std::ostream& out,
                 std::ostream& err) {
    if (path == "-") {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            err << "palux-decode: cannot write the " << what << " to standard output\n";
            return false;
        }
        return true;
    }
    const WriteResult result = WriteFileAtomically(path, bytes);
    if (!result.ok) {
        err << "palux-decode: cannot write " << path << ": " << result.reason << "\n";
        return false;
    }
    err << path << " has been written\n";
    return true;
}

bool WriteCsv(const DecodeRequest& request, const std::string& lastLog, const RecordStore& store,
              const QLocale& locale, std::ostream& out, std::ostream& err) {
    const std::string path = request.csvPath.value_or(OutputPathFor(lastLog, ".csv"));
    return WriteOutput(path, CsvBytes(store, Captions(), locale), "CSV", out, err);
}

// The report's three texts of every field for record n, as the window's
// field rows hold them after showing it in empty value boxes.
FieldRowTexts ReportRows(const RecordStore& store, int n, const QLocale& locale) {
    class RowView : public RecordView {
    public:
        explicit RowView(FieldRowTexts& rows) : rows_(rows) {}
        void SetValueText(int i, const QString& text) override { rows_.values[static_cast<std::size_t>(i)] = text; }
        void SetTimeLabel(const QString&) override {}

    private:
        FieldRowTexts& rows_;
    };
    FieldRowTexts rows;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const std::string_view unit = kFieldTable[i].unit;
        rows.units[i] = QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size()));
    }
    rows.names = Captions();
    RowView view(rows);
    ShowRecord(n, store, view, locale);
    return rows;
}

bool WriteTlm(const DecodeRequest& request, const std::string& lastLog, const RecordStore& store,
              const QLocale& locale, std::ostream& out, std::ostream& err) {
    const FieldRowTexts rows = ReportRows(store, *request.tlmRecord, locale);
    const std::string path = request.tlmPath.value_or(OutputPathFor(lastLog, ".tlm"));
    return WriteOutput(path, TlmReportBytes(rows), "report", out, err);
}

}  // namespace

CommandLineSpec DecodeSpec() {
    return {
        "palux-decode [options] LOG...",
        "Decodes the beacons of KISS logs (read in the order of their paths, without regard to case)\n"
        "into one set of records and writes them as CSV beside the last log (its name up to the first \".\"\n"
        "plus \".csv\"). Numbers follow the regional settings of LC_ALL, LC_NUMERIC or LANG.",
        {
            {"spacecraft", "decode the beacons of PALUX-1 ('j', the default) or PALUX-2 ('k')", "1|2"},
            {"csv", "write the CSV to PATH (\"-\": standard output) instead of beside the last log", "PATH"},
            {"tlm", "write the report of record N (as the window writes it) instead of the CSV", "N"},
            {"tlm-path", "write the report to PATH (\"-\": standard output) instead of beside the last log", "PATH"},
            HelpOption(),
            VersionOption(),
        },
        "Exit status:\n"
        "  0  all went well\n"
        "  1  a log could not be read or an output not written\n"
        "  2  a usage error\n",
    };
}

std::string DecodeUsage() { return HelpText(DecodeSpec()); }

std::optional<DecodeRequest> ParseDecodeArgs(const QStringList& args, std::string& error) {
    QCommandLineParser parsed;
    error = ParseCommandLine(parsed, DecodeSpec(), args);
    if (!error.empty()) return std::nullopt;
    DecodeRequest r;
    r.help = parsed.isSet("help");
    r.version = parsed.isSet("version");
    if (r.help || r.version) return r;
    if (const auto v = OptionValue(parsed, "spacecraft")) {
        if (*v != "1" && *v != "2") {
            error = "--spacecraft needs 1 or 2, not " + *v;
            return std::nullopt;
        }
        r.spacecraftId = *v == "1" ? kSpacecraftJ : kSpacecraftK;
    }
    if (const auto v = OptionValue(parsed, "csv")) {
        if (v->empty()) {
            error = "--csv needs a path or -";
            return std::nullopt;
        }
        r.csvPath = *v;
    }
    if (const auto v = OptionValue(parsed, "tlm")) {
        const auto n = ParseInteger(*v, 1, kStoreCapacity);
        if (!n) {
            error = "--tlm needs a record number from 1 to " + std::to_string(kStoreCapacity) + ", not " + *v;
            return std::nullopt;
        }
        r.tlmRecord = static_cast<std::int32_t>(*n);
    }
    if (const auto v = OptionValue(parsed, "tlm-path")) {
        if (!r.tlmRecord || v->empty()) {
            error = "--tlm-path needs --tlm N and a path or -";
            return std::nullopt;
        }
        r.tlmPath = *v;
    }
    if (r.csvPath == "-" && r.tlmPath == "-") {
        error = "the CSV and the report cannot both go to standard output";
        return std::nullopt;
    }
    if (parsed.positionalArguments().isEmpty()) {
        error = "no log given";
        return std::nullopt;
    }
    for (const QString& log : parsed.positionalArguments()) r.logs.push_back(ArgBytes(log));
    return r;
}

std::vector<std::string> ReadingOrder(std::vector<std::string> paths) {
    std::vector<std::pair<QString, std::string>> keyed;
    keyed.reserve(paths.size());
    for (std::string& p : paths) keyed.emplace_back(AbsoluteText(p), std::move(p));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int c = a.first.compare(b.first, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.first < b.first;
    });
    std::vector<std::string> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.second));
    return out;
}

std::string LogSummaryLine(const std::string& path, const KissReadSummary& s) {
    std::vector<std::string> problems;
    if (s.error) problems.push_back("error: " + s.error->description);
    if (s.cutOff > 0) problems.push_back(Counted(s.cutOff, "frame", "frames") + " cut off by the end of the file");
    if (s.skippedBytes > 0) problems.push_back(Counted(s.skippedBytes, "byte", "bytes") + " outside any frame");
    std::string line = path + ": " + Counted(s.frames, "frame", "frames") + ", " +
                       Counted(s.beaconsDecoded, "beacon", "beacons") + " decoded, " +
                       Counted(s.otherSpacecraft, "beacon", "beacons") + " of the other spacecraft, " +
                       Counted(s.timestampFrames, "timestamp frame", "timestamp frames") + ", " +
                       Counted(static_cast<long>(problems.size()), "problem", "problems");
    for (std::size_t k = 0; k < problems.size(); ++k) line += (k == 0 ? " (" : "; ") + problems[k];
    if (!problems.empty()) line += ")";
    return line;
}

int RunDecode(const DecodeRequest& request, const QLocale& locale, std::ostream& out, std::ostream& err) {
    auto state = std::make_unique<DecoderState>();  // the store is large
    state->SpacecraftId = request.spacecraftId;
    StderrReaderHost host(err);
    bool allRead = true;
    const std::vector<std::string> order = ReadingOrder(request.logs);
    for (const std::string& path : order) {
        host.path = path;
        const KissReadSummary summary = LoadKissFile(path, *state, host);
        err << LogSummaryLine(path, summary) << "\n";
        allRead = allRead && !summary.error;
    }
    if (request.tlmRecord && *request.tlmRecord > state->Store.RecordCount) {
        err << "palux-decode: --tlm " << *request.tlmRecord << " is beyond the records read ("
            << state->Store.RecordCount << ")\nTry 'palux-decode --help'.\n";
        return kExitUsage;
    }
    bool written = true;
    if (request.tlmRecord) written = WriteTlm(request, order.back(), state->Store, locale, out, err);
    if (!request.tlmRecord || request.csvPath) {
        written = WriteCsv(request, order.back(), state->Store, locale, out, err) && written;
    }
    return allRead && written ? kExitOk : kExitFailed;
}

}  // namespace palux
