/*
 * Turns the network's hex-text files (database export lines or the telemetry API's JSON) into the
 * bytes of a KISS log of this program's own, and feeds them to a KissParser so their frames decode
 * as a KISS log's would. Listing comes first: ListExportLines or JsonCursor record each item's
 * time and the place of its hex in the file as a NetworkItem without copying text, and they note
 * unreadable lines or results. ReadItems then puts the items oldest first and turns each into a
 * timestamp frame and a data frame through AppendKissFrame, feeding the parser in pieces.
 * PlaceSink maps the parser's stream offsets back to file offsets for a beacon sink, and
 * MappedFile holds a file in memory and lets passed pages go while a large file is listed and fed.
 */
#include "readers/network_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "decoding/reception_time.h"
#include "readers/kiss_parser.h"
#include "readers/kiss_writer.h"

namespace palux {
namespace {

// Unreadable items kept with their reason; the rest are only counted.
constexpr std::size_t kKeptUnreadable = 1000;
// The KISS bytes made from the items are fed to the parser in pieces of
// about this size.
constexpr std::size_t kFeedPiece = 64 * 1024;
// JSON nesting deeper than this is refused (it is never that deep).
constexpr int kMaxJsonDepth = 64;
// Error number of a file whose contents are not of its form.
constexpr int kErrorBadFileFormat = 321;

// Views the bytes as characters without copying; the view is valid only as long as the bytes it
// was made from.
std::string_view Text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Only these four characters count as blanks, as in JSON; a form feed or vertical tab is not
// skipped.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimmedBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Built at compile time: each of the 256 byte values maps to its hex digit value, and every other
// byte maps to -1. HexDigitValue and AppendHexBytes therefore need one table lookup per character
// and no range tests. For example 'b' maps to 11 and 'g' to -1.
constexpr std::array<signed char, 256> MakeHexValues() {
    std::array<signed char, 256> v{};
    for (auto& x : v) x = -1;
    for (int c = '0'; c <= '9'; ++c) v[static_cast<std::size_t>(c)] = static_cast<signed char>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) v[static_cast<std::size_t>(c)] = static_cast<signed char>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) v[static_cast<std::size_t>(c)] = static_cast<signed char>(c - 'a' + 10);
    return v;
}
constexpr std::array<signed char, 256> kHexValues = MakeHexValues();

// ---------------------------------------------------------------------------
// Export lines

// The export line's time: everything before the '|'.
bool LooksLikeExportLine(std::string_view line) {
    // A '|' alone is not enough, since a KISS log may hold one by chance: the text before the
    // first '|' must also parse as a network time.
    const std::size_t bar = line.find('|');
    return bar != std::string_view::npos && ParseNetworkTime(TrimmedBlanks(line.substr(0, bar))).has_value();
}

// Lists the lines that begin in text[from, to) (the last may run on past
// `to`); returns where the next line begins. `lineNumber` counts the lines.
std::size_t ListExportLines(std::string_view text, std::size_t from, std::size_t to, long& lineNumber,
                            NetworkList& list) {
    // A byte order mark is skipped only at offset 0 of the text; a piece that starts later never
    // looks for one.
    std::size_t start = from == 0 && text.starts_with("\xEF\xBB\xBF") ? 3 : from;
    // Lines are started only while their first byte is before `to`, but each is taken whole up to
    // its newline, so a piece boundary never splits a line; the returned start is where the next
    // piece must begin.
    while (start < to && start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        const std::size_t lineStart = start;
        // `start` moves past the newline before any `continue`, so blank and unreadable lines
        // still advance and still take a line number. Example: for "\n" followed by an export
        // line, the item gets line number 2.
        start = end + 1;
        ++lineNumber;
        // A blank line is skipped without being noted as unreadable.
        if (TrimmedBlanks(line).empty()) continue;
        const std::size_t bar = line.find('|');
        if (bar == std::string_view::npos) {
            list.unreadable.emplace_back(lineNumber, "no '|' between time and frame");
            continue;
        }
        const std::string_view timeText = TrimmedBlanks(line.substr(0, bar));
        const auto time = ParseNetworkTime(timeText);
        if (!time) {
            // An empty time and a time that does not parse get different reasons, so the message
            // tells a missing time from a garbled one.
            list.unreadable.emplace_back(lineNumber, timeText.empty() ? "no time" : "time not readable");
            continue;
        }
        std::string_view hex = line.substr(bar + 1);
        // `lead` counts the blanks after the bar so that hexOffset points at the first hex digit
        // itself, which is the place a beacon sink is told the frame stands.
        std::size_t lead = 0;
        while (lead < hex.size() && IsBlank(hex[lead])) ++lead;
        hex = TrimmedBlanks(hex);
        NetworkItem item;
        item.timeNs = time->ns;
        // timeText is a view into `text`, so its offset in the whole text is a pointer difference;
        // a trailing '\r' of a CRLF line was cut from both time and hex by TrimmedBlanks.
        item.timeOffset = static_cast<std::uint64_t>(timeText.data() - text.data());
        // Lengths are clamped to the widths of their fields.
        item.timeLength = static_cast<std::uint16_t>(std::min<std::size_t>(timeText.size(), 0xFFFF));
        item.hexOffset = lineStart + bar + 1 + lead;
        item.hexLength = static_cast<std::uint32_t>(std::min<std::size_t>(hex.size(), 0xFFFFFFFF));
        item.where = lineNumber;
        list.items.push_back(item);
    }
    return start;
}

