/*
 * Checks how AlarmPoints turns alarm events into line-protocol points: the tags and fields
 * written, the time in nanoseconds, the one-nanosecond step that keeps points of one field apart,
 * and events whose time cannot be read.
 */
#include <gtest/gtest.h>

#include "timeseries/alarm_points.h"

namespace palux {
namespace {

AlarmEvent Event(const char* time, int field, AlarmState state, double value) {
    AlarmEvent e;
    e.time = time;
    e.field = field;
    e.state = state;
    e.value = value;
    return e;
}

TEST(AlarmPoints, PointWithTagsStateValueAndReceptionTime) {
    AlarmPoints points("PALUX-2");
    std::string line;
    ASSERT_TRUE(points.Make(line, Event("2016-10-05 17:49:30.123", 93, AlarmState::RedLow, 3.52)));
    EXPECT_EQ(line, "palux_alarm,spacecraft=PALUX-2,field=Battery\\ Volt state=\"RED_LOW\",value=3.52 "
                    "1475689770123000000\n");
    ASSERT_TRUE(points.Make(line, Event("2016-10-05 17:49:30.123", 74, AlarmState::Green, 0.1 + 0.2)));
    EXPECT_EQ(line, "palux_alarm,spacecraft=PALUX-2,field=Solar\\ +X\\ Curr state=\"GREEN\",value=0.30000000000000004 "
                    "1475689770123000000\n");  // another series: the same time is its own point
}

TEST(AlarmPoints, SameFieldAtTheSameTimeComesOneNanosecondLater) {
    AlarmPoints points("PALUX-1");
    std::string a, b, c;
    ASSERT_TRUE(points.Make(a, Event("2016-10-05 17:49:30", 93, AlarmState::RedLow, 3)));
    // b's time is not after a's, so it takes a's time plus 1 ns; c, a second earlier, takes b's
    // time plus 1 ns.
    ASSERT_TRUE(points.Make(b, Event("2016-10-05 17:49:30", 93, AlarmState::Green, 4)));
    ASSERT_TRUE(points.Make(c, Event("2016-10-05 17:49:29", 93, AlarmState::RedLow, 3)));  // clock went back
    EXPECT_TRUE(a.ends_with(" 1475689770000000000\n"));
    EXPECT_TRUE(b.ends_with(" 1475689770000000001\n"));
    EXPECT_TRUE(c.ends_with(" 1475689770000000002\n"));
}

TEST(AlarmPoints, EventWithoutReceptionTimeHasNoPoint) {
    AlarmPoints points("PALUX-1");
    std::string line = "old";
    EXPECT_FALSE(points.Make(line, Event("", 93, AlarmState::RedLow, 3)));
    EXPECT_FALSE(points.Make(line, Event("yesterday", 93, AlarmState::RedLow, 3)));
    EXPECT_EQ(line, "");
    EXPECT_EQ(points.Untimed(), 2);
}

}  // namespace
}  // namespace palux
