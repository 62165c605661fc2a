#include "export/file_forms.h"

#include <gtest/gtest.h>

#include <memory>

#include "decoding/decoder_state.h"
#include "export/csv_writer.h"
#include "export_test_support.h"

namespace palux {
namespace {

struct FormsCase {
    const char* numbers;     // locale names
    const char* dates;
    bool ownForms;           // the files keep the user's forms; otherwise C
    const char* csvCell;     // 3.14159 in the CSV
};

void PrintTo(const FormsCase& c, std::ostream* os) { *os << c.numbers << " numbers, " << c.dates << " dates"; }

class FileFormsTest : public ::testing::TestWithParam<FormsCase> {};

// One rule for both files: either all of the user's forms can be written in
// Windows-1252 and both files use them, or both files use C's.
TEST_P(FileFormsTest, OneRuleForBothFiles) {
    const FormsCase& c = GetParam();
    const RegionalSettings user(QLocale(QString::fromLatin1(c.numbers)), QLocale(QString::fromLatin1(c.dates)));
    const RegionalSettings files = FileRegionalSettings(user);
    const RegionalSettings expected = c.ownForms ? user : RegionalSettings(QLocale::c());
    EXPECT_EQ(files.numbers, expected.numbers);
    EXPECT_EQ(files.dates, expected.dates);

    auto state = std::make_unique<DecoderState>();
    state->Store.Records[1].Value[3] = 3.14159;
    state->Store.RecordCount = 1;
    std::array<QString, kFieldCount> captions;
    const std::string csv = CsvBytes(state->Store, captions, user);
    const std::string line = csv.substr(csv.find("\r\n") + 2);
    EXPECT_EQ(line.substr(0, line.find(';', 1) + 1), std::string(";") + c.csvCell + ";");
}

INSTANTIATE_TEST_SUITE_P(
    Locales, FileFormsTest,
    ::testing::Values(FormsCase{"C", "C", true, "3.14"},                  //
                      FormsCase{"de_DE", "de_DE", true, "3,14"},          //
                      FormsCase{"en_US", "en_US", true, "3.14"},          //
                      FormsCase{"ja_JP", "ja_JP", false, "3.14"},         // time "17時49分30秒"
                      FormsCase{"ar_EG", "ar_EG", false, "3.14"},         // "٫" and Arabic-Indic digits
                      FormsCase{"de_DE", "ja_JP", false, "3.14"},         // the CSV follows the dates' rule too
                      FormsCase{"ar_EG", "de_DE", false, "3.14"},         //
                      FormsCase{"fr_FR", "en_GB", true, "3,14"}),
    [](const auto& info) { return std::string(info.param.numbers) + "_" + info.param.dates; });

TEST(FitsCp1252, KnowsTheCodePage) {
    EXPECT_TRUE(FitsCp1252(QString::fromUtf8("µT 05.10.2016 – €")));
    EXPECT_FALSE(FitsCp1252(QString::fromUtf8("17時49分30秒")));
    EXPECT_FALSE(FitsCp1252(QString::fromUtf8("4٫03")));
    EXPECT_FALSE(FitsCp1252(QString::fromUtf8("\U0001F600")));
    EXPECT_TRUE(FitsCp1252(QStringLiteral("?")));
}

}  // namespace
}  // namespace palux
