// The hex log: every line while files are read; only the newest while a
// live link limits it, however many arrive.
#include <gtest/gtest.h>

#include <string>

#include "session/hex_log.h"

namespace palux {
namespace {

std::string Line(int k) { return "C0 " + std::to_string(k) + " C0"; }

TEST(HexLog, KeepsEveryLineWithoutALimit) {
    HexLog log;
    for (int k = 1; k <= 3; ++k) log.Append(Line(k));
    EXPECT_EQ(log.Lines(), 3u);
    EXPECT_EQ(log.Text().toStdString(), Line(1) + "\n" + Line(2) + "\n" + Line(3) + "\n");
}

TEST(HexLog, KeepsTheNewestLinesUnderALimitInBoundedMemory) {
    HexLog log;
    log.Clear(100);
    std::size_t mostBytes = 0;
    for (int k = 1; k <= 5000; ++k) {
        log.Append(Line(k));
        mostBytes = std::max(mostBytes, log.Bytes());
    }
    EXPECT_EQ(log.Lines(), 100u);
    std::string newest;
    for (int k = 4901; k <= 5000; ++k) newest += Line(k) + "\n";
    EXPECT_EQ(log.Text().toStdString(), newest);
    EXPECT_LE(mostBytes, newest.size() + 16);
}

TEST(HexLog, ClearEmptiesAndChangesTheVersion) {
    HexLog log;
    log.Append(Line(1));
    const auto before = log.Version();
    log.Clear();
    EXPECT_NE(log.Version(), before);
    EXPECT_EQ(log.Lines(), 0u);
    EXPECT_TRUE(log.Text().isEmpty());
}

}  // namespace
}  // namespace palux
