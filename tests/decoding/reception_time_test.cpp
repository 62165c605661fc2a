/*
 * Tests ParseReceptionTime. It reads "YYYY-MM-DD hh:mm:ss", with an optional point and one to
 * three fraction digits, as UTC milliseconds since the epoch. It gives nullopt for any other form
 * and for an impossible date or time. A last test checks that DecodeFrame stores this result as
 * the record's ReceivedMs.
 */
#include "decoding/reception_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "decoding/decoder_state.h"
#include "decoding/frame_decoder.h"

namespace palux {
namespace {

struct TimeCase {
    // Also serves as the gtest instance name, so it must be a valid identifier.
    const char* name;
    std::string text;
    // nullopt where the text must be refused.
    std::optional<std::int64_t> ms;
};

// Expected values worked out independently: `date -u -d '2016-10-05 17:49:30' +%s` = 1475689770.
const TimeCase kCases[] = {
    {"Epoch", "1970-01-01 00:00:00", 0},
    {"LogTimeWholeSeconds", "2016-10-05 17:49:30", 1475689770000},
    {"LogTimeWithMilliseconds", "2016-10-05 17:49:30.125", 1475689770125},
    {"OneFractionDigitIsTenths", "2016-10-05 17:49:30.5", 1475689770500},
    {"TwoFractionDigitsAreHundredths", "2016-10-05 17:49:30.05", 1475689770050},
    {"LeapDay", "2016-02-29 12:00:00", 1456747200000},
    {"CenturyLeapDay", "2000-02-29 00:00:00", 951782400000},
    {"NewYearsEve", "2037-12-31 23:59:59.999", 2145916799999},
    {"BeforeTheEpoch", "1969-12-31 23:59:59", -1000},
    {"Empty", "", std::nullopt},
    {"DateOnly", "2016-10-05", std::nullopt},
    {"ElevenCharacters", "2016-10-05 ", std::nullopt},
    {"NoSeconds", "2016-10-05 17:49", std::nullopt},
    {"TIsNotABlank", "2016-10-05T17:49:30", std::nullopt},
    {"Month13", "2016-13-05 17:49:30", std::nullopt},
    {"Month0", "2016-00-05 17:49:30", std::nullopt},
    {"Day0", "2016-10-00 17:49:30", std::nullopt},
    {"February30", "2016-02-30 17:49:30", std::nullopt},
    {"NoLeapDayIn2015", "2015-02-29 17:49:30", std::nullopt},
    {"NoLeapDayIn1900", "1900-02-29 17:49:30", std::nullopt},
    {"Hour24", "2016-10-05 24:00:00", std::nullopt},
    {"Minute60", "2016-10-05 17:60:30", std::nullopt},
    {"Second60", "2016-10-05 17:49:60", std::nullopt},
    {"FourFractionDigits", "2016-10-05 17:49:30.1250", std::nullopt},
    {"PointWithoutDigits", "2016-10-05 17:49:30.", std::nullopt},
    {"CommaFraction", "2016-10-05 17:49:30,125", std::nullopt},
    {"TrailingZone", "2016-10-05 17:49:30 UTC", std::nullopt},
    {"LetterInYear", "2O16-10-05 17:49:30", std::nullopt},
    {"SignInDay", "2016-10-+5 17:49:30", std::nullopt},
    {"Windows1252Byte", "2016-10-05 17:49:3\xB2", std::nullopt},
};

class ReceptionTimeTest : public ::testing::TestWithParam<TimeCase> {};

// Fraction digits count by place: .5 is 500 ms and .05 is 50 ms. Times before 1970 come out
// negative.
TEST_P(ReceptionTimeTest, ReadsTheLogFormAsUtc) { EXPECT_EQ(ParseReceptionTime(GetParam().text), GetParam().ms); }

// Names each instance after its case, so a failure reports a name such as NoLeapDayIn1900.
INSTANTIATE_TEST_SUITE_P(Cases, ReceptionTimeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ReceivedMs follows FrameTime. Text that does not parse gives nullopt without failing the decode,
// and a slot reused after the count is reset takes the new nullopt rather than keeping its old
// time.
TEST(DecodeFrame, StoresTheReceptionTimeWithTheRecord) {
    auto s = std::make_unique<DecoderState>();
    s->FrameTime = "2016-10-05 17:49:30.125";
    ASSERT_FALSE(DecodeFrame(*s));
    s->FrameTime = "not a time";
    ASSERT_FALSE(DecodeFrame(*s));
    EXPECT_EQ(s->Store.Records[1].ReceivedMs, std::optional<std::int64_t>(1475689770125));
    EXPECT_EQ(s->Store.Records[2].ReceivedMs, std::nullopt);
    // A slot written again takes the new time, not the one it held.
    s->Store.RecordCount = 0;
    s->FrameTime = "";
    ASSERT_FALSE(DecodeFrame(*s));
    EXPECT_EQ(s->Store.Records[1].ReceivedMs, std::nullopt);
}

}  // namespace
}  // namespace palux
