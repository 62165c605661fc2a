/*
 * Tests RecordBatches, which takes records from a reading thread and hands them, in batches, to a
 * writer callback. Per record, the reading thread takes a Slot, fills it and calls Commit with an
 * optional timestamp. A formatter callback then turns each committed record into two texts, and it
 * is told by index whether the reading thread or the writing thread is running it. Finish drains
 * what is left. The tests check completeness and order around batch ends, the bound on records
 * pending, that uncommitted slots are reused, and that output bytes do not depend on which thread
 * formatted them.
 */
#include "decode/record_batches.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "export/csv_writer.h"
#include "timeseries/line_protocol.h"

namespace palux {
namespace {

// The most records the batches can hold unwritten: records per batch times number of batches.
constexpr std::size_t kHeld = RecordBatches::kBatchRecords * RecordBatches::kBatches;

// One output line: the first value as an integer, the time text, and the stamp or "-" when there
// is none.
std::string Line(const TelemetryRecord& record, const std::optional<std::int64_t>& stamp) {
    return std::to_string(static_cast<long>(record.Value[0])) + " " + record.Time + " " +
           (stamp ? std::to_string(*stamp) : "-") + "\n";
}

// Every record reaches the output once, in order, for counts on both sides
// of a batch's end; the records not yet written never exceed the batches'
// room, however slow the writer (which makes the reading thread format some
// batches itself).
class RecordBatchesTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RecordBatchesTest, WritesEveryRecordInOrderWithinTheBatchesRoom) {
    const std::size_t count = GetParam();
    std::atomic<std::size_t> committed{0};
    std::string written;
    std::size_t writtenRecords = 0;
    std::size_t mostPending = 0;
    {
        RecordBatches batches(
            [](std::size_t, const TelemetryRecord& record, const std::optional<std::int64_t>& stamp,
               RecordBatches::Texts& texts) {
                texts[0].Append(Line(record, stamp));
                // One "+" per record in the second text lets the writer count the records in a
                // batch by that text's length.
                texts[1].Append("+");
            },
            [&](const RecordBatches::Texts& texts) {
                const std::size_t n = texts[1].View().size();
                // committed is raised before each Commit, so committed minus written is an upper
                // bound on records still pending.
                mostPending = std::max(mostPending, committed.load() - writtenRecords);
                written += texts[0].View();
                writtenRecords += n;
                // Sleeping now and then makes the writer slow, so the reading thread has to fill
                // the batches and format some itself.
                if (writtenRecords % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            });
        for (std::size_t k = 0; k < count; ++k) {
            TelemetryRecord& slot = batches.Slot();
            slot.Value[0] = static_cast<double>(k);
            slot.Time = "2016-10-05 17:49:" + std::to_string(k);
            ++committed;  // before the writer can see it
            // Every fifth record, starting with the first, has no stamp.
            batches.Commit(k % 5 == 0 ? std::nullopt : std::optional<std::int64_t>(static_cast<std::int64_t>(k) * 7));
        }
        // Finish must hand over the last partial batch before the count is checked.
        batches.Finish();
        ASSERT_EQ(writtenRecords, count);
    }
    std::string expected;
    for (std::size_t k = 0; k < count; ++k) {
        TelemetryRecord record;
        record.Value[0] = static_cast<double>(k);
        record.Time = "2016-10-05 17:49:" + std::to_string(k);
        expected += Line(record, k % 5 == 0 ? std::nullopt : std::optional<std::int64_t>(static_cast<std::int64_t>(k) * 7));
    }
    EXPECT_EQ(written, expected);
    EXPECT_LE(mostPending, kHeld);
}

// Counts around a batch's end (none, one, one short, exact, one over), the full room, and several
// rounds of it with a remainder.
INSTANTIATE_TEST_SUITE_P(Counts, RecordBatchesTest,
                         ::testing::Values(0, 1, RecordBatches::kBatchRecords - 1, RecordBatches::kBatchRecords,
                                           RecordBatches::kBatchRecords + 1, kHeld, 3 * kHeld + 7));

// A slot taken but not committed (a beacon left out after decoding) is
// used again and never written.
TEST(RecordBatches, SlotNotCommittedIsNotWritten) {
    std::vector<double> numbers;
    std::string written;
    RecordBatches batches(
        [](std::size_t, const TelemetryRecord& record, const std::optional<std::int64_t>&,
           RecordBatches::Texts& texts) { texts[0].Append(std::to_string(static_cast<int>(record.Value[0]))); },
        [&](const RecordBatches::Texts& texts) { written += texts[0].View(); });
    batches.Slot().Value[0] = 1;
    batches.Commit();
    batches.Slot().Value[0] = 2;  // left out
    // Value 2 is never committed, so the next Slot call returns the same slot, which value 3
    // overwrites; the output is therefore "13".
    batches.Slot().Value[0] = 3;
    batches.Commit();
    batches.Finish();
    EXPECT_EQ(written, "13");
}

// Records whose values often repeat, as a log's do, so that the writers'
// caches of recent texts are hit and missed.
TelemetryRecord Repeating(std::size_t k) {
    TelemetryRecord record;
    // The time text changes every 10 records, and its minute part every 600, so consecutive
    // records often share a time.
    record.Time = "2016-10-05 17:" + std::to_string(10 + k / 600 % 50) + ":" + std::to_string(10 + k / 10 % 50);
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const std::size_t period = 1 + i % 13;
        // Field i cycles through 3 + i values, stepping every 1 + i % 13 records, so values repeat
        // at many different rates.
        record.Value[i] = static_cast<double>((k / period) % (3 + i)) * 0.37 - static_cast<double>(i);
    }
    // Every seventeenth record has NaN in field 7.
    record.Value[7] = k % 17 == 0 ? std::nan("") : 1.5;
    return record;
}

// With a slow writer the reading thread formats many batches with its own
// CSV and line-protocol writers, and the writing thread the rest with
// others: the bytes are those of one writer formatting every record in order.
TEST(RecordBatches, BytesDoNotDependOnWhichThreadFormats) {
    const QLocale german(QLocale::German, QLocale::Germany);
    constexpr std::size_t kRecords = 20 * RecordBatches::kBatchRecords + 13;
    struct Writers {
        CsvLineWriter csv;
        LineProtocolWriter points;
    };
    std::vector<Writers> writers;
    // One CSV and line-protocol writer pair per formatter index, so each thread keeps its own
    // cache of recent texts.
    for (int k = 0; k < 2; ++k) writers.push_back({CsvLineWriter(german), LineProtocolWriter("PALUX-1")});
    std::array<std::atomic<long>, 2> formattedBy{};
    const auto readingThread = std::this_thread::get_id();
    std::atomic<bool> wrongThread{false};
    std::string csv, points;
    std::size_t batchesWritten = 0;
    std::size_t readerBatches = 0;
    {
        RecordBatches batches(
            [&](std::size_t f, const TelemetryRecord& record, const std::optional<std::int64_t>& time,
                RecordBatches::Texts& texts) {
                ++formattedBy[f];
                // Flags any call where the formatter index does not match the thread actually
                // running it.
                if ((std::this_thread::get_id() == readingThread) != (f == RecordBatches::kReadingFormatter)) {
                    wrongThread = true;
                }
                std::string line;
                writers[f].csv.AppendRecord(line, record);
                texts[0].Append(line);
                if (time) {
                    LineProtocolWriter& points = writers[f].points;
                    // Room reserves MaxPointSize bytes, PutPoint writes the point and returns
                    // where it ended, and EndAt keeps only what was written.
                    texts[1].EndAt(points.PutPoint(texts[1].Room(points.MaxPointSize()), record, *time));
                }
            },
            [&](const RecordBatches::Texts& texts) {
                csv += texts[0].View();
                points += texts[1].View();
                // The writer sleeps on every second batch to push formatting onto the reading
                // thread.
                if (++batchesWritten % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
            });
        for (std::size_t k = 0; k < kRecords; ++k) {
            batches.Slot() = Repeating(k);
            // Records with k % 9 == 4 (4, 13, 22, ...) have no time and therefore no line-protocol
            // point.
            batches.Commit(k % 9 == 4 ? std::nullopt : std::optional<std::int64_t>(1'475'689'770'000'000'000 + k));
        }
        batches.Finish();
        readerBatches = batches.FormattedByReader();
    }
    std::string expectedCsv, expectedPoints;
    // A single writer pair formatting every record in order gives the expected bytes.
    Writers one{CsvLineWriter(german), LineProtocolWriter("PALUX-1")};
    for (std::size_t k = 0; k < kRecords; ++k) {
        const TelemetryRecord record = Repeating(k);
        one.csv.AppendRecord(expectedCsv, record);
        if (k % 9 != 4) one.points.AppendPoint(expectedPoints, record, 1'475'689'770'000'000'000 + k);
    }
    EXPECT_GT(readerBatches, 0u);
    // The reading thread formats only whole batches, so its record count is its batch count times
    // the batch size.
    EXPECT_EQ(formattedBy[RecordBatches::kReadingFormatter].load(),
              static_cast<long>(readerBatches * RecordBatches::kBatchRecords));
    EXPECT_GT(formattedBy[RecordBatches::kWritingFormatter].load(), 0);
    EXPECT_FALSE(wrongThread);
    EXPECT_EQ(csv, expectedCsv);
    EXPECT_EQ(points, expectedPoints);
}

}  // namespace
}  // namespace palux
