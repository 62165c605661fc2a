/*
 * Implements palux-decode: its option spec and help, the parsing of arguments into a
 * DecodeRequest, and the run itself. RunDecode first resolves the database target and loads the
 * limits, so those errors come before any output exists. It then sorts the logs into reading
 * order, opens each requested Output and hands pointers to a RecordWriter. A TelemetryModel reads
 * the logs and passes each beacon to the writer, which decodes it and applies --unique. The writer
 * then checks limits, works out point times in reading order, and writes either on the main thread
 * or through RecordBatches on a second thread. The outputs are finished in a fixed order, and the
 * exit status combines reading and writing results.
 */
#include "decode/decode_command.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <memory>

#include <QString>

#include "common/feed_options.h"
#include "config/app_settings.h"
#include "decoding/decoder_state.h"
#include "decoding/field_table.h"
#include "decode/record_batches.h"
#include "decode/unique_beacons.h"
#include "decoding/frame_decoder.h"
#include "export/alarm_csv.h"
#include "export/csv_writer.h"
#include "export/file_forms.h"
#include "export/streamed_file.h"
#include "export/output_names.h"
#include "export/tlm_report.h"
#include "limits/limit_evaluator.h"
#include "limits/limits_loader.h"
#include "presentation/record_display.h"
#include "model/reading_order.h"
#include "model/telemetry_model.h"
#include "readers/network_files.h"
#include "timeseries/influx_client.h"
#include "timeseries/line_protocol.h"