// Lists the whole text in one call, numbering lines from 1.
void ListExportLines(std::string_view text, NetworkList& list) {
    long lineNumber = 0;
    ListExportLines(text, 0, text.size(), lineNumber, list);
}

// ---------------------------------------------------------------------------
// The API's JSON: a small reader that finds each result's "frame" and
// "timestamp" strings where they stand, and checks the rest only as far as
// it must to skip it.

class JsonCursor {
public:
    // Holds only a view: the text must outlive the cursor, and the items it lists record offsets
    // into this same text.
    explicit JsonCursor(std::string_view text) : text_(text) {}

    // Top-level values are read one after another until the text ends or one fails, so
    // concatenated pages form one list. On a failure the items listed before it stay in the list,
    // and the error gives the byte offset where reading stopped.
    void ListAll(NetworkList& list) {
        SkipBom();
        SkipBlanks();
        while (!failed_ && at_ < text_.size()) {
            TopValue(list);
            SkipBlanks();
        }
        if (failed_) list.error = Error{kErrorBadFileFormat, "JSON not readable at byte offset " +
                                                                 std::to_string(failAt_) + ": " + failReason_};
    }

private:
    // A string's place in the text, without its quotes. `escapes` marks that the raw bytes differ
    // from the string's value, so such a span is never compared with a name or used as an item's
    // text.
    struct StringSpan {
        std::size_t begin = 0;  // after the opening quote
        std::size_t length = 0;
        bool escapes = false;
    };

    void SkipBom() {
        if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    }
    void SkipBlanks() {
        while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    }
    // Only the first failure is recorded; the later calls made as the parse unwinds keep its
    // offset and reason. It returns false so that callers can write `return Fail(...)`.
    bool Fail(std::string reason) {
        if (!failed_) {
            failed_ = true;
            failAt_ = at_;
            failReason_ = std::move(reason);
        }
        return false;
    }
    // Past the end this gives '\0', which no branch accepts as the start of a value, so an early
    // end fails as an unexpected character rather than reading out of range.
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool Expect(char c) {
        SkipBlanks();
        if (Peek() != c) return Fail(std::string("'") + c + "' expected");
        ++at_;
        return true;
    }

    // A page object, or an array of results.
    void TopValue(NetworkList& list) {
        // Anything but an object or an array fails, and that stops ListAll, including a second
        // value after a valid first one.
        const char c = Peek();
        if (c == '[') {
            Results(list);
        } else if (c == '{') {
            Page(list);
        } else {
            Fail("a page object or an array of results expected");
        }
    }

    // Keys other than "results" are skipped whatever they hold and in any order, and each
    // "results" array in a page is listed. An empty page, or one without "results", fails and ends
    // the whole read there.
    void Page(NetworkList& list) {
        ++at_;  // '{'
        bool sawResults = false;
        SkipBlanks();
        if (Peek() == '}') {
            ++at_;
            Fail("a page without \"results\"");
            return;
        }
        for (;;) {
            SkipBlanks();
            StringSpan key;
            if (!String(key) || !Expect(':')) return;
            SkipBlanks();
            if (KeyIs(key, "results")) {
                if (Peek() != '[') {
                    Fail("\"results\" is not an array");
                    return;
                }
                sawResults = true;
                if (!Results(list)) return;
            } else if (!SkipValue(1)) {
                return;
            }
            SkipBlanks();
            if (Peek() == ',') {
                ++at_;
                continue;
            }
            if (!Expect('}')) return;
            break;
        }
        if (!sawResults) Fail("a page without \"results\"");
    }

