/*
 * Tests the element-set reader: ParseTle on one pair of lines, ReadTles on a whole text of named
 * and unnamed sets, and the two lookups over the sets it returns. Every case starts from one valid
 * pair, kLine1 and kLine2, and either reads it back field by field or changes a few columns
 * through Edit, which restores the checksum. Because the checksum is restored, a parse that fails
 * is expected to fail on the edited field, so each error case checks both the reported text line
 * and a fragment of the message.
 */
#include "orbit/tle.h"

#include <string>

#include <gtest/gtest.h>

namespace palux {
namespace {

// A real element set (ISS, 2008) with correct checksums.
const std::string kLine1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const std::string kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

// The line with its checksum made right again after an edit.
std::string WithChecksum(std::string line) {
    // Index 68 is column 69, the checksum digit; the digit is written as '0' plus the computed
    // value.
    line[68] = static_cast<char>('0' + TleChecksum(line));
    return line;
}

// The line with `text` written from 1-based column `column` on.
std::string Edit(const std::string& line, int column, const std::string& text) {
    std::string s = line;
    // The column is turned into a 0-based index, and replace overwrites exactly text.size()
    // characters, so the line keeps its 69 characters; for example, Edit(kLine1, 3, "25X44")
    // overwrites columns 3 to 7, the satellite number.
    s.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return WithChecksum(s);
}

TEST(Tle, ReadsEveryField) {
    // The third argument is the name that a three-line set carries on its first line.
    const TleParse p = ParseTle(kLine1, kLine2, "ISS (ZARYA)");
    ASSERT_TRUE(p.tle) << p.error.message;
    const Tle& t = *p.tle;
    EXPECT_EQ(t.name, "ISS (ZARYA)");
    EXPECT_EQ(t.norad, 25544);
    EXPECT_EQ(t.classification, 'U');
    EXPECT_EQ(t.designator, "98067A");
    // The two-digit year 08 in columns 19-20 is expected to become 2008.
    EXPECT_EQ(t.epochYear, 2008);
    EXPECT_DOUBLE_EQ(t.epochDay, 264.51782528);
    EXPECT_DOUBLE_EQ(t.meanMotionDot, -0.00002182);
    // The field "00000-0" holds a mantissa with an implied leading point and a signed exponent, so
    // it reads as 0.
    EXPECT_DOUBLE_EQ(t.meanMotionDotDot, 0.0);
    // "-11606-4" reads as -0.11606 times ten to the -4.
    EXPECT_DOUBLE_EQ(t.bstar, -0.11606e-4);
    // Columns 65-68 give 292; the trailing 7 is the checksum and is not part of this number.
    EXPECT_EQ(t.elementSet, 292);
    EXPECT_DOUBLE_EQ(t.inclinationDeg, 51.6416);
    EXPECT_DOUBLE_EQ(t.raanDeg, 247.4627);
    EXPECT_DOUBLE_EQ(t.eccentricity, 0.0006703);
    EXPECT_DOUBLE_EQ(t.argPerigeeDeg, 130.5360);
    EXPECT_DOUBLE_EQ(t.meanAnomalyDeg, 325.0288);
    EXPECT_DOUBLE_EQ(t.meanMotion, 15.72125391);
    EXPECT_EQ(t.revolution, 56353);
    // 2008-09-20 12:25:40.104 UTC
    EXPECT_NEAR(t.EpochUnixSeconds(), 1221913540.104, 1e-3);
}

struct BadCase {
    const char* what;
    std::string line1;
    std::string line2;
    int line;              // line of the error
    const char* expected;  // part of the message
};

TEST(Tle, ErrorsNameTheLineAndTheFault) {
    // Most cases change one field through Edit; the epoch case chains two Edits, setting the year
    // to 07 and then the day to 366, which 2007, not a leap year, does not have.
    const BadCase cases[] = {
        {"checksum of line 1", kLine1.substr(0, 68) + "8", kLine2, 1, "checksum is 7"},
        {"checksum of line 2", kLine1, kLine2.substr(0, 68) + "0", 2, "checksum is 7"},
        {"short line", kLine1.substr(0, 60), kLine2, 1, "69 characters"},
        {"lines swapped", kLine2, kLine1, 1, "start with \"1 \""},
        {"letters in the number", Edit(kLine1, 3, "25X44"), kLine2, 1, "satellite number"},
        {"numbers differ", kLine1, Edit(kLine2, 3, "25545"), 2, "differs"},
        {"classification", Edit(kLine1, 8, "X"), kLine2, 1, "classification"},
        {"epoch day 0", Edit(kLine1, 21, "000.51782528"), kLine2, 1, "epoch day"},
        {"epoch day 366 of 2007", Edit(Edit(kLine1, 19, "07"), 21, "366.51782528"), kLine2, 1, "past the end of 2007"},
        {"epoch not a number", Edit(kLine1, 21, "264.5178x528"), kLine2, 1, "epoch day"},
        {"drag term", Edit(kLine1, 54, "-1160x-4"), kLine2, 1, "drag term (columns 54-61)"},
        {"inclination over 180", kLine1, Edit(kLine2, 9, "181.6416"), 2, "inclination"},
        {"node over 360", kLine1, Edit(kLine2, 18, "360.4627"), 2, "right ascension"},
        {"eccentricity with a point", kLine1, Edit(kLine2, 27, ".006703"), 2, "eccentricity"},
        {"perigee over 360", kLine1, Edit(kLine2, 35, "430.5360"), 2, "argument of perigee"},
        {"mean anomaly negative", kLine1, Edit(kLine2, 44, "-25.0288"), 2, "mean anomaly"},
        {"mean motion 0", kLine1, Edit(kLine2, 53, " 0.00000000"), 2, "mean motion"},
        {"mean motion over 20", kLine1, Edit(kLine2, 53, "25.72125391"), 2, "mean motion"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TleParse p = ParseTle(c.line1, c.line2, {}, 10);
        ASSERT_FALSE(p.tle);
        EXPECT_EQ(p.error.line, 9 + c.line);
        EXPECT_NE(p.error.message.find(c.expected), std::string::npos) << p.error.message;
    }
}

TEST(Tle, ReadsTwoAndThreeLineSetsWithTheirLineNumbers) {
    // The text holds three sets: one with a name line and CRLF endings followed by a blank line,
    // one whose name line starts with "0 ", and one with no name at all. Counted from 1, the lines
    // of the last set are 8 and 9.
    const std::string text = "PALUX-1\r\n" + kLine1 + "\r\n" + kLine2 + "\r\n\r\n" +  //
                             "0 PALUX-2\n" + Edit(kLine1, 3, "99999") + "\n" + Edit(kLine2, 3, "99999") + "\n" +
                             Edit(kLine1, 3, "12345") + "\n" + Edit(kLine2, 3, "12345") + "\n";
    const TleReadResult r = ReadTles(text);
    ASSERT_FALSE(r.error) << r.error->message;
    ASSERT_EQ(r.sets.size(), 3u);
    EXPECT_EQ(r.sets[0].name, "PALUX-1");
    EXPECT_EQ(r.sets[1].name, "PALUX-2");
    EXPECT_EQ(r.sets[1].norad, 99999);
    EXPECT_EQ(r.sets[2].name, "");
    // The name lookup is expected to ignore case, so "palux-2" finds "PALUX-2".
    EXPECT_EQ(FindTleByName(r.sets, "palux-2"), &r.sets[1]);
    EXPECT_EQ(FindTleByNorad(r.sets, 12345), &r.sets[2]);
    EXPECT_EQ(FindTleByNorad(r.sets, 1), nullptr);

    // An error in the third set is reported at its own line of the text.
    const std::string broken = text.substr(0, text.rfind(Edit(kLine2, 3, "12345"))) + kLine2 + "\n";
    const TleReadResult b = ReadTles(broken);
    ASSERT_TRUE(b.error);
    EXPECT_EQ(b.error->line, 9);
    EXPECT_NE(b.error->message.find("differs"), std::string::npos) << b.error->message;

    const TleReadResult missing = ReadTles("PALUX-1\n" + kLine1 + "\n");
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->line, 2);
    // Text made only of blank lines yields no sets, and it also yields an error.
    EXPECT_FALSE(ReadTles("\n\n").sets.size());
    EXPECT_TRUE(ReadTles("\n\n").error);
}

}  // namespace
}  // namespace palux
