/*
 * Checks the CSV export byte for byte. CsvBytes writes a heading from the captions, then one line
 * for each of Records[1] to Records[RecordCount]; every cell is followed by ';' and every line
 * ends with CR LF. CsvLineWriter builds the same lines one at a time, either appended to a string
 * or put into a buffer sized by MaxLineSize, and the tests hold both ways to CsvBytes. A value
 * cell is the two-decimal text in the numbers locale that FileRegionalSettings picks, or empty
 * when the field has no value. The time cell goes through CsvTimeCell.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include "export/csv_writer.h"
#include "export/file_forms.h"
#include "presentation/number_text.h"
#include "export_test_support.h"

namespace palux {
namespace {

using test::CountOf;
using test::CrLfLines;

// Turns each field table caption, held as UTF-8 bytes with a length, into a QString;
// FieldTableCaptions() is expected to give the same array.
std::array<QString, kFieldCount> TableCaptions() {
    std::array<QString, kFieldCount> captions;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        captions[i] = QString::fromUtf8(kFieldTable[i].caption.data(), static_cast<qsizetype>(kFieldTable[i].caption.size()));
    }
    return captions;
}

// The cells of one line; the line ends with ";", so no empty last cell.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    // Each ';' closes one cell, so text after the last ';' is dropped and a line without ';' gives
    // no cells; "a;;b;" gives "a", "" and "b".
    for (std::size_t end = line.find(';'); end != std::string::npos; end = line.find(';', start)) {
        cells.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return cells;
}

// Slot(n) is Records[n]; lines come from slots 1 to RecordCount, so the tests fill records from
// Slot(1) on.
class CsvBytesTest : public ::testing::Test {
protected:
    std::unique_ptr<RecordStore> store = std::make_unique<RecordStore>();
    std::array<QString, kFieldCount> captions = TableCaptions();

    TelemetryRecord& Slot(int n) { return store->Records[static_cast<std::size_t>(n)]; }
};

TEST_F(CsvBytesTest, NoRecordsGiveTheHeadingAlone) {
    // Text in a slot past RecordCount must not appear; with RecordCount as constructed, only the
    // heading is written.
    Slot(1).Time = "left from an earlier read";
    const std::string bytes = CsvBytes(*store, captions, QLocale::c());
    const auto lines = CrLfLines(bytes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(CountOf(lines[0], ';'), 93);
    const auto headings = Cells(lines[0]);
    EXPECT_EQ(headings.front(), "Posix Time msc");
    EXPECT_EQ(headings[1], "Phone reboots");
    EXPECT_EQ(headings.back(), "Latest Activity");
}

TEST_F(CsvBytesTest, WritesRecordsUpToRecordCountOnly) {
    for (int n = 1; n <= 4; ++n) {
        Slot(n).Time = "2016-10-05 17:49:3" + std::to_string(n);
        Slot(n).Value[2] = 999;  // field 2's column carries the Time instead
        Slot(n).Value[94] = 83;
    }
    store->RecordCount = 3;
    const auto lines = CrLfLines(CsvBytes(*store, captions, QLocale::c()));
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) {
        EXPECT_EQ(CountOf(line, ';'), 93) << line;
        EXPECT_EQ(line.back(), ';');
    }
    for (int n = 1; n <= 3; ++n) {
        const auto cells = Cells(lines[static_cast<std::size_t>(n)]);
        EXPECT_EQ(cells.front(), "2016-10-05 17:49:3" + std::to_string(n));
        // Value[94] is the last field and so the last cell; 83 shows as "83.00" in the C locale.
        EXPECT_EQ(cells.back(), "83.00");
    }
}

// A CSV grown a line at a time is the same CSV, in every locale.
TEST_F(CsvBytesTest, HeadingAndLinesOneByOneGiveTheSameBytes) {
    for (int n = 1; n <= 3; ++n) {
        Slot(n).Time = "2016-10-05 17:49:3" + std::to_string(n);
        // Every field gets its own value, for example record 2, field 10: 2 * 1000.5 - 10 * 3.25 =
        // 1968.5, so any misplaced or misformatted cell changes the bytes.
        for (int i = 0; i < kFieldCount; ++i) Slot(n).Value[static_cast<std::size_t>(i)] = n * 1000.5 - i * 3.25;
    }
    store->RecordCount = 3;
    EXPECT_EQ(FieldTableCaptions(), captions);
    // Both paths get the same locale, so whatever forms they derive from it must agree, Japanese
    // and Arabic included.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        const CsvLineWriter writer(locale);
        std::string grown = writer.Heading(captions);
        for (int n = 1; n <= 3; ++n) writer.AppendRecord(grown, Slot(n));
        EXPECT_EQ(grown, CsvBytes(*store, captions, locale)) << locale.name().toStdString();
    }
}

// Lines written in place (as palux-decode writes them) equal appended ones,
// a Time that needs mending included.
TEST_F(CsvBytesTest, LinesPutInPlaceEqualAppendedLines) {
    // Needs every kind of mending: a leading '=' gains a "'", and the ';' and the CR LF become
    // spaces, so the cell is one byte longer than the Time.
    Slot(1).Time = "=2016-10-05;17:49:30\r\n";
    Slot(2).Time = "";
    for (int n = 1; n <= 2; ++n) {
        // Values near 1e12 and 2e12 give wide cells, which fill the MaxLineSize buffer.
        for (int i = 0; i < kFieldCount; ++i) Slot(n).Value[static_cast<std::size_t>(i)] = n * 1e12 - i * 0.125;
    }
    Slot(2).Value[50] = kNoValue;
    const CsvLineWriter appending(QLocale(QLocale::German, QLocale::Germany));
    const CsvLineWriter putting(QLocale(QLocale::German, QLocale::Germany));
    for (int n = 1; n <= 2; ++n) {
        std::string appended;
        appending.AppendRecord(appended, Slot(n));
        // PutRecord writes into a buffer of MaxLineSize bytes and returns the end of what it
        // wrote; only that stretch is compared.
        std::string room(CsvLineWriter::MaxLineSize(Slot(n)), '\0');
        const char* end = putting.PutRecord(room.data(), Slot(n));
        const char* begin = room.data();
        EXPECT_EQ(std::string(begin, end), appended) << "record " << n;
    }
}

TEST_F(CsvBytesTest, ValuesAsTwoDecimalTextInTheLocale) {
    Slot(1).Time = "2016-10-05 17:49:30";
    Slot(1).Value[3] = 3.14159;
    Slot(1).Value[4] = 0;
    Slot(1).Value[5] = -0.5;
    Slot(1).Value[6] = 126324651851775.0;
    Slot(1).Value[7] = 1234567.891;
    Slot(1).Value[8] = 0.625;
    store->RecordCount = 1;

    // Worked roundings: 3.14159 gives 3.14, -0.5 gives -0.50, 1234567.891 gives 1234567.89 with no
    // group separator, and 0.625 gives 0.63. Field 9, never set, gives 0.00.
    const std::string prefixC = "2016-10-05 17:49:30;3.14;0.00;-0.50;126324651851775.00;1234567.89;0.63;0.00;";
    EXPECT_EQ(CrLfLines(CsvBytes(*store, captions, QLocale::c()))[1].substr(0, prefixC.size()), prefixC);

    const std::string prefixDe = "2016-10-05 17:49:30;3,14;0,00;-0,50;126324651851775,00;1234567,89;0,63;0,00;";
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(CrLfLines(CsvBytes(*store, captions, german))[1].substr(0, prefixDe.size()), prefixDe);
}

// Records whose values come again, change sign or bits (0 and -0), round at
// a half, or have no two-decimal form give, cell for cell, the QLocale-based
// text of each value.
TEST(CsvLineWriter, CellsEqualTwoDecimalTextWhateverTheValuesBefore) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // Six columns repeat across fields 3 to 94, with field i taking column (i - 3) % 6, and each
    // row is one record. A field therefore meets values that change from record to record: signed
    // zeros, halves, NaN, infinities and extremes.
    const std::vector<std::vector<double>> columns = {
        {0.0, -0.0, 0.0, -0.0, -0.004, 0.004, -0.004},
        {0.005, 0.005, 1.005, 1.005, 2.675, -2.675, 0.015},
        {nan, nan, 3.5, nan, inf, -inf, inf},
        {1e300, 1e300, -1e300, 1e25, 1e25, 123456789012.345, 123456789012.345},
        {4.076732413116591, 4.076732413116591, 4.0767324131165915, 4.076732413116591, 1e-300, -1e-300, 5e-324},
        {-889370.2105521, -889370.2105521, 0.125, 0.125, 0.135, 0.145, 0.145},
    };
    const std::size_t records = columns.front().size();
    for (const char* name : {"C", "de_DE", "en_US", "ja_JP", "ar_EG"}) {
        const QLocale locale(QString::fromLatin1(name));
        const QLocale numbers = FileRegionalSettings(locale).numbers;
        const CsvLineWriter writer(locale);
        for (std::size_t r = 0; r < records; ++r) {
            TelemetryRecord record;
            for (std::size_t i = 3; i < kFieldCount; ++i) record.Value[i] = columns[(i - 3) % columns.size()][r];
            std::string line;
            writer.AppendRecord(line, record);
            const auto cells = Cells(line);
            // kFieldCount - 2 cells: the time, plus one for each of fields 3 to kFieldCount - 1,
            // so field i sits in cell i - 2.
            ASSERT_EQ(cells.size(), static_cast<std::size_t>(kFieldCount - 2)) << name;
            for (std::size_t i = 3; i < kFieldCount; ++i) {
                // A NaN is a field without a value: an empty cell.
                const std::string expected =
                    std::isnan(record.Value[i]) ? std::string() : TwoDecimalText(record.Value[i], numbers).toStdString();
                EXPECT_EQ(cells[i - 2], expected) << name << ", record " << r << ", field " << i;
            }
        }
    }
}

// Random lines, each put in place after the ones before: small, large,
// negative and cut-short values, and from none to a dozen values that the
// fast path leaves to the exact one: every cell is the value's text, and
// the lines before are left as they were, also where a line begins with
// its first value cell (an empty time).
TEST(CsvLineWriter, RandomLinesAreTheirCellsAndLeaveTheLinesBefore) {
    std::mt19937_64 random(19);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale numbers = FileRegionalSettings(german).numbers;
    const CsvLineWriter writer(german);
    std::string text;
    std::string expected;
    for (int r = 0; r < 3000; ++r) {
        TelemetryRecord record;
        record.Time = r % 3 == 0 ? "" : "2016-10-05 17:49:30";
        const int slow = r % 13;  // values the fast path does not hold
        for (std::size_t i = 3; i < kFieldCount; ++i) {
            const double u = unit(random);
            // Magnitudes spread evenly on a log scale from 10^-3 to 10^10, half of them negative.
            const double magnitude = std::pow(10.0, -3.0 + 13.0 * unit(random));
            double v = u < 0.5 ? magnitude : -magnitude;
            if (r % 7 == 0 && i > 60) v = kNoValue;  // cut short
            if (u < 0.05) v = 0.0;
            record.Value[i] = v;
        }
        // Up to 12 random fields, possibly one hit twice, are overwritten with 1e15 to 2e15,
        // -2.675 or 1e300, chosen by s % 3.
        for (int s = 0; s < slow; ++s) {
            const std::size_t i = 3 + static_cast<std::size_t>(unit(random) * (kFieldCount - 3));
            record.Value[i] = s % 3 == 0 ? 1e15 * (1 + unit(random)) : s % 3 == 1 ? -2.675 : 1e300;
        }
        // Put in place after the lines before, as palux-decode puts them.
        const std::size_t used = text.size();
        // The buffer grows by MaxLineSize past the earlier lines and is then cut back to the end
        // PutRecord returns, so the next line starts right after this one and the earlier bytes
        // must survive the write.
        text.resize(used + CsvLineWriter::MaxLineSize(record));
        text.resize(static_cast<std::size_t>(writer.PutRecord(text.data() + used, record) - text.data()));
        // The expected line is built separately from CsvTimeCell, HasValue and TwoDecimalText, in
        // the locale's file forms.
        expected += CsvTimeCell(record.Time) + ";";
        for (std::size_t i = 3; i < kFieldCount; ++i) {
            if (HasValue(record.Value[i])) expected += TwoDecimalText(record.Value[i], numbers).toStdString();
            expected += ";";
        }
        expected += "\r\n";
        // The whole text is compared each round, so a write that touched an earlier line also
        // fails here.
        if (text.size() != expected.size() || text.compare(0, text.size(), expected) != 0) {
            // Searching from size - 3 skips the final CR LF, so rfind finds the previous line's LF
            // and the report shows the written text from where the last expected line starts.
            const auto lineStart = expected.rfind('\n', expected.size() - 3);
            ADD_FAILURE() << "record " << r << ": " << text.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
            return;
        }
    }
}

TEST_F(CsvBytesTest, BeaconCutShortHasEmptyCellsWhereItHasNoValue) {
    Slot(1).Time = "t";
    // Fields below 40 hold 1.5 and the rest kNoValue, so cells for fields 3 to 39 read "1.50" and
    // those from 40 on are empty but still present.
    for (std::size_t i = 0; i < kFieldCount; ++i) Slot(1).Value[i] = i < 40 ? 1.5 : kNoValue;
    store->RecordCount = 1;
    const auto lines = CrLfLines(CsvBytes(*store, captions, QLocale::c()));
    ASSERT_EQ(lines.size(), 2u);
    const auto cells = Cells(lines[1]);
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(kFieldCount - 2));
    EXPECT_EQ(cells[0], "t");
    for (std::size_t i = 3; i < kFieldCount; ++i) EXPECT_EQ(cells[i - 2], i < 40 ? "1.50" : "") << "field " << i;
}

TEST_F(CsvBytesTest, EmptyTimeLineBeginsWithTheSeparator) {
    store->RecordCount = 1;
    const auto lines = CrLfLines(CsvBytes(*store, captions, QLocale::c()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 6), ";0.00;");
}

TEST_F(CsvBytesTest, TimeCellIsMendedAndKeepsItsBytes) {
    Slot(1).Time = "=05.10.2016;17:49\xE9";  // 0xE9: a Windows-1252 byte as read from the log
    store->RecordCount = 1;
    const auto lines = CrLfLines(CsvBytes(*store, captions, QLocale::c()));
    ASSERT_EQ(lines.size(), 2u);
    // The leading '=' gains a "'", the ';' becomes a space, and the 0xE9 byte passes through
    // unchanged, so the separator count stays 93.
    EXPECT_EQ(Cells(lines[1]).front(), "'=05.10.2016 17:49\xE9");
    EXPECT_EQ(CountOf(lines[1], ';'), 93);
}

TEST_F(CsvBytesTest, HeadingsAreWindows1252) {
    // "µ" is U+00B5, two bytes in UTF-8; in the heading it must be the single byte 0xB5.
    captions[39] = QString::fromUtf8("Bdot Mag X µT");
    const std::string heading = CrLfLines(CsvBytes(*store, captions, QLocale::c()))[0];
    EXPECT_NE(heading.find("Bdot Mag X \xB5T;"), std::string::npos);
    EXPECT_EQ(heading.find('\xC2'), std::string::npos);  // no UTF-8 lead byte
}

TEST_F(CsvBytesTest, WriteCsvFileWritesTheBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Slot(1).Value[50] = -12.345;
    store->RecordCount = 1;
    const std::string path = dir.filePath("beacon.csv").toStdString();
    // The file must hold exactly the bytes CsvBytes gives for the same store, captions and locale,
    // and the result names the path it was given.
    const WriteResult result = WriteCsvFile(path, *store, captions, QLocale::c());
    EXPECT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.path, path);
    EXPECT_EQ(test::FileBytes(QString::fromStdString(path)), CsvBytes(*store, captions, QLocale::c()));
}

TEST_F(CsvBytesTest, WriteCsvFileReportsAFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("beacon.csv"));  // a folder stands where the file should go
    const std::string path = dir.filePath("beacon.csv").toStdString();
    const WriteResult result = WriteCsvFile(path, *store, captions, QLocale::c());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, path);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_TRUE(QFileInfo(dir.filePath("beacon.csv")).isDir());
}

struct TimeCase {
    const char* time;
    const char* cell;
};

class CsvTimeCellTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(CsvTimeCellTest, Mends) {
    EXPECT_EQ(CsvTimeCell(GetParam().time), GetParam().cell);
}

// ';', CR and LF each become a space, and a "'" goes before a Time starting with '=', '+', '-' or
// '@'. ";=1" gets no prefix because its first character is ';', which becomes a space.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvTimeCellTest,
    ::testing::Values(TimeCase{"2016-10-05 17:49:30.125", "2016-10-05 17:49:30.125"}, TimeCase{"", ""},
                      TimeCase{"17:49;30", "17:49 30"}, TimeCase{"17:49:30\r\n", "17:49:30  "},
                      TimeCase{"a\nb\rc", "a b c"}, TimeCase{"=1+2", "'=1+2"}, TimeCase{"+49 30", "'+49 30"},
                      TimeCase{"-5", "'-5"}, TimeCase{"@SUM(A1)", "'@SUM(A1)"}, TimeCase{"x=1", "x=1"},
                      TimeCase{";=1", " =1"}));

}  // namespace
}  // namespace palux