namespace palux {
namespace {

// For example Counted(1, "frame", "frames") gives "1 frame", and Counted(0, ...) gives "0 frames".
std::string Counted(long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One output: a file put in place once complete, or standard output for
// "-". Its bytes are gathered in `pending` and written a megabyte at a time.
// An archive of every record (the CSV, the points) goes straight to the
// disk, past the system's cache.
class Output {
public:
    Output(const std::string& path, const char* what, std::ostream& out,
           StreamedFile::Writing writing = StreamedFile::Writing::kThroughCache)
        : path_(path), what_(what), out_(out) {
        // "-" means standard output, and then no StreamedFile is made.
        if (path != "-") file_.emplace(path, writing);
        // Room for a full piece plus some margin, so that pending can grow to a piece and a little
        // past it before Pass writes it.
        pending.reserve(kPiece + 64 * 1024);
    }

    bool Open() {
        // Standard output has nothing to open and always succeeds here. After a failure every
        // later write is dropped, and the error is reported once, by Finish.
        if (file_ && !file_->Open()) failed_ = true;
        return !failed_;
    }
    bool Failed() const { return failed_; }

    // Writes `pending` when it has grown to a piece.
    void Pass() {
        // For example, once pending holds 1 MiB or more, all of it is written in one call and
        // pending starts empty again.
        if (pending.size() >= kPiece) Flush();
    }

    // Writes what is pending and `bytes` at once: for large pieces, which
    // gain nothing from being gathered first.
    void Put(std::string_view bytes) {
        Flush();
        WriteNow(bytes);
    }

    // Writes the rest and puts the file in place; false after a message.
    bool Finish(std::ostream& err) {
        Flush();
        // The file is put in place only if every write succeeded. A failure names the path, or
        // standard output when there is no file.
        if (!failed_ && file_ && !file_->Commit()) failed_ = true;
        if (failed_) {
            if (file_) {
                err << "palux-decode: cannot write " << path_ << ": " << file_->Reason() << "\n";
            } else {
                err << "palux-decode: cannot write the " << what_ << " to standard output\n";
            }
            return false;
        }
        // Only a real file is announced. Standard output carries the data itself.
        if (file_) err << path_ << " has been written\n";
        return true;
    }

    void Cancel() {
        // Output already sent to standard output cannot be taken back, so only a file is
        // cancelled.
        if (file_) file_->Cancel();
    }

    // Writers append to pending directly and then call Pass.
    std::string pending;

private:
    static constexpr std::size_t kPiece = 1 << 20;
    static constexpr std::uint64_t kWritebackPiece = 8u << 20;

    void Flush() {
        if (!pending.empty()) WriteNow(pending);
        pending.clear();
    }

    void WriteNow(std::string_view bytes) {
        // Once a write has failed, nothing more is written.
        if (failed_ || bytes.empty()) return;
        if (file_) {
            failed_ = !file_->Write(bytes);
            written_ += bytes.size();
            // The disk starts on each 8 MB as soon as it is written, while
            // the next records are formatted, so that the flush at the end
            // finds little left to do.
            if (written_ - started_ >= kWritebackPiece) {
                file_->StartWriteback(started_, written_ - started_);
                started_ = written_;
            }
        } else {
            out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Flushing after each write makes a broken stream show in the stream's state at once.
            out_.flush();
            failed_ = !out_;
        }
    }

    std::string path_;
    const char* what_;
    std::ostream& out_;
    std::optional<StreamedFile> file_;
    std::uint64_t written_ = 0;
    std::uint64_t started_ = 0;
    bool failed_ = false;
};

// Points on their way to the database, a batch at a time.
class InfluxBatches {
public:
    explicit InfluxBatches(InfluxClient& client) : client_(client) {}

    void Add(std::string_view line) {
        if (failure_) return;  // the server has been given up on
        batch_.append(line.data(), static_cast<qsizetype>(line.size()));
        // A batch is sent as soon as it holds kInfluxBatchPoints lines.
        if (++batchPoints_ == kInfluxBatchPoints) Send();
    }

    // Sends what is left; false after a message.
    bool Finish(std::ostream& err) {
        // Sends the last, partial batch.
        if (batchPoints_ > 0) Send();
        if (failure_) {
            err << "palux-decode: cannot write to InfluxDB at " << client_.Target().shown << ": " << *failure_ << " ("
                << Counted(written_, "point", "points") << " written before)\n";
            return false;
        }
        err << client_.Target().shown << ": " << Counted(written_, "point", "points") << " written\n";
        return true;
    }

private:
    void Send() {
        // Send returns a failure text or nothing. A failure stays set, so Add drops every later
        // point. The batch is cleared either way.
        failure_ = client_.Send(batch_);
        if (!failure_) written_ += batchPoints_;
        batch_.clear();
        batchPoints_ = 0;
    }

    InfluxClient& client_;
    QByteArray batch_;
    int batchPoints_ = 0;
    long written_ = 0;
    std::optional<std::string> failure_;
};

// Takes each beacon as the reader finds it: leaves it out when --unique has
// seen it, else decodes it and writes its record to every output at once.
class RecordWriter : public BeaconSink {
public:
    // Two formatters exist because the main thread and the second thread each need their own
    // writers.
    RecordWriter(const DecodeRequest& request, const RegionalSettings& settings)
        : request_(request),
          alarmCsv_(settings),
          formatters_{Formatter(settings, SpacecraftName(request.spacecraftId)),
                      Formatter(settings, SpacecraftName(request.spacecraftId))} {}

    // Set by RunDecode before reading starts. A null pointer means that output or check is off.
    Output* csv = nullptr;
    Output* pointFile = nullptr;
    InfluxBatches* influx = nullptr;
    UniqueBeacons* unique = nullptr;
    LimitEvaluator* limits = nullptr;
    Output* alarms = nullptr;
    long alarmEvents = 0;
    // Set by the model's readStarted handler to the index of the log being read, for --unique.
    std::size_t logIndex = 0;

    std::optional<Error> TakeBeacon(const FrameState& state, std::uint64_t frameOffset) override {
        // The --unique table is read while the beacon is decoded; a beacon
        // left out is decoded for nothing, and its record slot used again.
        const std::uint64_t hash = unique != nullptr ? unique->Prepare(state) : 0;
        // With batches, the record is decoded straight into the next slot of the batch. Without
        // them, the one record_ is reused for every beacon.
        TelemetryRecord& record = batches_ ? batches_->Slot() : record_;
        DecodeRecord(state, record);
        // The decision is made after decoding. A beacon that is left out is not counted and does
        // not reach the outputs.
        if (unique != nullptr && !unique->Keep(state, hash, logIndex, frameOffset)) {
            ++leftOut;
            return std::nullopt;
        }
        ++records;
        // records counts kept beacons from 1, so with --tlm 3 the third kept record is copied.
        if (request_.tlmRecord && records == *request_.tlmRecord) tlmRecord = record;
        // Limits see records one by one, in reading order, with the same record number.
        if (limits != nullptr) CheckLimits(record);
        // Point times depend on the record before, so they are worked out
        // here, in reading order, whichever thread then formats the point.
        std::optional<std::int64_t> pointTime;
        if (WritesPoints()) {
            pointTime = clock_.Next(record.Time);
            // A record for which the clock gives no time has no point and is counted for the
            // closing message.
            if (!pointTime) ++untimed_;
        }
        if (batches_) {
            // Hands the filled slot and its point time over for formatting and writing.
            batches_->Commit(pointTime);
        } else {
            Write(record, pointTime);
        }
        return std::nullopt;
    }

    // From here on the records are formatted and written on a second thread
    // while the next ones are read and decoded (and some formatted). Not
    // with --influx: the database client belongs to the main thread.
    void WriteOnSecondThread() {
        // Formatting moves to the second thread only when there is no database client and there is
        // a CSV or point file to write. Otherwise Write runs on the main thread.
        if (influx == nullptr && (csv != nullptr || pointFile != nullptr)) {
            batches_.emplace(
                [this](std::size_t f, const TelemetryRecord& record, const std::optional<std::int64_t>& time,
                       RecordBatches::Texts& texts) { Format(formatters_[f], record, time, texts); },
                [this](const RecordBatches::Texts& texts) { WriteTexts(texts); });
        }
    }

    // Waits until every record taken has been written.
    void Finish() {
        // Must be called before the outputs are finished, because the second thread may still be
        // putting texts into them.
        if (batches_) batches_->Finish();
    }

    // The converter's host ignores the hex log, and no output holds HexDump.
    bool WantsHex() const override { return false; }

    // Public counters, read by RunDecode's handlers and its closing messages.
    std::int64_t records = 0;
    long leftOut = 0;
    // Records without a reception time, so without a point.
    long Untimed() const { return untimed_; }
    std::optional<TelemetryRecord> tlmRecord;

private:
    // Each thread formats with its own writers: they keep caches of recent
    // texts, which change their speed, never their bytes.
    struct Formatter {
        Formatter(const RegionalSettings& settings, std::string_view spacecraft) : csv(settings), points(spacecraft) {}
        CsvLineWriter csv;
        LineProtocolWriter points;
    };
    // The slots of a batch's Texts that hold the CSV text and the point text.
    static constexpr std::size_t kCsvText = 0;
    static constexpr std::size_t kPointText = 1;

    bool WritesPoints() const { return pointFile != nullptr || influx != nullptr; }

    // On the main thread, in reading order, once per record.
    void CheckLimits(const TelemetryRecord& record) {
        // Events come back only for fields whose state changed with this record.
        const std::span<const AlarmEvent> events = limits->Check(record, records);
        if (events.empty()) return;
        alarmEvents += static_cast<long>(events.size());
        // Events are counted even without --alarms, for the count printed at the end.
        if (alarms == nullptr) return;
        for (const AlarmEvent& e : events) alarmCsv_.AppendEvent(alarms->pending, e);
        alarms->Pass();
    }

    void Format(Formatter& f, const TelemetryRecord& record, const std::optional<std::int64_t>& time,
                RecordBatches::Texts& texts) const {
        if (csv != nullptr) {
            BatchText& text = texts[kCsvText];
            // Room gets space for the longest line this record can give. The writer fills it, and
            // EndAt keeps the text up to where the writer stopped.
            text.EndAt(f.csv.PutRecord(text.Room(CsvLineWriter::MaxLineSize(record)), record));
        }
        // Untimed records get no point text.
        if (pointFile != nullptr && time) {
            BatchText& text = texts[kPointText];
            text.EndAt(f.points.PutPoint(text.Room(f.points.MaxPointSize()), record, *time));
        }
    }

    void WriteTexts(const RecordBatches::Texts& texts) {
        // Put writes anything still pending first, so bytes keep their order in the file.
        if (csv != nullptr) csv->Put(texts[kCsvText].View());
        if (pointFile != nullptr) pointFile->Put(texts[kPointText].View());
    }

    // On the main thread, record by record.
    void Write(const TelemetryRecord& record, const std::optional<std::int64_t>& time) {
        // The main thread uses the formatter set aside for writing, so the two threads never share
        // writers.
        Formatter& f = formatters_[RecordBatches::kWritingFormatter];
        if (csv != nullptr) {
            f.csv.AppendRecord(csv->pending, record);
            csv->Pass();
        }
        // Nothing more is needed when the record has no point time or no output takes points.
        if (!time || !WritesPoints()) return;
        line_.clear();
        // The point is formatted once and the same line goes to the point file and the database.
        f.points.AppendPoint(line_, record, *time);
        if (pointFile != nullptr) {
            pointFile->pending += line_;
            pointFile->Pass();
        }
        if (influx != nullptr) influx->Add(line_);
    }

    const DecodeRequest& request_;
    AlarmCsvWriter alarmCsv_;
    std::array<Formatter, 2> formatters_;
    PointClock clock_;
    long untimed_ = 0;
    TelemetryRecord record_;
    std::string line_;
    std::optional<RecordBatches> batches_;  // last: its thread ends before the rest goes
};

bool WriteTlm(const DecodeRequest& request, const std::string& lastLog, const TelemetryRecord& record,
              const RegionalSettings& settings, std::ostream& out, std::ostream& err) {
    // Without --tlm-path the report goes beside the last log with ".tlm" in place of its
    // extension.
    Output report(request.tlmPath.value_or(OutputPathFor(lastLog, ".tlm")), "report", out);
    // The bytes are only prepared when the output opened. Finish then writes them or reports the
    // failure.
    if (report.Open()) report.pending = TlmReportBytes(ReportRows(record, FileRegionalSettings(settings)));
    return report.Finish(err);
}

}  // namespace

// The shared feed options sit in the middle of the list, and the list order is the order of the
// help's Options section.
CommandLineSpec DecodeSpec() {
    return {
        "palux-decode [options] LOG...",
        "Decodes the beacons of KISS logs (read in the order of their paths, without regard to case)\n"
        "into one set of records and writes them as CSV beside the last log (its name up to the first \".\"\n"
        "plus \".csv\"). Numbers follow the regional settings of LC_ALL, LC_NUMERIC or LANG. Each record\n"
        "is written as soon as it is decoded, so logs of any length can be converted.\n"
        "\n"
        "A LOG may also be one of the SatNOGS network's files, known by its contents: the database's\n"
        "export (lines \"YYYY-MM-DD HH:MM:SS|HEX\") or the telemetry API's JSON (a page or an array of\n"
        "results). Their frames are read oldest first, each as the same bytes in a KISS log with its\n"
        "time; lines or results that cannot be read are named on standard error and left out.\n"
        "\n"
        "With --influx or --influx-out every record with a reception time becomes a point of the\n"
        "measurement palux_beacon in the InfluxDB line protocol: the tag spacecraft (PALUX-1 or PALUX-2),\n"
        "one field per value named by its caption, and the reception time (UTC) in nanoseconds; a record\n"
        "that shares its reception time with the one before it comes 1 ns later. Records without a\n"
        "reception time are counted and left out. Points go to the server's /write address (--influx) or\n"
        "its /api/v2/write address (--influx-v2) in batches of 5000; a failed batch is sent again four\n"
        "times, after 1, 2, 4 and 8 seconds. A refused certificate or credentials are not tried again.",
        QList<QCommandLineOption>{
            {"spacecraft", "decode the beacons of PALUX-1 ('j', the default) or PALUX-2 ('k')", "1|2"},
            {"csv", "write the CSV to PATH (\"-\": standard output) instead of beside the last log", "PATH"},
            {"tlm", "write the report of record N (as the window writes it) instead of the CSV", "N"},
            {"tlm-path", "write the report to PATH (\"-\": standard output) instead of beside the last log", "PATH"},
            {"unique", "leave out a beacon whose bytes from the payload tag on equal those of one read before "
                       "(the same beacon heard by another station, or in a KISS log and a network file alike); the "
                       "first one read is kept"},
            {"influx-out", "write the points in the line protocol to PATH (\"-\": standard output) instead of "
                           "the CSV", "PATH"},
        } + FeedOptions(QStringLiteral("instead of the CSV, write the records as points")) + QList<QCommandLineOption>{
            {"limits", "check every record against the limits in FILE (see Limits below); a file that is "
                       "refused ends the program before any log is read", "FILE"},
            {"alarms", "write the alarm events of --limits as CSV to PATH (\"-\": standard output) instead of "
                       "the CSV of the records", "PATH"},
            HelpOption(),
            VersionOption(),
        },
        "Several outputs may be asked for at once; the CSV is then written only when --csv is given.\n"
        "\n"
        "Limits:\n"
        "  The limits file is UTF-8 text with comma-separated cells. Lines that start with \"#\" and empty\n"
        "  lines are ignored; the first other line is exactly\n"
        "    field,red_low,yellow_low,yellow_high,red_high,persistence\n"
        "  and each further line gives a field's caption as the CSV's heading writes it (only fields of\n"
        "  numbers), four limits in C form (\".\" as the decimal mark) or empty for no limit on that side,\n"
        "  with red_low <= yellow_low <= yellow_high <= red_high, and a persistence of at least 1 (empty: 1).\n"
        "  A value's state is RED_LOW below red_low, else YELLOW_LOW below yellow_low, else RED_HIGH above\n"
        "  red_high, else YELLOW_HIGH above yellow_high, else GREEN; a value equal to a limit is inside it.\n"
        "  Every field starts GREEN, and its state changes when `persistence` consecutive records show the\n"
        "  same new state. Each change, back to GREEN too, is one alarm event, written as a line of\n"
        "    Time,Record,Field,State,Value\n"
        "  with the record's time and value as the CSV of the records writes them (a value with a decimal\n"
        "  comma is quoted) and the record's number in reading order.\n"
        "\n"
        + FeedHelp() +
        "\n"
        "Environment:\n"
        "  INFLUX_USERNAME, INFLUX_PASSWORD  the user and password of the database (see Credentials)\n"
        "  INFLUX_TOKEN             the token of the database (see Credentials)\n"
        "  PALUX_INFLUX_BACKOFF_MS  wait before the first retry of a failed batch, in ms (default 1000)\n"
        "\n"
        "Exit status:\n"
        "  0  all went well\n"
        "  1  a log could not be read, an output not written, or the limits file refused\n"
        "  2  a usage error\n"
        "\n" + ConfIniHelp("palux-decode", {}) + "\n",
    };
}

std::string DecodeUsage() { return HelpText(DecodeSpec()); }

// Each option is checked in turn and the first problem ends parsing, with error set.
std::optional<DecodeRequest> ParseDecodeArgs(const QStringList& args, std::string& error) {
    QCommandLineParser parsed;
    error = ParseCommandLine(parsed, DecodeSpec(), args);
    if (!error.empty()) return std::nullopt;
    DecodeRequest r;
    r.help = parsed.isSet("help");
    r.version = parsed.isSet("version");
    // --help and --version skip every other check, including the need for a log.
    if (r.help || r.version) return r;
    if (const auto v = OptionValue(parsed, "spacecraft")) {
        // SpacecraftNumbered takes the text "1" or "2". Anything else is a usage error that quotes
        // the value.
        const SpacecraftInfo* spacecraft = SpacecraftNumbered(*v);
        if (spacecraft == nullptr) {
            error = "--spacecraft needs 1 or 2, not " + *v;
            return std::nullopt;
        }
        r.spacecraftId = spacecraft->id;
    }
    if (const auto v = OptionValue(parsed, "csv")) {
        // "--csv=" is set but empty, and is refused.
        if (v->empty()) {
            error = "--csv needs a path or -";
            return std::nullopt;
        }
        r.csvPath = *v;
    }
    if (const auto v = OptionValue(parsed, "tlm")) {
        // Record numbers start at 1, so "0" and negative numbers are refused.
        const auto n = ParseInteger(*v, 1, std::numeric_limits<std::int64_t>::max());
        if (!n) {
            error = "--tlm needs a record number from 1 on, not " + *v;
            return std::nullopt;
        }
        r.tlmRecord = *n;
    }
    if (const auto v = OptionValue(parsed, "tlm-path")) {
        // --tlm is read before this check, so its absence is known here.
        if (!r.tlmRecord || v->empty()) {
            error = "--tlm-path needs --tlm N and a path or -";
            return std::nullopt;
        }
        r.tlmPath = *v;
    }
    r.unique = parsed.isSet("unique");
    // A result of nothing with an empty error means no feed, so the error is what is tested.
    r.influx = ReadFeedOptions(parsed, error);
    if (!error.empty()) return std::nullopt;
    if (const auto v = OptionValue(parsed, "influx-out")) {
        if (v->empty()) {
            error = "--influx-out needs a path or -";
            return std::nullopt;
        }
        r.influxOutPath = *v;
    }
    if (const auto v = OptionValue(parsed, "limits")) {
        if (v->empty()) {
            error = "--limits needs a file";
            return std::nullopt;
        }
        r.limitsPath = *v;
    }
    if (const auto v = OptionValue(parsed, "alarms")) {
        // Like --tlm-path, --alarms depends on an option read before it.
        if (!r.limitsPath || v->empty()) {
            error = "--alarms needs --limits FILE and a path or -";
            return std::nullopt;
        }
        r.alarmsPath = *v;
    }
    // Each comparison is 1 only for an output set to "-", while an absent path compares as 0.
    // "--csv - --alarms -" sums to 2 and is refused.
    if ((r.csvPath == "-") + (r.tlmPath == "-") + (r.influxOutPath == "-") + (r.alarmsPath == "-") > 1) {
        error = "only one of the CSV, the report, the points and the alarms can go to standard output";
        return std::nullopt;
    }
    if (parsed.positionalArguments().isEmpty()) {
        error = "no log given";
        return std::nullopt;
    }
    // Logs are kept as the bytes given, so names that are not UTF-8 reach the reader unchanged.
    for (const QString& log : parsed.positionalArguments()) r.logs.push_back(ArgBytes(log));
    return r;
}

std::vector<std::string> ReadingOrder(std::vector<std::string> paths) {
    QStringList texts;
    // The order is decided on the text forms of the paths, and the byte paths are then moved into
    // that order.
    for (const std::string& p : paths) texts << ArgText(p);
    std::vector<std::string> out;
    out.reserve(paths.size());
    for (const std::size_t k : ReadingOrderIndex(texts)) out.push_back(std::move(paths[k]));
    return out;
}

// A typical line reads "a.kss: 3 frames, 2 beacons decoded, 0 beacons of the other spacecraft, 1
// timestamp frame, 0 problems".
std::string LogSummaryLine(const std::string& path, const KissReadSummary& s, std::optional<long> leftOut) {
    std::vector<std::string> problems;
    if (s.error) problems.push_back("error: " + s.error->description);
    if (s.cutOff > 0) problems.push_back(Counted(s.cutOff, "frame", "frames") + " cut off by the end of the file");
    if (s.skippedBytes > 0) problems.push_back(Counted(s.skippedBytes, "byte", "bytes") + " outside any frame");
    if (s.cutShort > 0) {
        problems.push_back(Counted(s.cutShort, "beacon", "beacons") + " cut short (fields past the end left empty)");
    }
    std::string line = path + ": " + Counted(s.frames, "frame", "frames") + ", " +
                       Counted(s.beaconsDecoded, "beacon", "beacons") + " decoded, ";
    // The count of beacons left out appears only when --unique was given.
    if (leftOut) line += std::to_string(*leftOut) + " left out as read before, ";
    line += Counted(s.otherSpacecraft, "beacon", "beacons") + " of the other spacecraft, ";
    if (s.form == LogForm::Kiss) {
        line += Counted(s.timestampFrames, "timestamp frame", "timestamp frames") + ", ";
    } else {
        // A network file: its lines or results that could not be read.
        const bool results = s.form == LogForm::ApiJson;
        if (s.unreadable > 0) {
            // A network file's unreadable items are called results for the API's JSON and lines
            // otherwise.
            problems.push_back(Counted(s.unreadable, results ? "result" : "line", results ? "results" : "lines") +
                               " not readable, left out");
        }
    }
    line += Counted(static_cast<long>(problems.size()), "problem", "problems");
    // Problems follow the count in parentheses, separated by "; ".
    for (std::size_t k = 0; k < problems.size(); ++k) line += (k == 0 ? " (" : "; ") + problems[k];
    if (!problems.empty()) line += ")";
    return line;
}

int RunDecode(const DecodeRequest& request, const RegionalSettings& settings, std::ostream& out, std::ostream& err) {
    // Before anything is read or written.
    std::optional<InfluxTarget> target;
    // The target is built before any log is read, so bad settings or credentials fail before any
    // output file is made. Warnings are printed even when it succeeds.
    if (request.influx) {
        std::string error;
        std::vector<std::string> warnings;
        target = MakeInfluxTarget(*request.influx, InfluxCredentialsFromEnvironment(), error, warnings);
        for (const std::string& w : warnings) err << "palux-decode: " << w << "\n";
        if (!target) {
            err << "palux-decode: " << error << "\n";
            return kExitFailed;
        }
    }
    std::optional<LimitEvaluator> limits;
    if (request.limitsPath) {
        // The loader returns either a message or a LimitSet.
        auto loaded = LoadLimitsFile(*request.limitsPath);
        if (const auto* message = std::get_if<std::string>(&loaded)) {
            err << "palux-decode: " << *message << "\n";
            return kExitFailed;
        }
        limits.emplace(std::move(std::get<LimitSet>(loaded)));
    }
    const std::vector<std::string> order = ReadingOrder(request.logs);
    // ParseDecodeArgs refuses a request without logs, so order has a last element. Default output
    // names come from the last log in reading order.
    const std::string& lastLog = order.back();
    RecordWriter writer(request, settings);
    std::optional<Output> alarms;
    if (limits) {
        writer.limits = &*limits;
        if (request.alarmsPath) {
            alarms.emplace(*request.alarmsPath, "alarms", out);
            // The heading is only put in place when the output opened.
            if (alarms->Open()) alarms->pending = AlarmCsvWriter::Heading();
            writer.alarms = &*alarms;
        }
    }

    std::optional<Output> csv, pointFile;
    if (request.WritesCsv()) {
        // The CSV and the point file use kStraight, since they hold every record.
        csv.emplace(request.csvPath.value_or(OutputPathFor(lastLog, ".csv")), "CSV", out,
                    StreamedFile::Writing::kStraight);
        if (csv->Open()) csv->pending = CsvLineWriter(settings).Heading(FieldTableCaptions());
        writer.csv = &*csv;
    }
    if (request.influxOutPath) {
        pointFile.emplace(*request.influxOutPath, "points", out, StreamedFile::Writing::kStraight);
        // A failure to open is kept in the output and reported by Finish.
        pointFile->Open();
        writer.pointFile = &*pointFile;
    }
    std::optional<InfluxClient> client;
    std::optional<InfluxBatches> influx;
    if (target) {
        // client is declared before influx, so the batches, which refer to the client, are
        // destroyed first.
        client.emplace(std::move(*target), InfluxRetryPolicy());
        influx.emplace(*client);
        writer.influx = &*influx;
    }
    std::optional<UniqueBeacons> unique;
    if (request.unique) {
        // A beacon takes about 250 bytes of a log, its timestamp frame included.
        std::uintmax_t bytes = 0;
        for (const std::string& log : order) {
            std::error_code ec;
            const std::uintmax_t size = std::filesystem::file_size(log, ec);
            if (!ec) bytes += size;
        }
        // The table's size comes from the logs' total size at about 250 bytes a beacon: 25,000,000
        // bytes gives 100,000. Files whose size cannot be read add nothing.
        unique.emplace(order, static_cast<std::size_t>(bytes / 250));
        writer.unique = &*unique;
    }

    // The model reads the logs in this order and hands each beacon to the
    // writer; it keeps no records.
    TelemetryModel model(&writer);
    model.SetSpacecraft(request.spacecraftId);
    // Must follow the setting of every output pointer, because the choice and the formatting read
    // them.
    writer.WriteOnSecondThread();
    bool allRead = true;
    long leftOutBefore = 0;
    // At the start of each log, the log's index is recorded for --unique, along with the count of
    // beacons left out so far, for that log's summary.
    QObject::connect(&model, &TelemetryModel::readStarted, [&](int k, const QString&) {
        writer.logIndex = static_cast<std::size_t>(k);
        leftOutBefore = writer.leftOut;
    });
    // After each log: its error, if any, then its summary line, then at most 20 unreadable items.
    // With 25 unreadable items, 20 are shown and "5 more not readable" follows.
    QObject::connect(&model, &TelemetryModel::fileRead, [&](int k, const QString&, const KissReadSummary& summary) {
        const std::string& path = order[static_cast<std::size_t>(k)];
        if (summary.error) {
            err << "palux-decode: " << path << ":\n" << KissErrorMessage(*summary.error, "\n") << "\n";
        }
        std::optional<long> leftOut;
        if (request.unique) leftOut = writer.leftOut - leftOutBefore;
        err << LogSummaryLine(path, summary, leftOut) << "\n";
        constexpr std::size_t kShownUnreadable = 20;
        for (const std::string& text : UnreadableTexts(summary, kShownUnreadable)) {
            err << "palux-decode: " << path << ": " << text << "\n";
        }
        if (summary.unreadable > static_cast<long>(kShownUnreadable)) {
            err << "palux-decode: " << path << ": " << summary.unreadable - static_cast<long>(kShownUnreadable)
                << " more not readable\n";
        }
        // Any log that failed to read makes the exit status 1.
        allRead = allRead && !summary.error;
    });
    QStringList paths;
    for (const std::string& log : order) paths << ArgText(log);
    model.ReadFiles(paths);
    // The second thread has written every record once this returns, so the outputs can be
    // finished.
    writer.Finish();
    // When --tlm asks for a record beyond those read, the files are cancelled rather than put in
    // place, and the run ends as a usage error.
    if (request.tlmRecord && !writer.tlmRecord) {
        if (csv) csv->Cancel();
        if (pointFile) pointFile->Cancel();
        if (alarms) alarms->Cancel();
        err << "palux-decode: --tlm " << *request.tlmRecord << " is beyond the records read (" << writer.records
            << ")\nTry 'palux-decode --help'.\n";
        return kExitUsage;
    }
    bool written = true;
    if (writer.tlmRecord) written = WriteTlm(request, lastLog, *writer.tlmRecord, settings, out, err);
    // Each Finish comes before "&& written", so every output is finished and reported even after
    // an earlier one failed.
    if (csv) written = csv->Finish(err) && written;
    if (pointFile) written = pointFile->Finish(err) && written;
    if (influx) written = influx->Finish(err) && written;
    if (alarms) written = alarms->Finish(err) && written;
    // The count of alarm events is printed whenever limits were checked, with or without --alarms.
    if (limits) err << Counted(writer.alarmEvents, "alarm event", "alarm events") << "\n";
    if ((pointFile || influx) && writer.Untimed() > 0) {
        err << "palux-decode: " << Counted(writer.Untimed(), "record", "records")
            << " without a reception time left out of the points\n";
    }
    // Exit status 0 needs both every log read and every output written.
    return allRead && written ? kExitOk : kExitFailed;
}

}  // namespace palux
