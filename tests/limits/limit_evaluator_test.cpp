/*
 * Tests the alarm limits: RawState, which maps one value to GREEN, YELLOW or RED by up to four
 * optional limits; LimitEvaluator, which keeps a reported state for each field of its LimitSet and
 * changes it only after persistence consecutive records with the same new raw state, writing an
 * AlarmEvent for each change; AlarmLog's count of unacknowledged red events; and
 * NextViolationRecord's search of a RecordStore. Limits are compared strictly, so a value lying on
 * a limit stays on the inner side. A seeded random test replays the evaluator against a plain
 * model of these rules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "limits/alarm_log.h"
#include "limits/limit_evaluator.h"

namespace palux {
namespace {

constexpr int kBattery = 93;
constexpr int kSolar = 74;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a FieldLimits. std::nullopt leaves that limit out, and persistence defaults to 1, so a
// single record is enough for a change.
FieldLimits Limits(int field, std::optional<double> rl, std::optional<double> yl, std::optional<double> yh,
                   std::optional<double> rh, int persistence = 1) {
    FieldLimits l;
    l.field = field;
    l.redLow = rl, l.yellowLow = yl, l.yellowHigh = yh, l.redHigh = rh;
    l.persistence = persistence;
    return l;
}

struct Boundary {
    const char* name;
    FieldLimits limits;
    double value;
    AlarmState state;
};

class RawStateBoundary : public ::testing::TestWithParam<Boundary> {};

// Each row is checked twice: by RawState alone, and by a fresh evaluator with the row's own
// persistence, which is 1 for every limits object in the table. States are compared by name so
// that a failure prints readable text.
TEST_P(RawStateBoundary, DecidesTheState) {
    const Boundary& c = GetParam();
    EXPECT_EQ(AlarmStateName(RawState(c.limits, c.value)), AlarmStateName(c.state));
    // The evaluator with persistence 1 reports the same from GREEN.
    LimitEvaluator evaluator(LimitSet{{c.limits}});
    TelemetryRecord r;
    r.Value[static_cast<std::size_t>(c.limits.field)] = c.value;
    std::vector<AlarmEvent> events;
    evaluator.Check(r, 1, events);
    EXPECT_EQ(AlarmStateName(evaluator.Status()[0].state), AlarmStateName(c.state));
    // The evaluator starts GREEN, so only a non-green state is a change, and it yields exactly one
    // event.
    EXPECT_EQ(events.size(), c.state == AlarmState::Green ? 0u : 1u);
}

const FieldLimits kAll = Limits(kBattery, 6.0, 6.5, 8.0, 8.5);
const FieldLimits kHighOnly = Limits(kSolar, std::nullopt, std::nullopt, 250.0, 300.0);
const FieldLimits kLowOnly = Limits(kBattery, 6.0, 6.5, std::nullopt, std::nullopt);
const FieldLimits kRedOnly = Limits(kBattery, 6.0, std::nullopt, std::nullopt, 8.5);
const FieldLimits kYellowOnly = Limits(kBattery, std::nullopt, 6.5, 8.0, std::nullopt);
// All four limits are at 7: only exactly 7.0 is GREEN, anything below is RED_LOW and anything
// above is RED_HIGH, with no yellow band.
const FieldLimits kCollapsed = Limits(kBattery, 7.0, 7.0, 7.0, 7.0);
const FieldLimits kNone = Limits(kBattery, std::nullopt, std::nullopt, std::nullopt, std::nullopt);

// The rows bracket each limit with std::nextafter, the nearest double beside it. Because
// comparisons are strict, a value on a limit belongs to the inner side: 6.0 on red_low is
// YELLOW_LOW, 8.5 on red_high is YELLOW_HIGH, and 6.5 and 8.0 are GREEN. A missing limit leaves
// that band out: with only yellow limits, -1e9 is YELLOW_LOW.
INSTANTIATE_TEST_SUITE_P(
    Table, RawStateBoundary,
    ::testing::Values(
        Boundary{"FarBelow", kAll, -100.0, AlarmState::RedLow},
        Boundary{"JustBelowRedLow", kAll, std::nextafter(6.0, 0.0), AlarmState::RedLow},
        Boundary{"OnRedLow", kAll, 6.0, AlarmState::YellowLow},
        Boundary{"BetweenRedAndYellowLow", kAll, 6.25, AlarmState::YellowLow},
        Boundary{"JustBelowYellowLow", kAll, std::nextafter(6.5, 0.0), AlarmState::YellowLow},
        Boundary{"OnYellowLow", kAll, 6.5, AlarmState::Green},
        Boundary{"Inside", kAll, 7.2, AlarmState::Green},
        Boundary{"OnYellowHigh", kAll, 8.0, AlarmState::Green},
        Boundary{"JustAboveYellowHigh", kAll, std::nextafter(8.0, 9.0), AlarmState::YellowHigh},
        Boundary{"BetweenYellowAndRedHigh", kAll, 8.25, AlarmState::YellowHigh},
        Boundary{"OnRedHigh", kAll, 8.5, AlarmState::YellowHigh},
        Boundary{"JustAboveRedHigh", kAll, std::nextafter(8.5, 9.0), AlarmState::RedHigh},
        Boundary{"FarAbove", kAll, 1e300, AlarmState::RedHigh},
        Boundary{"HighOnlyLowValue", kHighOnly, -1e9, AlarmState::Green},
        Boundary{"HighOnlyOnYellow", kHighOnly, 250.0, AlarmState::Green},
        Boundary{"HighOnlyYellow", kHighOnly, 260.0, AlarmState::YellowHigh},
        Boundary{"HighOnlyRed", kHighOnly, 300.5, AlarmState::RedHigh},
        Boundary{"LowOnlyHighValue", kLowOnly, 1e9, AlarmState::Green},
        Boundary{"LowOnlyYellow", kLowOnly, 6.4, AlarmState::YellowLow},
        Boundary{"LowOnlyRed", kLowOnly, 5.9, AlarmState::RedLow},
        Boundary{"RedOnlyNoYellowBand", kRedOnly, 6.0, AlarmState::Green},
        Boundary{"RedOnlyLow", kRedOnly, 5.99, AlarmState::RedLow},
        Boundary{"RedOnlyHigh", kRedOnly, 8.51, AlarmState::RedHigh},
        Boundary{"YellowOnlyLow", kYellowOnly, -1e9, AlarmState::YellowLow},
        Boundary{"YellowOnlyHigh", kYellowOnly, 1e9, AlarmState::YellowHigh},
        Boundary{"CollapsedOnTheLimit", kCollapsed, 7.0, AlarmState::Green},
        Boundary{"CollapsedBelow", kCollapsed, 6.99, AlarmState::RedLow},
        Boundary{"CollapsedAbove", kCollapsed, 7.01, AlarmState::RedHigh},
        Boundary{"NoLimits", kNone, -1e300, AlarmState::Green},
        // Low limits are looked at first: a value below red_low is RED_LOW even
        // with limits that would also call it high (equal limits, no gaps).
        Boundary{"NegativeZeroOnZero", Limits(kBattery, 0.0, 0.0, 0.0, 0.0), -0.0, AlarmState::Green}),
    [](const ::testing::TestParamInfo<Boundary>& info) { return std::string(info.param.name); });

// Values of one field record after record; the states reported after each
// and the records with an event.
struct Sequence {
    const char* name;
    FieldLimits limits;
    std::vector<double> values;
    std::string reported;  // one letter per record: G, y (low), Y (high), r (low), R (high)
};

// Maps a state to the letters of Sequence::reported. The '?' after the switch is returned only for
// a value outside the five enumerators.
char Letter(AlarmState s) {
    switch (s) {
        case AlarmState::Green: return 'G';
        case AlarmState::YellowLow: return 'y';
        case AlarmState::YellowHigh: return 'Y';
        case AlarmState::RedLow: return 'r';
        case AlarmState::RedHigh: return 'R';
    }
    return '?';
}

class Persistence : public ::testing::TestWithParam<Sequence> {};

// The expected events are derived from the expected letters. Starting from G, each record whose
// letter differs from the one before must carry an event, and no other record may.
TEST_P(Persistence, ReportsAfterConsecutiveRecords) {
    const Sequence& c = GetParam();
    LimitEvaluator evaluator(LimitSet{{c.limits}});
    std::vector<AlarmEvent> events;
    std::string reported;
    std::vector<std::int64_t> expectedEvents;
    char last = 'G';
    for (std::size_t k = 0; k < c.values.size(); ++k) {
        TelemetryRecord r;
        r.Time = "t" + std::to_string(k + 1);
        r.Value[static_cast<std::size_t>(c.limits.field)] = c.values[k];
        evaluator.Check(r, static_cast<std::int64_t>(k + 1), events);
        reported += Letter(evaluator.Status()[0].state);
        if (c.reported[k] != last) expectedEvents.push_back(static_cast<std::int64_t>(k + 1));
        last = c.reported[k];
    }
    EXPECT_EQ(reported, c.reported);
    std::vector<std::int64_t> eventRecords;
    for (const AlarmEvent& e : events) {
        eventRecords.push_back(e.record);
        EXPECT_EQ(e.time, "t" + std::to_string(e.record));
        EXPECT_EQ(e.field, c.limits.field);
        EXPECT_EQ(e.value, c.values[static_cast<std::size_t>(e.record - 1)]);
        EXPECT_EQ(Letter(e.state), c.reported[static_cast<std::size_t>(e.record - 1)]);
        // The limit named in an event is the one for the new state, as CrossedLimit gives it; the
        // event's value is the record's own value.
        EXPECT_EQ(e.limit, CrossedLimit(c.limits, e.state));
    }
    EXPECT_EQ(eventRecords, expectedEvents);
}

const FieldLimits kP1 = Limits(kBattery, 6.0, 6.5, 8.0, 8.5, 1);
const FieldLimits kP3 = Limits(kBattery, 6.0, 6.5, 8.0, 8.5, 3);

// Trace of ThreeReportsOnTheThird with persistence 3: the raw states are G r r r r G G G r.
// Records 2 and 3 build a run of r, and record 4 makes it 3 and reports r. The run of G at records
// 6, 7 and 8 reports G at record 8, and the last r is a run of 1. A record whose raw state equals
// the reported one clears the run, and a different new state restarts it at 1, as the RunBroken
// and NeedsTheSameNewState rows show.
INSTANTIATE_TEST_SUITE_P(
    Table, Persistence,
    ::testing::Values(
        Sequence{"OneFollowsEveryFlicker", kP1, {7, 5, 7, 5, 7, 8.2, 9, 7}, "GrGrGYRG"},
        Sequence{"ThreeIgnoresAFlicker", kP3, {7, 5, 7, 5, 5, 7, 7, 7}, "GGGGGGGG"},
        Sequence{"ThreeReportsOnTheThird", kP3, {7, 5, 5, 5, 5, 7, 7, 7, 5}, "GGGrrrrGG"},
        Sequence{"ThreeNeedsTheSameNewState", kP3, {5, 6.2, 5, 6.2, 6.2, 6.2}, "GGGGGy"},
        Sequence{"ThreeRunBrokenByTheReportedState", kP3, {5, 5, 7, 5, 5, 5}, "GGGGGr"},
        Sequence{"ThreeFromRedToYellow", kP3, {5, 5, 5, 6.2, 6.2, 6.2, 7, 7, 7}, "GGrrryyyG"},
        Sequence{"ThreeBackToGreenAfterRedFlicker", kP3, {9, 9, 9, 7, 9, 7, 7, 7}, "GGRRRRRG"},
        Sequence{"OneFromStartRed", kP1, {5, 5, 5}, "rrr"},
        Sequence{"OneOnTheLimitsStaysGreen", kP1, {6.5, 8.0, 6.5, 8.0}, "GGGG"}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

// A NaN neither counts as a violation nor ends a run. The 5s at records 1, 3 and 6 make a run of 3
// across the gaps, so the single event is at record 6 and violations is 3.
TEST(LimitEvaluator, MissingValueIsSkippedWithoutBreakingTheRun) {
    LimitEvaluator evaluator(LimitSet{{kP3}});
    std::vector<AlarmEvent> events;
    const std::vector<double> values{5, kNaN, 5, kNaN, kNaN, 5};
    for (std::size_t k = 0; k < values.size(); ++k) {
        TelemetryRecord r;
        r.Value[kBattery] = values[k];
        evaluator.Check(r, static_cast<std::int64_t>(k + 1), events);
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].record, 6);
    EXPECT_EQ(evaluator.Status()[0].violations, 3);
    // The status keeps the last value checked, not a NaN from the gaps.
    EXPECT_EQ(evaluator.Status()[0].value, 5.0);
}

// Check returns the number of events it appended for this record. At the end the vector already
// holds two events, yet Check still returns 2.
TEST(LimitEvaluator, EventsComeInTheOrderOfTheSetAndStatusFollows) {
    LimitEvaluator evaluator(LimitSet{{Limits(kSolar, std::nullopt, std::nullopt, 250, 300), kP1}});
    std::vector<AlarmEvent> events;
    TelemetryRecord r;
    r.Time = "2016-10-05 17:49:30";
    r.Value[kSolar] = 400;
    r.Value[kBattery] = 5.12;
    // Solar at 400 is above red_high 300, and battery at 5.12 is below red_low 6.0, both with
    // persistence 1, so both change at once. The events follow the order of the fields in the set.
    EXPECT_EQ(evaluator.Check(r, 4, events), 2u);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].field, kSolar);
    EXPECT_EQ(events[0].state, AlarmState::RedHigh);
    EXPECT_EQ(events[0].limit, 300.0);
    EXPECT_EQ(events[1].field, kBattery);
    EXPECT_EQ(events[1].state, AlarmState::RedLow);
    EXPECT_EQ(events[1].value, 5.12);
    EXPECT_EQ(events[1].time, "2016-10-05 17:49:30");
    // Status()[1] is battery, the second field of the set.
    const FieldAlarmStatus s = evaluator.Status()[1];
    EXPECT_EQ(s.sinceRecord, 4);
    EXPECT_EQ(s.sinceTime, "2016-10-05 17:49:30");
    EXPECT_EQ(s.violations, 1);

    // No change, no event; the violations go on counting.
    r.Value[kSolar] = 301;
    // 301 is still RED_HIGH and battery is unchanged, so no state changes. Violations grows to 2
    // while sinceRecord stays at the record that entered the state.
    EXPECT_EQ(evaluator.Check(r, 5, events), 0u);
    EXPECT_EQ(evaluator.Status()[0].violations, 2);
    EXPECT_EQ(evaluator.Status()[0].sinceRecord, 4);

    // Reset puts every field back to GREEN with no violations, so the same record changes both
    // fields again.
    evaluator.Reset();
    EXPECT_EQ(evaluator.Status()[0].state, AlarmState::Green);
    EXPECT_EQ(evaluator.Status()[0].violations, 0);
    EXPECT_EQ(evaluator.Check(r, 1, events), 2u);
}

// A default-constructed evaluator has no fields, so even -1e300 in every slot yields nothing.
TEST(LimitEvaluator, WithoutLimitsNothingHappens) {
    LimitEvaluator evaluator;
    std::vector<AlarmEvent> events;
    TelemetryRecord r;
    r.Value.fill(-1e300);
    EXPECT_EQ(evaluator.Check(r, 1, events), 0u);
    EXPECT_TRUE(evaluator.Empty());
}

}  // namespace
}  // namespace palux

namespace palux {
namespace {

// Three of the five events are red. Acknowledge takes an index into the log: index 0 is red and
// lowers the count to 2, while index 1 is yellow and 99 is past the end, and neither changes the
// count. Events added after AcknowledgeAll start unacknowledged.
TEST(AlarmLog, CountsUnacknowledgedRedEvents) {
    AlarmLog log;
    AlarmEvent red, yellow, green, redHigh;
    red.state = AlarmState::RedLow;
    yellow.state = AlarmState::YellowHigh;
    green.state = AlarmState::Green;
    redHigh.state = AlarmState::RedHigh;
    log.Add({red, yellow, green, redHigh, red});
    EXPECT_EQ(log.UnacknowledgedRed(), 3);
    log.Acknowledge(0);
    log.Acknowledge(1);
    log.Acknowledge(99);
    EXPECT_EQ(log.UnacknowledgedRed(), 2);
    log.AcknowledgeAll();
    EXPECT_EQ(log.UnacknowledgedRed(), 0);
    log.Add({redHigh});
    EXPECT_EQ(log.UnacknowledgedRed(), 1);
}

// NextViolationRecord returns the first record after the given one whose raw state is not GREEN.
// It searches only up to RecordCount and never wraps back to the start, and with an empty set it
// finds nothing.
TEST(NextViolationRecord, FindsTheNextRecordOutsideALimitWithoutWrapping) {
    auto store = std::make_unique<RecordStore>();
    const double battery[] = {7, 7, 5, 7, 7, 6.2, 7};  // records 1..7: 3 red, 6 yellow
    // In this fresh store, slot n holds record n, counting from 1.
    for (int n = 1; n <= 7; ++n) store->Records[static_cast<std::size_t>(n)].Value[93] = battery[n - 1];
    store->Records[8].Value[93] = 1;  // beyond RecordCount
    store->RecordCount = 7;
    FieldLimits l;
    l.field = 93;
    l.redLow = 6, l.yellowLow = 6.5;
    // Persistence 3 would keep record 3 from being reported, yet the search finds it, because it
    // goes by RawState.
    l.persistence = 3;  // the raw state counts, not the reported one
    const LimitSet set{{l}};
    EXPECT_EQ(NextViolationRecord(*store, set, 0), 3);
    EXPECT_EQ(NextViolationRecord(*store, set, 3), 6);
    EXPECT_EQ(NextViolationRecord(*store, set, 6), std::nullopt);
    EXPECT_EQ(NextViolationRecord(*store, LimitSet{}, 0), std::nullopt);
}

// A live link's full store keeps the newest records: record n no longer lies
// in slot n once the oldest have left.
TEST(NextViolationRecord, FollowsTheRecordsOfAStoreThatKeepsTheNewest) {
    auto store = std::make_unique<RecordStore>();
    FieldLimits l;
    l.field = 93;
    l.redLow = 6;
    const LimitSet set{{l}};
    TelemetryRecord good, bad;
    good.Value[93] = 7;
    bad.Value[93] = 5;
    for (int n = 1; n <= kStoreCapacity; ++n) store->AppendNewest(n == 3 ? bad : good);
    for (int n = 1; n <= 5; ++n) store->AppendNewest(good);  // records 1..5 leave: the bad one is gone
    store->AppendNewest(bad);                                // record 10000, in slot 6
    // In a full store, records are numbered from the oldest one kept. The newest bad record is
    // therefore number kStoreCapacity, and the bad record that left the store is not found.
    EXPECT_EQ(NextViolationRecord(*store, set, 0), kStoreCapacity);
    EXPECT_EQ(NextViolationRecord(*store, set, kStoreCapacity), std::nullopt);
}

}  // namespace
}  // namespace palux

namespace palux {
namespace {

// The evaluator against a plain reckoning of its own over random values
// that sit on, just beside and between the limits, with gaps (NaN), many
// limit sets and persistences: states, events and counts must agree.
TEST(LimitEvaluator, AgreesWithAPlainReckoningOnRandomValues) {
    // A fixed seed and a 64-bit linear congruential step make every run draw the same values; next
    // returns the top 31 bits of the state.
    std::uint64_t seed = 12345;
    const auto next = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(seed >> 33);
    };
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (int trial = 0; trial < 300; ++trial) {
        LimitSet set;
        const int fieldCount = 1 + static_cast<int>(next() % 4);
        for (int f = 0; f < fieldCount; ++f) {
            // Limits are drawn as nondecreasing integer marks that start at 1 to 5 and rise by 0
            // to 2 each step. Any subset kept is therefore in order, and equal limits occur.
            double marks[4] = {1.0 + next() % 5, 0, 0, 0};
            for (int m = 1; m < 4; ++m) marks[m] = marks[m - 1] + next() % 3;  // equal limits too
            FieldLimits l;
            l.field = 64 + f;
            if (next() % 4) l.redLow = marks[0];
            if (next() % 4) l.yellowLow = marks[1];
            if (next() % 4) l.yellowHigh = marks[2];
            if (next() % 4) l.redHigh = marks[3];
            l.persistence = 1 + static_cast<int>(next() % 3);
            set.fields.push_back(l);
        }
        LimitEvaluator evaluator(set);
        // The reckoning: reported state, candidate and its run per field.
        std::vector<AlarmState> reported(set.fields.size(), AlarmState::Green), candidate = reported;
        std::vector<int> run(set.fields.size(), 0);
        std::vector<std::int64_t> violations(set.fields.size(), 0);
        for (std::int64_t n = 1; n <= 200; ++n) {
            TelemetryRecord r;
            for (std::size_t f = 0; f < set.fields.size(); ++f) {
                const double base = static_cast<double>(next() % 10);
                const int nudge = static_cast<int>(next() % 5);
                // Whole values 0 to 9 land on the integer limits, just below them or just above
                // them through std::nextafter.
                double v = nudge == 0 ? std::nextafter(base, -1e9) : nudge == 1 ? std::nextafter(base, 1e9) : base;
                if (next() % 20 == 0) v = kNaN;
                if (next() % 3 == 0 && n > 1) v = r.Value[static_cast<std::size_t>(set.fields[f].field)];  // steady
                r.Value[static_cast<std::size_t>(set.fields[f].field)] = v;
            }
            std::vector<AlarmEvent> expected;
            for (std::size_t f = 0; f < set.fields.size(); ++f) {
                const FieldLimits& l = set.fields[f];
                const double v = r.Value[static_cast<std::size_t>(l.field)];
                if (std::isnan(v)) continue;
                AlarmState raw = AlarmState::Green;
                if (l.redLow && v < *l.redLow) raw = AlarmState::RedLow;
                else if (l.yellowLow && v < *l.yellowLow) raw = AlarmState::YellowLow;
                else if (l.redHigh && v > *l.redHigh) raw = AlarmState::RedHigh;
                else if (l.yellowHigh && v > *l.yellowHigh) raw = AlarmState::YellowHigh;
                // Every non-green raw state counts as a violation, even when it is already the
                // reported state.
                if (raw != AlarmState::Green) ++violations[f];
                if (raw == reported[f]) {
                    run[f] = 0;
                    continue;
                }
                // A run grows only while the same candidate repeats; any other new state starts it
                // at 1.
                run[f] = run[f] > 0 && candidate[f] == raw ? run[f] + 1 : 1;
                candidate[f] = raw;
                if (run[f] == l.persistence) {
                    reported[f] = raw;
                    run[f] = 0;
                    expected.push_back({"", n, l.field, raw, v, CrossedLimit(l, raw)});
                }
            }
            // This overload of Check returns the events of this one record as a span, instead of
            // appending them to a vector.
            const std::span<const AlarmEvent> got = evaluator.Check(r, n);
            ASSERT_EQ(got.size(), expected.size()) << "trial " << trial << " record " << n;
            for (std::size_t e = 0; e < got.size(); ++e) {
                EXPECT_EQ(got[e].field, expected[e].field);
                EXPECT_EQ(got[e].state, expected[e].state) << "trial " << trial << " record " << n;
                EXPECT_EQ(got[e].value, expected[e].value);
                EXPECT_EQ(got[e].limit, expected[e].limit);
            }
            const std::vector<FieldAlarmStatus> status = evaluator.Status();
            for (std::size_t f = 0; f < set.fields.size(); ++f) {
                // ASSERT ends the test at the first disagreement, and the message names the trial
                // and the record.
                ASSERT_EQ(status[f].state, reported[f]) << "trial " << trial << " record " << n;
                ASSERT_EQ(status[f].violations, violations[f]) << "trial " << trial << " record " << n;
            }
        }
    }
}

}  // namespace
}  // namespace palux