    // Results are numbered by index_ across the whole text, so the first result of a second page
    // continues the count: after a page of 100 results it is 100. Every result takes an index,
    // including unreadable ones.
    bool Results(NetworkList& list) {
        ++at_;  // '['
        SkipBlanks();
        if (Peek() == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            SkipBlanks();
            if (!Result(list, index_++)) return false;
            SkipBlanks();
            if (Peek() == ',') {
                ++at_;
                continue;
            }
            return Expect(']');
        }
    }

    // A result that is not an object, or that lacks a usable frame or timestamp, is noted as
    // unreadable and skipped with true returned; false is returned only when the JSON itself
    // cannot be read. When a key appears twice, its last string value is the one kept.
    bool Result(NetworkList& list, long index) {
        if (Peek() != '{') {
            list.unreadable.emplace_back(index, "not an object");
            return SkipValue(1);
        }
        ++at_;
        std::optional<StringSpan> frame, timestamp;
        bool frameNotString = false, timeNotString = false;
        SkipBlanks();
        if (Peek() == '}') {
            ++at_;
        } else {
            for (;;) {
                SkipBlanks();
                StringSpan key;
                if (!String(key) || !Expect(':')) return false;
                SkipBlanks();
                const bool isFrame = KeyIs(key, "frame");
                const bool isTime = KeyIs(key, "timestamp");
                // Only string values are captured; other values are skipped with depth 2, the
                // result object counting as depth 1.
                if ((isFrame || isTime) && Peek() == '"') {
                    StringSpan value;
                    if (!String(value)) return false;
                    (isFrame ? frame : timestamp) = value;
                } else {
                    if (isFrame) frameNotString = Peek() != 'n';  // null counts as missing
                    if (isTime) timeNotString = Peek() != 'n';
                    if (!SkipValue(2)) return false;
                }
                SkipBlanks();
                if (Peek() == ',') {
                    ++at_;
                    continue;
                }
                if (!Expect('}')) return false;
                break;
            }
        }
        if (!frame) {
            list.unreadable.emplace_back(index, frameNotString ? "frame is not a string" : "no frame");
            return true;
        }
        if (!timestamp) {
            list.unreadable.emplace_back(index, timeNotString ? "timestamp is not a string" : "no timestamp");
            return true;
        }
        // Escaped strings are refused rather than decoded, since items point into the file's raw
        // bytes and a decoded string would stand nowhere in it.
        if (frame->escapes || timestamp->escapes) {
            list.unreadable.emplace_back(index, "escapes in frame or timestamp");
            return true;
        }
        const std::string_view timeText = text_.substr(timestamp->begin, timestamp->length);
        const auto time = ParseNetworkTime(timeText);
        if (!time) {
            list.unreadable.emplace_back(index, timeText.empty() ? "no timestamp" : "timestamp not readable");
            return true;
        }
        NetworkItem item;
        item.timeNs = time->ns;
        // JSON offsets point just after the opening quotes.
        item.timeOffset = timestamp->begin;
        item.timeLength = static_cast<std::uint16_t>(std::min<std::size_t>(timestamp->length, 0xFFFF));
        item.hexOffset = frame->begin;
        item.hexLength = static_cast<std::uint32_t>(std::min<std::size_t>(frame->length, 0xFFFFFFFF));
        item.where = index;
        list.items.push_back(item);
        return true;
    }

    // A key written with escapes never matches, even when it decodes to the name.
    bool KeyIs(const StringSpan& key, std::string_view name) const {
        return !key.escapes && text_.substr(key.begin, key.length) == name;
    }

