// palux-decode under each regional setting: numbers from the numeric
// category, dates from the time category, and one Windows-1252 rule for the
// CSV and the report.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include "mklog/civil_time.h"
#include "mklog/log_generator.h"
#include "run_tool.h"

namespace palux {
namespace {

struct FormsCase {
    const char* env;
    const char* datePattern;  // of a date-time text in the report
    char separator;           // decimal mark in the report and the CSV
};

void PrintTo(const FormsCase& c, std::ostream* os) { *os << '"' << c.env << '"'; }

class DecodeFormsTest : public ::testing::TestWithParam<FormsCase> {};

TEST_P(DecodeFormsTest, BothFilesInOneForm) {
    const FormsCase& c = GetParam();
    test::TempDir dir;
    LogOptions o;
    o.beacons = 2;
    o.startMs = *ParseTimeText("2016-10-05 17:49:30");
    test::WriteBytes(dir.path() / "a.kss", GenerateLog(o).bytes);
    // LC_TIME as the test's own environment may set it is cleared first.
    const std::string env = std::string("-u LC_TIME ") + c.env;
    const test::ToolRun run =
        test::RunTool(PALUX_DECODE_EXE, {"--tlm", "1", "--tlm-path", "-", "--csv", "b.csv", "a.kss"}, dir.path(), env);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const QString report = QString::fromLatin1(run.out.data(), static_cast<qsizetype>(run.out.size()));
    EXPECT_FALSE(report.contains(QLatin1Char('?'))) << c.env;
    const QString date = QString::fromLatin1(c.datePattern);
    EXPECT_TRUE(report.contains(QRegularExpression(" " + date + " \\d"))) << c.env << "\n" << run.out;
    const QRegularExpression twoDecimals(QString(" -?\\d+\\%1\\d\\d ").arg(QLatin1Char(c.separator)));
    EXPECT_TRUE(report.contains(twoDecimals)) << c.env;

    const std::vector<std::string> lines = test::CrLfLines(test::ReadBytes(dir.path() / "b.csv"));
    ASSERT_EQ(lines.size(), 3u);
    const QRegularExpression cell(QString(";-?\\d+\\%1\\d\\d;").arg(QLatin1Char(c.separator)));
    EXPECT_TRUE(QString::fromStdString(lines[1]).contains(cell)) << c.env << ": " << lines[1];
}

constexpr const char* kIso = "\\d{4}-\\d\\d-\\d\\d";

INSTANTIATE_TEST_SUITE_P(
    Environments, DecodeFormsTest,
    ::testing::Values(FormsCase{"", kIso, '.'},                                        //
                      FormsCase{"LANG=de_DE.UTF-8", "\\d\\d\\.\\d\\d\\.\\d{4}", ','},  //
                      FormsCase{"LANG=de_DE.UTF-8 LC_TIME=C.UTF-8", kIso, ','},        // mixed categories
                      FormsCase{"LANG=C.UTF-8 LC_TIME=de_DE.UTF-8", "\\d\\d\\.\\d\\d\\.\\d{4}", '.'},
                      FormsCase{"LANG=en_US.UTF-8", "\\d{1,2}/\\d{1,2}/\\d{4}", '.'},  //
                      FormsCase{"LANG=ja_JP.UTF-8", kIso, '.'},                        // times with 時
                      FormsCase{"LANG=ar_EG.UTF-8", kIso, '.'},                        // "٫", Arabic digits
                      FormsCase{"LC_NUMERIC=de_DE.UTF-8 LC_TIME=ar_EG.UTF-8", kIso, '.'}));

}  // namespace
}  // namespace palux
