#include "decode/record_batches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace palux {
namespace {

constexpr std::size_t kHeld = RecordBatches::kBatchRecords * RecordBatches::kBatches;

// Every record reaches the writing thread once, in order, for counts on both
// sides of a batch's end; the records not yet written never exceed the
// batches' room, however slow the writer.
class RecordBatchesTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RecordBatchesTest, WritesEveryRecordInOrderWithinTheBatchesRoom) {
    const std::size_t count = GetParam();
    std::atomic<std::size_t> committed{0};
    std::vector<double> numbers;
    std::vector<std::string> times;
    std::size_t mostPending = 0;
    {
        RecordBatches batches([&](const TelemetryRecord& record) {
            mostPending = std::max(mostPending, committed.load() - numbers.size());
            numbers.push_back(record.Value[0]);
            times.push_back(record.Time);
            if (numbers.size() % 700 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        for (std::size_t k = 0; k < count; ++k) {
            TelemetryRecord& slot = batches.Slot();
            slot.Value[0] = static_cast<double>(k);
            slot.Time = "2016-10-05 17:49:" + std::to_string(k);
            ++committed;  // before the writer can see it
            batches.Commit();
        }
        batches.Finish();
        ASSERT_EQ(numbers.size(), count);
    }
    for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(numbers[k], static_cast<double>(k));
        ASSERT_EQ(times[k], "2016-10-05 17:49:" + std::to_string(k));
    }
    EXPECT_LE(mostPending, kHeld);
}

INSTANTIATE_TEST_SUITE_P(Counts, RecordBatchesTest,
                         ::testing::Values(0, 1, RecordBatches::kBatchRecords - 1, RecordBatches::kBatchRecords,
                                           RecordBatches::kBatchRecords + 1, kHeld, 3 * kHeld + 7));

// A slot taken but not committed (a beacon left out after decoding) is
// used again and never written.
TEST(RecordBatches, SlotNotCommittedIsNotWritten) {
    std::vector<double> numbers;
    RecordBatches batches([&](const TelemetryRecord& record) { numbers.push_back(record.Value[0]); });
    batches.Slot().Value[0] = 1;
    batches.Commit();
    batches.Slot().Value[0] = 2;  // left out
    batches.Slot().Value[0] = 3;
    batches.Commit();
    batches.Finish();
    EXPECT_EQ(numbers, (std::vector<double>{1, 3}));
}

}  // namespace
}  // namespace palux