    // On success `at_` is past the closing quote and `out` spans the raw contents. Each pass jumps
    // to the next quote or backslash, refuses raw control bytes below 0x20 before it, and then
    // either ends the string or steps over one escape. Example: for "a\"b" the first stop is the
    // backslash, the escape is stepped over, and the second stop is the closing quote, giving
    // length 4 with escapes set.
    bool String(StringSpan& out) {
        if (Peek() != '"') return Fail("a string expected");
        ++at_;
        out.begin = at_;
        out.escapes = false;
        for (;;) {
            // Most strings hold neither quote nor backslash: find the end at once.
            const std::size_t stop = text_.find_first_of("\"\\", at_);
            if (stop == std::string_view::npos) {
                at_ = text_.size();
                return Fail("a string without its end");
            }
            for (std::size_t k = at_; k < stop; ++k) {
                if (static_cast<unsigned char>(text_[k]) < 0x20) {
                    at_ = k;
                    return Fail("a control character in a string");
                }
            }
            at_ = stop;
            if (text_[at_] == '"') {
                out.length = at_ - out.begin;
                ++at_;
                return true;
            }
            out.escapes = true;
            ++at_;  // the backslash
            const char e = Peek();
            if (e == 'u') {
                for (int k = 1; k <= 4; ++k) {
                    // The four characters after the 'u' must all be hex digits and must lie inside
                    // the text.
                    if (at_ + k >= text_.size() || HexDigitValue(text_[at_ + k]) < 0) return Fail("a bad \\u escape");
                }
                // Steps over the 'u' and its four digits.
                at_ += 5;
            } else if (e != '\0' && std::strchr("\"\\/bfnrt", e) != nullptr) {
                ++at_;
            } else {
                return Fail("a bad escape");
            }
        }
    }

    // Follows the shape of a JSON number (optional minus, digits, optional fraction and exponent)
    // only to find where it ends; its value is never computed.
    bool Number() {
        const std::size_t start = at_;
        if (Peek() == '-') ++at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
            return at_ > from;
        };
        if (!digits()) return Fail("a number expected");
        if (Peek() == '.') {
            ++at_;
            if (!digits()) return Fail("digits expected after '.'");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++at_;
            if (Peek() == '+' || Peek() == '-') ++at_;
            if (!digits()) return Fail("an exponent expected");
        }
        return at_ > start;
    }

    // Skips one value of any kind while checking its syntax. `depth` grows with each nesting
    // level, so deep input fails with "nested too deep" before the recursion can use up the stack:
    // with depth 1 for a page's value, levels up to 64 are read and a value at level 65 fails.
    bool SkipValue(int depth) {
        if (depth > kMaxJsonDepth) return Fail("nested too deep");
        SkipBlanks();
        const char c = Peek();
        if (c == '"') {
            StringSpan ignored;
            return String(ignored);
        }
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            SkipBlanks();
            if (Peek() == close) {
                ++at_;
                return true;
            }
            for (;;) {
                SkipBlanks();
                if (c == '{') {
                    StringSpan key;
                    if (!String(key) || !Expect(':')) return false;
                }
                if (!SkipValue(depth + 1)) return false;
                SkipBlanks();
                if (Peek() == ',') {
                    ++at_;
                    continue;
                }
                return Expect(close);
            }
        }
        // A literal is matched by its letters alone; whatever follows must then be a comma or a
        // closing bracket for the caller to go on.
        for (const std::string_view word : {"true", "false", "null"}) {
            if (text_.substr(at_, word.size()) == word) {
                at_ += word.size();
                return true;
            }
        }
        return Number();
    }

    std::string_view text_;
    std::size_t at_ = 0;
    long index_ = 0;
    bool failed_ = false;
    std::size_t failAt_ = 0;
    std::string failReason_;
};

// ---------------------------------------------------------------------------
// Reading the items as a KISS log

// Hands the parser's beacons on with the place of their hex in the file in
// place of their offset in the KISS bytes made from the items.
class PlaceSink : public BeaconSink {
public:
    // Holds a reference to the inner sink, which must outlive it. The noted places are valid only
    // for the KISS bytes of the piece being built.
    explicit PlaceSink(BeaconSink& inner) : inner_(inner) {}

    // The data frame that opens at `streamOffset` of the KISS bytes stands
    // at `fileOffset` in the file. Called in increasing stream order.
    void Note(std::uint64_t streamOffset, std::uint64_t fileOffset) { places_.emplace_back(streamOffset, fileOffset); }
    // Called after each Feed, so places_ holds only the current piece's frames and stays small; a
    // beacon reported after its piece was fed would pass on its stream offset rather than a file
    // offset.
    void ForgetFedPlaces() {
        places_.clear();
        next_ = 0;
    }

