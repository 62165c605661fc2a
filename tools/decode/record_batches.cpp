/*
 * Moves a fixed pool of batches between a free queue and a full queue, both guarded by one mutex
 * and condition variable. The reading thread fills a batch through Slot and Commit, and queues it
 * once it holds kBatchRecords records. The writing thread takes queued batches in order, formats
 * any not yet formatted, writes them, clears them and returns them to the free queue. Finish
 * queues the last partial batch, then a null marker that ends the writing thread.
 */
#include "decode/record_batches.h"

namespace palux {

RecordBatches::RecordBatches(Format format, Write write) : format_(std::move(format)), write_(std::move(write)) {
    for (Batch& b : batches_) free_.push_back(&b);
    writer_ = std::thread([this] { WriteLoop(); });
}

RecordBatches::~RecordBatches() { Finish(); }

TelemetryRecord& RecordBatches::Slot() {
    if (filling_ == nullptr) filling_ = TakeFree();
    return filling_->records[filling_->count];
}

void RecordBatches::Commit(std::optional<std::int64_t> stamp) {
    filling_->stamps[filling_->count] = stamp;
    if (++filling_->count < kBatchRecords) return;
    PassFull(filling_);
    filling_ = nullptr;
}

void RecordBatches::Finish() {
    // Makes a second call, such as the destructor's after an explicit Finish, do nothing instead
    // of queuing another marker and joining again.
    if (finished_) return;
    finished_ = true;
    // The partial batch is queued before the marker so its records are written; join returns once
    // the writer reaches the marker.
    if (filling_ != nullptr && filling_->count > 0) Hand(filling_);
    filling_ = nullptr;
    Hand(nullptr);
    writer_.join();
}

RecordBatches::Batch* RecordBatches::TakeFree() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty(); });
    Batch* batch = free_.front();
    free_.pop_front();
    return batch;
}

// With no free batch the reading thread would wait for the writing thread:
// it formats the batch itself instead, and the writing thread only writes it.
void RecordBatches::PassFull(Batch* batch) {
    bool behind = false;
    {
        const std::lock_guard lock(mutex_);
        behind = free_.empty();
    }
    if (behind) {
        FormatBatch(*batch, kReadingFormatter);
        ++formattedByReader_;
    }
    Hand(batch);
}

void RecordBatches::Hand(Batch* batch) {
    {
        const std::lock_guard lock(mutex_);
        full_.push_back(batch);
    }
    changed_.notify_all();
}

void RecordBatches::FormatBatch(Batch& batch, std::size_t formatter) {
    for (std::size_t k = 0; k < batch.count; ++k) format_(formatter, batch.records[k], batch.stamps[k], batch.texts);
    batch.formatted = true;
}

void RecordBatches::WriteLoop() {
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !full_.empty(); });
            batch = full_.front();
            full_.pop_front();
        }
        if (batch == nullptr) return;
        if (!batch->formatted) FormatBatch(*batch, kWritingFormatter);
        write_(batch->texts);
        for (BatchText& text : batch->texts) text.Clear();
        batch->count = 0;
        batch->formatted = false;
        {
            const std::lock_guard lock(mutex_);
            free_.push_back(batch);
        }
        changed_.notify_all();
    }
}

}  // namespace palux
