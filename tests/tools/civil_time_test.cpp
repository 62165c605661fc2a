#include "mklog/civil_time.h"

#include <gtest/gtest.h>

#include "mklog/spacecraft_model.h"

namespace palux {
namespace {

TEST(ParseTimeText, ReadsTheGroundStationsTimes) {
    EXPECT_EQ(ParseTimeText("2016-10-05 17:49:30"), 1475689770000);
    EXPECT_EQ(ParseTimeText("2016-10-05 17:49:30.125"), 1475689770125);
    EXPECT_EQ(ParseTimeText("2016-10-05 17:49:30.5"), 1475689770500);
    EXPECT_EQ(ParseTimeText("2000-02-29 00:00:00"), 951782400000);
    EXPECT_EQ(ParseTimeText("1970-01-01 00:00:00"), 0);
}

TEST(ParseTimeText, RefusesWhatIsNoTime) {
    for (const char* text : {"2016-10-05T17:49:30", "2016-10-05 17:49", "2016-10-05 17:49:30.", "2016-10-05 17:49:30.1234",
                             "1900-02-29 00:00:00", "2100-01-01 00:00:00", "2015-02-29 00:00:00", "2016-13-01 00:00:00",
                             "2016-10-05 24:00:00", "2016-10-05 17:49:30 ", "2016-1x-05 17:49:30"}) {
        EXPECT_EQ(ParseTimeText(text), std::nullopt) << text;
    }
}

TEST(TimeText, WritesMillisecondsAndRoundTripsEveryDay) {
    EXPECT_EQ(TimeText(1475689770125), "2016-10-05 17:49:30.125");
    EXPECT_EQ(TimeText(0), "1970-01-01 00:00:00.000");
    for (std::int64_t day = 0; day < 47482; ++day) {  // 1970 to 2099
        const std::int64_t ms = day * 86400000 + (day * 7919 % 86400000);
        ASSERT_EQ(ParseTimeText(TimeText(ms)), ms) << TimeText(ms);
    }
}

TEST(GpsMilliseconds, CountsFrom1980WithLeapSeconds) {
    EXPECT_EQ(GpsMilliseconds(315964800000), 0.0);  // the GPS epoch
    EXPECT_EQ(GpsMilliseconds(1436918400000), (1436918400.0 - 315964800.0 + 17.0) * 1000.0);  // 2015-07-15
    EXPECT_EQ(GpsMilliseconds(1483228800000), (1483228800.0 - 315964800.0 + 18.0) * 1000.0);  // 2017-01-01
    EXPECT_EQ(GpsMilliseconds(1483228799000), (1483228799.0 - 315964800.0 + 17.0) * 1000.0);
}

}  // namespace
}  // namespace palux