    // The cursor next_ only moves forward, so each call searches from where the last one stopped.
    // A beacon whose offset matches no noted data frame is passed on with its stream offset
    // unchanged. Example: with places (10, 500) and (40, 900), a beacon at 40 goes on with 900.
    std::optional<Error> TakeBeacon(const FrameState& state, std::uint64_t frameOffset) override {
        while (next_ < places_.size() && places_[next_].first < frameOffset) ++next_;
        const std::uint64_t place =
            next_ < places_.size() && places_[next_].first == frameOffset ? places_[next_].second : frameOffset;
        return inner_.TakeBeacon(state, place);
    }
    bool WantsHex() const override { return inner_.WantsHex(); }

private:
    BeaconSink& inner_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> places_;
    std::size_t next_ = 0;
};

// Sorts by line or index, keeping equal keys in the order they were noted, because entries arrive
// out of order: a bad time is noted while listing, but a bad hex only later while feeding, after
// the items were reordered. Every entry is counted, but only the first 1000 after sorting are kept
// with their reasons.
void AddUnreadable(KissReadSummary& summary, std::vector<std::pair<long, std::string>>& all) {
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    summary.unreadable = static_cast<long>(all.size());
    if (all.size() > kKeptUnreadable) all.resize(kKeptUnreadable);
    summary.unreadableItems = std::move(all);
}

// Appends the file's name in quotes to an error's description; no error passes through as it is.
std::optional<Error> InFile(std::optional<Error> error, const std::string& name) {
    if (error) error->description += " in \"" + name + "\"";
    return error;
}

// The whole file, mapped into memory.
class MappedFile {
public:
    // Unmaps, then closes; each step is skipped for a part that was never made, so an Open that
    // failed halfway still cleans up.
    ~MappedFile() {
        if (data_ != nullptr) ::munmap(data_, size_);
        if (fd_ >= 0) ::close(fd_);
    }
    // For an empty file nothing is mapped, since POSIX refuses a mapping of zero length, and
    // Bytes() gives an empty span.
    std::optional<Error> Open(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return Error{kErrorPathFileAccess, "Cannot open \"" + path + "\": " + std::strerror(errno)};
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return Error{kErrorDeviceIo, "Cannot read \"" + path + "\": " + std::strerror(errno)};
        size_ = static_cast<std::size_t>(st.st_size);
        if (size_ == 0) return std::nullopt;
        // A read-only private mapping; MADV_SEQUENTIAL hints that the pages will be read in order.
        void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (at == MAP_FAILED) return Error{kErrorDeviceIo, "Cannot read \"" + path + "\": " + std::strerror(errno)};
        data_ = at;
        ::madvise(data_, size_, MADV_SEQUENTIAL);
        return std::nullopt;
    }
    std::span<const std::uint8_t> Bytes() const { return {static_cast<const std::uint8_t*>(data_), size_}; }
    // Lets the pages of bytes [from, to) go from memory (they are read from
    // the file again when touched), so that a large file read in its own
    // order does not stay resident as a whole.
    void Release(std::size_t from, std::size_t to) const {
        // Only whole pages inside [from, to) are let go: `from` rounds up and `to` rounds down to
        // a page boundary, so bytes shared with a neighbouring range stay. Example with 4096-byte
        // pages: Release(100, 9000) drops only [4096, 8192).
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        from = (from + page - 1) / page * page;
        to = std::min(to, size_) / page * page;
        if (data_ != nullptr && from < to) ::madvise(static_cast<char*>(data_) + from, to - from, MADV_DONTNEED);
    }

private:
    int fd_ = -1;
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Every this many items fed, the pages of a mapped file behind them are let go.
constexpr std::size_t kReleaseEvery = 4096;

// Export lines are listed a piece at a time; the pages of a mapped file's
// piece are let go once it is listed.
constexpr std::size_t kListPiece = 32 << 20;

// Only the export lines of a mapped file are listed piece by piece so that their pages can be let
// go behind the listing; JSON, and bytes that do not come from a mapped file, are listed in one go
// by ListNetworkItems.
NetworkList ListItems(std::span<const std::uint8_t> bytes, LogForm form, const MappedFile* mapped) {
    if (mapped == nullptr || form != LogForm::ExportLines) return ListNetworkItems(bytes, form);
    NetworkList list;
    list.form = form;
    long lineNumber = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        // lineNumber carries across pieces, so line numbers count from the start of the whole
        // file.
        const std::size_t next = ListExportLines(Text(bytes), at, at + kListPiece, lineNumber, list);
        mapped->Release(at, next);
        at = next;
    }
    return list;
}

