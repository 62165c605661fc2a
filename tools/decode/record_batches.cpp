#include "decode/record_batches.h"

namespace palux {

RecordBatches::RecordBatches(std::function<void(const TelemetryRecord&)> write) : write_(std::move(write)) {
    for (Batch& b : batches_) free_.push_back(&b);
    writer_ = std::thread([this] { WriteLoop(); });
}

RecordBatches::~RecordBatches() { Finish(); }

TelemetryRecord& RecordBatches::Slot() {
    if (filling_ == nullptr) filling_ = TakeFree();
    return filling_->records[filling_->count];
}

void RecordBatches::Commit() {
    if (++filling_->count < kBatchRecords) return;
    Hand(filling_);
    filling_ = nullptr;
}

void RecordBatches::Finish() {
    if (finished_) return;
    finished_ = true;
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

void RecordBatches::Hand(Batch* batch) {
    {
        const std::lock_guard lock(mutex_);
        full_.push_back(batch);
    }
    changed_.notify_all();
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
        for (std::size_t k = 0; k < batch->count; ++k) write_(batch->records[k]);
        batch->count = 0;
        {
            const std::lock_guard lock(mutex_);
            free_.push_back(batch);
        }
        changed_.notify_all();
    }
}

}  // namespace palux
