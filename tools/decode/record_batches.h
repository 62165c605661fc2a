#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "decoding/record_store.h"

namespace palux {

// Hands decoded records from the reading thread to a second thread that
// writes them, so that reading and decoding overlap with formatting. The
// records go over in batches of fixed size, a few at a time: memory stays
// the same whatever the number of records, and the writing thread takes the
// records in the order they were decoded.
//
//   RecordBatches batches(write);       // starts the writing thread
//   DecodeRecord(state, batches.Slot());
//   batches.Commit();                    // once per record
//   batches.Finish();                    // waits until every record is written
class RecordBatches {
public:
    // `write` is called on the writing thread for each record, in order.
    explicit RecordBatches(std::function<void(const TelemetryRecord&)> write);
    ~RecordBatches();
    RecordBatches(const RecordBatches&) = delete;
    RecordBatches& operator=(const RecordBatches&) = delete;

    // The record to decode into next; it stays the same until Commit.
    TelemetryRecord& Slot();
    // Passes the record in Slot() on to be written.
    void Commit();
    // Passes on the records still held and waits until all are written.
    void Finish();

    static constexpr std::size_t kBatchRecords = 512;
    static constexpr std::size_t kBatches = 4;

private:
    struct Batch {
        std::vector<TelemetryRecord> records = std::vector<TelemetryRecord>(kBatchRecords);
        std::size_t count = 0;
    };

    Batch* TakeFree();
    void Hand(Batch* batch);
    void WriteLoop();

    std::function<void(const TelemetryRecord&)> write_;
    std::array<Batch, kBatches> batches_;
    Batch* filling_ = nullptr;  // reading thread's batch
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch*> free_;
    std::deque<Batch*> full_;  // nullptr: no more records
    bool finished_ = false;
    std::thread writer_;
};

}  // namespace palux
