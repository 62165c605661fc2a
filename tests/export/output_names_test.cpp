/*
 * Table-driven cases for OutputPathFor. The new extension replaces the file name from its first
 * '.' on, and the file name starts after the later of the last '/' and the last '\\'.
 */
#include <gtest/gtest.h>

#include "export/output_names.h"

namespace palux {
namespace {

// currentFile is the input path, extension includes its dot, and expected is the whole returned
// path.
struct PathCase {
    const char* currentFile;
    const char* extension;
    const char* expected;
};

class OutputPathForTest : public ::testing::TestWithParam<PathCase> {};

// Worked cases: "beacon.2016.kss" becomes "beacon.csv", "beacon." becomes "beacon.csv", and
// ".hidden", whose only dot leads, becomes ".hidden.tlm".
TEST_P(OutputPathForTest, CutsTheFileNameAtItsFirstDot) {
    const PathCase& c = GetParam();
    EXPECT_EQ(OutputPathFor(c.currentFile, c.extension), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputPathForTest,
    ::testing::Values(
        PathCase{R"(C:\logs\beacon.kss)", ".csv", R"(C:\logs\beacon.csv)"},
        // A "." in a folder name does not count.
        PathCase{R"(D:\data.old\beacon.kss)", ".csv", R"(D:\data.old\beacon.csv)"},
        PathCase{"/home/op/data.old/beacon.kss", ".tlm", "/home/op/data.old/beacon.tlm"},
        PathCase{R"(C:\logs\beacon.2016.kss)", ".tlm", R"(C:\logs\beacon.tlm)"},
        PathCase{"beacon.2016.kss", ".csv", "beacon.csv"},
        PathCase{"mixed/data.old\\beacon.kss", ".csv", "mixed/data.old\\beacon.csv"},
        PathCase{"mixed\\data.old/beacon.kss", ".csv", "mixed\\data.old/beacon.csv"},
        // No "." in the file name: the extension is appended.
        PathCase{"/logs/beacon", ".csv", "/logs/beacon.csv"},
        PathCase{R"(D:\data.old\beacon)", ".tlm", R"(D:\data.old\beacon.tlm)"},
        PathCase{"beacon.", ".csv", "beacon.csv"},
        // A leading "." is part of the name.
        PathCase{"/logs/.hidden.kss", ".csv", "/logs/.hidden.csv"},
        PathCase{".hidden", ".tlm", ".hidden.tlm"}));

}  // namespace
}  // namespace palux
