#pragma once

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "decoding/record_store.h"

namespace palux {

// Hands decoded records from the reading thread to a second thread that
// writes them, so that reading and decoding overlap with formatting. The
// records go over in batches of fixed size, a few at a time: memory stays
// the same whatever the number of records.
//
// Formatting a record into text is the larger part of the work, so both
// threads do it: the writing thread formats the batches it takes, and the
// reading thread formats a full batch itself when no free batch is waiting
// for it (the writing thread is behind) instead of waiting. Each thread has
// its own formatter (`formatter` 0 on the writing thread, 1 on the reading
// thread), and the writing thread writes the batches' texts strictly in the
// order the records were committed.
//
//   RecordBatches batches(format, write);  // starts the writing thread
//   DecodeRecord(state, batches.Slot());
//   batches.Commit(stamp);                 // once per record
//   batches.Finish();                      // waits until every record is written
// The text of one output for a batch. Formatters write into its room in
// place; the room is kept from batch to batch.
class BatchText {
public:
    // At least `n` bytes to write at the end of the text.
    char* Room(std::size_t n) {
        if (bytes_.size() < size_ + n) bytes_.resize(std::max(size_ + n, 2 * bytes_.size()));
        return bytes_.data() + size_;
    }
    // The text now ends at `end`, in the room.
    void EndAt(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.data()); }
    void Append(std::string_view text) {
        std::memcpy(Room(text.size()), text.data(), text.size());
        size_ += text.size();
    }
    std::string_view View() const { return {bytes_.data(), size_}; }
    void Clear() { size_ = 0; }

private:
    std::string bytes_;  // its size is the room
    std::size_t size_ = 0;
};

class RecordBatches {
public:
    static constexpr std::size_t kTexts = 2;  // a batch's texts, one per output
    using Texts = std::array<BatchText, kTexts>;
    // Appends the texts of one record; `stamp` is what Commit was given
    // with it. Called on either thread, never twice at once with the same
    // `formatter`.
    using Format = std::function<void(std::size_t formatter, const TelemetryRecord& record,
                                      const std::optional<std::int64_t>& stamp, Texts& texts)>;
    // Writes the texts of one batch; called on the writing thread, in order.
    using Write = std::function<void(const Texts& texts)>;
    static constexpr std::size_t kWritingFormatter = 0;
    static constexpr std::size_t kReadingFormatter = 1;

    RecordBatches(Format format, Write write);
    ~RecordBatches();
    RecordBatches(const RecordBatches&) = delete;
    RecordBatches& operator=(const RecordBatches&) = delete;

    // The record to decode into next; it stays the same until Commit.
    TelemetryRecord& Slot();
    // Passes the record in Slot() on to be formatted and written, with a
    // stamp worked out in reading order (such as a point's time).
    void Commit(std::optional<std::int64_t> stamp = std::nullopt);
    // Passes on the records still held and waits until all are written.
    void Finish();

    // Full batches formatted on the reading thread so far.
    std::size_t FormattedByReader() const { return formattedByReader_; }

    static constexpr std::size_t kBatchRecords = 256;
    static constexpr std::size_t kBatches = 6;

private:
    struct Batch {
        std::vector<TelemetryRecord> records = std::vector<TelemetryRecord>(kBatchRecords);
        std::vector<std::optional<std::int64_t>> stamps = std::vector<std::optional<std::int64_t>>(kBatchRecords);
        std::size_t count = 0;
        bool formatted = false;
        Texts texts;
    };

    Batch* TakeFree();
    void PassFull(Batch* batch);
    void Hand(Batch* batch);
    void FormatBatch(Batch& batch, std::size_t formatter);
    void WriteLoop();

    Format format_;
    Write write_;
    std::array<Batch, kBatches> batches_;
    Batch* filling_ = nullptr;  // reading thread's batch
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch*> free_;
    std::deque<Batch*> full_;  // nullptr: no more records
    bool finished_ = false;
    std::size_t formattedByReader_ = 0;
    std::thread writer_;
};

}  // namespace palux