// After ordering the items, each becomes a timestamp frame and a data frame in `kiss`, and the
// parser is fed whenever about kFeedPiece bytes are ready. The parser's summary is then adjusted
// so that its counts describe the network file rather than the KISS bytes made from it, and the
// unreadable entries from listing and feeding are added.
KissReadSummary ReadItems(std::span<const std::uint8_t> bytes, LogForm form, const std::string& name,
                          KissParser& parser, PlaceSink* places, ReaderHost& host, const MappedFile* mapped) {
    NetworkList list = ListItems(bytes, form, mapped);
    std::vector<NetworkItem>& items = list.items;
    const auto older = [](const NetworkItem& a, const NetworkItem& b) { return a.timeNs < b.timeNs; };
    // A file listed newest first (as the API pages are) is taken from its
    // end, so that frames of equal time keep the order in which they were
    // received as the file tells it.
    if (items.size() > 1 && items.front().timeNs > items.back().timeNs) std::reverse(items.begin(), items.end());
    // The is_sorted test spares the sort when the order already holds; stable_sort keeps the order
    // left by any reversal among items of equal time.
    if (!std::is_sorted(items.begin(), items.end(), older)) std::stable_sort(items.begin(), items.end(), older);
    // A mapped file read in its own order (or backwards) lets go of the
    // pages it has passed.
    const auto byPlace = [](const NetworkItem& a, const NetworkItem& b) { return a.hexOffset < b.hexOffset; };
    // Pages are let go only when feeding order matches file order one way or the other; in any
    // other order every page may still be needed, and none is released.
    const bool forwards = mapped != nullptr && std::is_sorted(items.begin(), items.end(), byPlace);
    const bool backwards = mapped != nullptr && !forwards && std::is_sorted(items.rbegin(), items.rend(), byPlace);
    if (forwards || backwards) mapped->Release(0, bytes.size());  // listing touched them all

    const std::string_view text = Text(bytes);
    std::vector<std::uint8_t> kiss;
    // A piece is fed only after it reaches kFeedPiece, so the frames appended before that check
    // can carry it past; the reserve leaves room for them.
    kiss.reserve(kFeedPiece + 4 * kFrameBufferSize);
    std::vector<std::uint8_t> frame;
    std::vector<std::uint8_t> stamp;
    std::uint64_t fed = 0;
    std::optional<Error> error;
    // Feeds the piece built so far and adds its size to `fed`, so that later stream offsets stay
    // counted from the first byte ever fed; the places noted for the piece are then dropped.
    const auto feed = [&] {
        if (kiss.empty()) return;
        error = InFile(parser.Feed(kiss), name);
        fed += kiss.size();
        kiss.clear();
        if (places != nullptr) places->ForgetFedPlaces();
    };
    std::size_t count = 0;
    for (const NetworkItem& item : items) {
        // Every kReleaseEvery items the pages already passed are dropped: going forwards, those
        // before this item's time and hex; going backwards, those after them.
        if (++count % kReleaseEvery == 0) {
            const std::size_t at = std::min(item.hexOffset, item.timeOffset);
            if (forwards) mapped->Release(0, at);
            if (backwards) mapped->Release(std::max(item.hexOffset + item.hexLength, item.timeOffset + item.timeLength) + 1, bytes.size());
        }
        frame.assign(1, 0);  // the command byte of a data frame
        const std::string_view hex = text.substr(item.hexOffset, item.hexLength);
        // A hex problem is noted against the item's line or index, and the item is skipped; it
        // never stops the read.
        if (auto problem = AppendHexBytes(hex, frame)) {
            list.unreadable.emplace_back(item.where, *problem);
            continue;
        }
        // The size includes the command byte, which is why the reason gives kFrameBufferSize - 1
        // as the longest frame.
        if (frame.size() > static_cast<std::size_t>(kFrameBufferSize)) {
            list.unreadable.emplace_back(item.where,
                                         "frame longer than " + std::to_string(kFrameBufferSize - 1) + " bytes");
            continue;
        }
        // The time text parsed when the item was listed, so it parses again here; its text form,
        // with seconds and with milliseconds when a fraction was given, becomes the timestamp
        // frame.
        const auto time = ParseNetworkTime(text.substr(item.timeOffset, item.timeLength));
        stamp.assign(1, kTimestampCommand);
        stamp.insert(stamp.end(), time->text.begin(), time->text.end());
        AppendKissFrame(kiss, stamp);
        // fed + kiss.size() is where the data frame's opening FEND will stand in the whole stream
        // fed so far, which is the offset the sink is matched on.
        if (places != nullptr) places->Note(fed + kiss.size(), item.hexOffset);
        AppendKissFrame(kiss, frame);
        if (kiss.size() >= kFeedPiece) {
            feed();
            if (error) break;
        }
    }
    // After a feed error the rest is neither fed nor finished; a JSON break-off is reported only
    // when the frames before it read without error.
    if (!error) feed();
    if (!error) error = InFile(parser.Finish(), name);
    if (!error && list.error) error = InFile(list.error, name);

    KissReadSummary summary = parser.Summary();
    // The KISS-level counts (delimiters, escapes, frame and skipped bytes) describe bytes made
    // here and not the file, so they are zeroed.
    summary.frames -= summary.timestampFrames;  // the timestamp frames were made here
    summary.timestampFrames = 0;
    summary.delimiters = summary.escapes = summary.frameBytes = summary.skippedBytes = 0;
    summary.form = form;
    AddUnreadable(summary, list.unreadable);
    return ConcludeRead(std::move(summary), std::move(error), host);
}


}  // namespace

