/*
 * Judges each limited field of every record against four bounds, and turns raw states into
 * reported ones with a persistence count. The constructor flattens the limit set into per-field
 * arrays, with missing limits as infinities. Reset seeds every field GREEN and computes each quiet
 * range. Check takes the two-comparison path for quiet values; otherwise it runs the raw-state,
 * run and event steps, and refreshes the quiet range whenever the reported state or the run
 * changes. Status reads the arrays back.
 */
#include "limits/limit_evaluator.h"

#include <array>
#include <algorithm>
#include <cmath>
#include <limits>

namespace palux {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The state by the four comparisons at once, without branches (values near
// a limit would make them hard to predict): bit 3 below red_low, bit 2 below
// yellow_low, bit 1 above red_high, bit 0 above yellow_high; the first of
// them in that order decides.
constexpr AlarmState StateOfBits(unsigned bits) {
    if (bits & 8u) return AlarmState::RedLow;
    if (bits & 4u) return AlarmState::YellowLow;
    if (bits & 2u) return AlarmState::RedHigh;
    if (bits & 1u) return AlarmState::YellowHigh;
    return AlarmState::Green;
}

// All sixteen bit patterns are resolved at compile time, so StateOf needs only one table load
// after the comparisons.
constexpr std::array<AlarmState, 16> kStateOfBits = [] {
    std::array<AlarmState, 16> table{};
    for (unsigned bits = 0; bits < 16; ++bits) table[bits] = StateOfBits(bits);
    return table;
}();

AlarmState StateOf(double v, double redLow, double yellowLow, double yellowHigh, double redHigh) {
    // Example: red_low -5 and yellow_low 0. A value of -3 sets only bit 2 (4), giving YELLOW_LOW.
    // A value of -6 sets bits 3 and 2 (12), and bit 3 wins, giving RED_LOW. A NaN sets no bit and
    // maps to GREEN.
    const unsigned bits = static_cast<unsigned>(v < redLow) << 3 | static_cast<unsigned>(v < yellowLow) << 2 |
                          static_cast<unsigned>(v > redHigh) << 1 | static_cast<unsigned>(v > yellowHigh);
    return kStateOfBits[bits];
}

}  // namespace

AlarmState RawState(const FieldLimits& l, double value) {
    return StateOf(value, l.redLow.value_or(-kInf), l.yellowLow.value_or(-kInf), l.yellowHigh.value_or(kInf),
                   l.redHigh.value_or(kInf));
}

LimitEvaluator::LimitEvaluator(LimitSet limits) : limits_(std::move(limits)) {
    for (const FieldLimits& l : limits_.fields) {
        bounds_.push_back({l.redLow.value_or(-kInf), l.yellowLow.value_or(-kInf), l.yellowHigh.value_or(kInf),
                           l.redHigh.value_or(kInf)});
        fields_.push_back(l.field);
        persistence_.push_back(l.persistence);
    }
    // Reset must run after bounds_ is filled, because UpdateQuiet reads it.
    Reset();
}

void LimitEvaluator::Reset() {
    const std::size_t n = limits_.fields.size();
    reported_.assign(n, AlarmState::Green);
    pending_.assign(n, AlarmState::Green);
    run_.assign(n, 0);
    violations_.assign(n, 0);
    values_.assign(n, std::numeric_limits<double>::quiet_NaN());
    since_.assign(n, Since{});
    quiet_.assign(n, Quiet{});
    for (std::size_t k = 0; k < n; ++k) UpdateQuiet(k);
}

void LimitEvaluator::UpdateQuiet(std::size_t k) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Bounds& b = bounds_[k];
    if (reported_[k] == AlarmState::Green && run_[k] == 0) {
        // GREEN: not below red_low or yellow_low, not above yellow_high or red_high.
        quiet_[k] = {std::max(b.redLow, b.yellowLow), std::min(b.yellowHigh, b.redHigh)};
    } else {
        // NaN bounds make both comparisons in Check false, so every value takes the full path.
        quiet_[k] = {kNaN, kNaN};
    }
}

std::vector<FieldAlarmStatus> LimitEvaluator::Status() const {
    std::vector<FieldAlarmStatus> status(limits_.fields.size());
    for (std::size_t k = 0; k < status.size(); ++k) {
        FieldAlarmStatus& s = status[k];
        s.state = reported_[k];
        s.sinceRecord = since_[k].record;
        s.sinceTime = since_[k].time;
        if (!std::isnan(values_[k])) s.value = values_[k];
        s.violations = violations_[k];
    }
    return status;
}

std::size_t LimitEvaluator::Check(const TelemetryRecord& record, std::int64_t recordNumber,
                                  std::vector<AlarmEvent>& events) {
    const std::span<const AlarmEvent> found = Check(record, recordNumber);
    events.insert(events.end(), found.begin(), found.end());
    return found.size();
}

std::span<const AlarmEvent> LimitEvaluator::Check(const TelemetryRecord& record, std::int64_t recordNumber) {
    eventCount_ = 0;
    const std::size_t n = bounds_.size();
    for (std::size_t k = 0; k < n; ++k) {
        const double v = record.Value[static_cast<std::size_t>(fields_[k])];
        // A NaN value fails both comparisons here and goes on to the isnan check below.
        if (v >= quiet_[k].low && v <= quiet_[k].high) {  // GREEN as before: most values
            values_[k] = v;
            continue;
        }
        if (std::isnan(v)) continue;
        const Bounds& b = bounds_[k];
        const AlarmState raw = StateOf(v, b.redLow, b.yellowLow, b.yellowHigh, b.redHigh);
        // Counts every record outside a limit, whether or not persistence lets the new state be
        // reported.
        violations_[k] += raw != AlarmState::Green;
        values_[k] = v;
        // The value is back at the reported state: an unfinished run is dropped, and the quiet
        // range is restored if that state is GREEN.
        if (raw == reported_[k]) {
            if (run_[k] != 0) {
                run_[k] = 0;
                UpdateQuiet(k);
            }
            continue;
        }
        int& run = run_[k];
        if (run > 0 && raw == pending_[k]) {
            ++run;
        } else {
            pending_[k] = raw;
            run = 1;
        }
        // Example: with persistence 3, three RED_HIGH values in a row report RED_HIGH on the
        // third. RED_HIGH, YELLOW_HIGH, RED_HIGH restarts the run each time and reports nothing.
        if (run < persistence_[k]) {
            UpdateQuiet(k);
            continue;
        }
        reported_[k] = raw;
        run = 0;
        UpdateQuiet(k);
        since_[k].record = recordNumber;
        since_[k].time = record.Time;
        // The event buffer only grows. Entries from earlier checks are overwritten in place, which
        // is why the returned span lasts only until the next Check.
        if (eventCount_ == events_.size()) events_.emplace_back();
        AlarmEvent& e = events_[eventCount_++];
        e.time = record.Time;  // into the room of an earlier event's time
        e.record = recordNumber;
        e.field = fields_[k];
        e.state = raw;
        e.value = v;
        e.limit = CrossedLimit(limits_.fields[k], raw);
    }
    return {events_.data(), eventCount_};
}

}  // namespace palux
