/*
 * Checks the fixed-width text report. TlmReportBytes writes three head lines, then 47 lines that
 * each pair two fields. A line holds name, value and unit columns, then " |  ", then the same
 * columns again, and ends with CR LF. PadRight only pads, so a long value widens just its own
 * line. WriteTlmFile replaces the file's bytes or reports a failure.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "export/tlm_report.h"
#include "export_test_support.h"

namespace palux {
namespace {

using test::CrLfLines;

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Names and units from the field table, every value "0".
FieldRowTexts TableRows() {
    FieldRowTexts rows;
    for (std::size_t i = 0; i < rows.names.size(); ++i) {
        rows.names[i] = FromView(kFieldTable[i].caption);
        rows.values[i] = QStringLiteral("0");
        rows.units[i] = FromView(kFieldTable[i].unit);
    }
    return rows;
}

struct PadCase {
    const char* text;
    int width;
    const char* expected;
};

class PadRightTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadRightTest, FillsButNeverCuts) {
    const PadCase& c = GetParam();
    EXPECT_EQ(PadRight(QString::fromUtf8(c.text), c.width), QString::fromUtf8(c.expected));
}

// Width counts characters, so "µT" takes two and gets two spaces; a width at or below the length,
// even a negative one, leaves the text as it is.
INSTANTIATE_TEST_SUITE_P(Cases, PadRightTest,
                         ::testing::Values(PadCase{"abc", 5, "abc  "}, PadCase{"abc", 3, "abc"},
                                           PadCase{"abcdef", 3, "abcdef"}, PadCase{"", 0, ""},
                                           PadCase{"", 4, "    "}, PadCase{"x", -1, "x"},
                                           PadCase{"µT", 4, "µT  "}));

class TlmReportTest : public ::testing::Test {
protected:
    FieldRowTexts rows = TableRows();
};

TEST_F(TlmReportTest, HeadAndFiftyLines) {
    const auto lines = CrLfLines(TlmReportBytes(rows));
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines[0], "PALUX Telemetry Decoder   by the PALUX ground station team");
    EXPECT_EQ(lines[1], std::string(54, '='));
    EXPECT_EQ(lines[2], "");
    // Each field line is 42 + 10 + 10 + 4 + 42 + 10 + 8 = 126 bytes.
    for (std::size_t k = 3; k < lines.size(); ++k) EXPECT_EQ(lines[k].size(), 126u) << lines[k];
}

TEST_F(TlmReportTest, RowLineColumns) {
    rows.values[0] = QStringLiteral("12.50");
    const std::string line = CrLfLines(TlmReportBytes(rows))[3];
    // Row 0 holds fields 0 and 1: name padded to 42, value to 10 and the empty unit to 10, then on
    // the right name 42, value 10 and unit 8.
    const std::string expected = "Message Number" + std::string(28, ' ') + "12.50" + std::string(5, ' ') +
                                 std::string(10, ' ') + " |  " + "Posix Time sec" + std::string(28, ' ') + "0" +
                                 std::string(9, ' ') + "s" + std::string(7, ' ');
    EXPECT_EQ(line, expected);
}

TEST_F(TlmReportTest, RightUnitEndsTheLineInEightColumns) {
    // Fields 42 and 43 share line 4 + 21; field 43's unit is "deg/s".
    const std::string line = CrLfLines(TlmReportBytes(rows))[3 + 21];
    EXPECT_EQ(line.substr(0, 11), "Bdot Gyro X");
    EXPECT_EQ(line.substr(line.size() - 8), "deg/s   ");
}

TEST_F(TlmReportTest, LongValuePushesOnlyItsOwnLine) {
    rows.values[2] = QStringLiteral("05.10.2016 17:49:30");  // 19 characters
    const auto lines = CrLfLines(TlmReportBytes(rows));
    // Field 2's 19-character value overflows its 10-wide column by 9, so this line grows by 9 and
    // its " |  " moves from 62 to 71, while the lines around it keep 62.
    EXPECT_EQ(lines[4].size(), 126u + 9);
    EXPECT_EQ(lines[4].find(" |  "), 62u + 9);
    EXPECT_EQ(lines[4].find("05.10.2016 17:49:30ms" + std::string(8, ' ') + " |  "), 42u);
    EXPECT_EQ(lines[3].find(" |  "), 62u);
    EXPECT_EQ(lines[5].find(" |  "), 62u);
}

TEST_F(TlmReportTest, MicroSignIsOneByte) {
    // Field 40 ("µT") opens line 4 + 20.
    const std::string line = CrLfLines(TlmReportBytes(rows))[3 + 20];
    // Bytes 42 to 61 are the left value and unit columns; "µ" as byte 0xB5 keeps the unit 10 bytes
    // wide and the line at 126.
    EXPECT_EQ(line.substr(42, 20), "0" + std::string(9, ' ') + "\xB5T" + std::string(8, ' '));
    EXPECT_EQ(line.size(), 126u);
}

TEST_F(TlmReportTest, LastFieldIsLeftOut) {
    // Row r holds fields 2r and 2r + 1, so 47 rows cover fields 0 to 93 and field 94 appears
    // nowhere; the last line has fields 92 and 93.
    rows.names[94] = QStringLiteral("NOT IN REPORT");
    rows.values[94] = QStringLiteral("Stabilize");
    const std::string bytes = TlmReportBytes(rows);
    EXPECT_EQ(bytes.find("NOT IN REPORT"), std::string::npos);
    EXPECT_EQ(bytes.find("Stabilize"), std::string::npos);
    const auto lines = CrLfLines(bytes);
    EXPECT_EQ(lines.back().substr(0, 12), "Refresh Time");
    EXPECT_EQ(lines.back().substr(66, 12), "Battery Volt");
}

TEST_F(TlmReportTest, WriteTlmFileReplacesTheFileOnlyOnSuccess) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("beacon.tlm");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old report");
    old.close();

    const WriteResult written = WriteTlmFile(path.toStdString(), rows);
    EXPECT_TRUE(written.ok) << written.reason;
    EXPECT_EQ(test::FileBytes(path), TlmReportBytes(rows));

    // A folder named like the report makes the write fail, and the folder must still be there
    // afterwards.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub.tlm"));
    const std::string blocked = dir.filePath("sub.tlm").toStdString();
    const WriteResult failed = WriteTlmFile(blocked, rows);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.path, blocked);
    EXPECT_FALSE(failed.reason.empty());
    EXPECT_TRUE(QFileInfo(dir.filePath("sub.tlm")).isDir());
}

}  // namespace
}  // namespace palux