// A file shorter than kLogFormHead gives a shorter head, and LogFormOf tells a full head from a
// short one by its size.
LogForm LogFormOfFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return LogForm::Kiss;
    std::array<std::uint8_t, kLogFormHead> head{};
    const std::size_t n = std::fread(head.data(), 1, head.size(), f);
    std::fclose(f);
    return LogFormOf(std::span(head.data(), n));
}

namespace {

// Maps the file and hands it to `read`. When opening or mapping fails, an empty summary of the
// form goes to ConcludeRead with the error. The mapping lives until `read` returns, so the byte
// spans that `read` uses stay valid throughout.
template <typename Read>
KissReadSummary ReadNetworkFile(const std::string& path, LogForm form, ReaderHost& host, Read read) {
    MappedFile file;
    if (auto error = file.Open(path)) {
        KissReadSummary summary;
        summary.form = form;
        return ConcludeRead(std::move(summary), std::move(error), host);
    }
    return read(file);
}

}  // namespace

// After the mark and leading blanks, a first character of '{' or '[' means JSON; otherwise the
// first line must begin with a time and a bar. An empty head, or one of blanks only, is taken as
// KISS.
LogForm LogFormOf(std::span<const std::uint8_t> head) {
    std::string_view text = Text(head);
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at == text.size()) return LogForm::Kiss;
    if (text[at] == '{' || text[at] == '[') return LogForm::ApiJson;
    const std::size_t end = text.find('\n', at);
    // Example: a first line of 5000 bytes fills the 4096-byte head with no newline in it.
    if (end == std::string_view::npos && text.size() == kLogFormHead) {
        // A line longer than the head: its time and bar are at its start.
        return LooksLikeExportLine(text.substr(at, 64)) ? LogForm::ExportLines : LogForm::Kiss;
    }
    // With no newline in a head shorter than kLogFormHead, the whole rest of it is the first line.
    return LooksLikeExportLine(text.substr(at, end == std::string_view::npos ? end : end - at)) ? LogForm::ExportLines
                                                                                             : LogForm::Kiss;
}

// Strips one 'Z' or "+00:00", requires at least 19 characters with ' ' or 'T' at index 10, turns a
// 'T' into a blank, and leaves the rest to ReceptionTimeNs. Only the stored text is cut to three
// fraction digits; `ns` comes from the full text. Example: "YYYY-MM-DDTHH:MM:SS.123456Z" is stored
// as "YYYY-MM-DD HH:MM:SS.123".
std::optional<NetworkTime> ParseNetworkTime(std::string_view text) {
    if (text.ends_with('Z')) {
        text.remove_suffix(1);
    } else if (text.ends_with("+00:00")) {
        text.remove_suffix(6);
    }
    constexpr std::size_t kWholeSeconds = 19;
    if (text.size() < kWholeSeconds || (text[10] != ' ' && text[10] != 'T')) return std::nullopt;
    std::string plain(text);
    plain[10] = ' ';
    const auto ns = ReceptionTimeNs(plain);
    if (!ns) return std::nullopt;
    // Three fraction digits at most: the timestamp frames of our own logs
    // hold milliseconds.
    if (plain.size() > kWholeSeconds + 4) plain.resize(kWholeSeconds + 4);
    return NetworkTime{*ns, std::move(plain)};
}

int HexDigitValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

// Decodes in one branch-free pass, folding every digit value into `bad` with OR: any -1 makes it
// negative, since the values 0 to 15 never set the sign bit. Only on failure does a second pass
// find the first bad character for the message, and the output is cut back to its old size so
// nothing is appended. A bad digit is reported before an odd count: "0G" gives "not a hex digit at
// character 2 of the frame".
std::optional<std::string> AppendHexBytes(std::string_view hex, std::vector<std::uint8_t>& out) {
    if (hex.empty()) return "no frame";
    const std::size_t start = out.size();
    // With an odd count the last digit is left out of the loop; the length test below then refuses
    // the text.
    out.resize(start + hex.size() / 2);
    std::uint8_t* to = out.data() + start;
    const auto* from = reinterpret_cast<const unsigned char*>(hex.data());
    int bad = 0;
    for (std::size_t k = 0; k + 1 < hex.size(); k += 2) {
        const int high = kHexValues[from[k]];
        const int low = kHexValues[from[k + 1]];
        bad |= high | low;  // negative when either is not a digit
        *to++ = static_cast<std::uint8_t>((high << 4) | (low & 15));
    }
    if (bad < 0 || hex.size() % 2 != 0) {
        out.resize(start);
        for (std::size_t k = 0; k < hex.size(); ++k) {
            if (kHexValues[from[k]] < 0) return "not a hex digit at character " + std::to_string(k + 1) + " of the frame";
        }
        return "odd number of hex digits (" + std::to_string(hex.size()) + ")";
    }
    return std::nullopt;
}

// A form other than ExportLines or ApiJson gives an empty list of that form.
NetworkList ListNetworkItems(std::span<const std::uint8_t> bytes, LogForm form) {
    NetworkList list;
    list.form = form;
    if (form == LogForm::ExportLines) {
        ListExportLines(Text(bytes), list);
    } else if (form == LogForm::ApiJson) {
        JsonCursor(Text(bytes)).ListAll(list);
    }
    return list;
}

// Without a mapped file no pages are released; the caller's bytes must outlive the call.
KissReadSummary ReadNetworkBytes(std::span<const std::uint8_t> bytes, LogForm form, const std::string& name,
                                 DecoderState& state, ReaderHost& host) {
    KissParser parser(state, host);
    return ReadItems(bytes, form, name, parser, nullptr, host, nullptr);
}

// The PlaceSink between parser and sink reports file offsets; it lives on the stack for this call
// only.
KissReadSummary ReadNetworkBytes(std::span<const std::uint8_t> bytes, LogForm form, const std::string& name,
                                 FrameState& state, ReaderHost& host, BeaconSink& sink) {
    PlaceSink places(sink);
    KissParser parser(state, host, places);
    return ReadItems(bytes, form, name, parser, &places, host, nullptr);
}

// The file is opened twice: once to read its head for the form, then mapped in full when it is a
// network file. The parser is made inside the lambda, so it lives no longer than the mapping does.
KissReadSummary LoadLogFile(const std::string& path, DecoderState& state, ReaderHost& host) {
    const LogForm form = LogFormOfFile(path);
    if (form == LogForm::Kiss) return LoadKissFile(path, state, host);
    return ReadNetworkFile(path, form, host, [&](const MappedFile& file) {
        KissParser parser(state, host);
        return ReadItems(file.Bytes(), form, path, parser, nullptr, host, &file);
    });
}

KissReadSummary LoadLogFile(const std::string& path, FrameState& state, ReaderHost& host, BeaconSink& sink) {
    const LogForm form = LogFormOfFile(path);
    if (form == LogForm::Kiss) return LoadKissFile(path, state, host, sink);
    return ReadNetworkFile(path, form, host, [&](const MappedFile& file) {
        PlaceSink places(sink);
        KissParser parser(state, host, places);
        return ReadItems(file.Bytes(), form, path, parser, &places, host, &file);
    });
}

// Only the kept entries are walked, at most kKeptUnreadable, so a `most` above that shows no more.
// JSON indices count from 0, export line numbers from 1.
std::vector<std::string> UnreadableTexts(const KissReadSummary& summary, std::size_t most) {
    std::vector<std::string> out;
    const char* unit = summary.form == LogForm::ApiJson ? "result " : "line ";
    for (const auto& [where, reason] : summary.unreadableItems) {
        if (out.size() == most) break;
        out.push_back(unit + std::to_string(where) + ": " + reason);
    }
    return out;
}

}  // namespace palux
