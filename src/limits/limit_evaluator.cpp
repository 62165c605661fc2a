#include "limits/limit_evaluator.h"

#include <cmath>
#include <limits>

namespace palux {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

AlarmState StateOf(double v, double redLow, double yellowLow, double yellowHigh, double redHigh) {
    if (v < redLow) return AlarmState::RedLow;
    if (v < yellowLow) return AlarmState::YellowLow;
    if (v > redHigh) return AlarmState::RedHigh;
    if (v > yellowHigh) return AlarmState::YellowHigh;
    return AlarmState::Green;
}

}  // namespace

AlarmState RawState(const FieldLimits& l, double value) {
    return StateOf(value, l.redLow.value_or(-kInf), l.yellowLow.value_or(-kInf), l.yellowHigh.value_or(kInf),
                   l.redHigh.value_or(kInf));
}

LimitEvaluator::LimitEvaluator(LimitSet limits) : limits_(std::move(limits)) {
    bounds_.reserve(limits_.fields.size());
    for (const FieldLimits& l : limits_.fields) {
        bounds_.push_back({l.redLow.value_or(-kInf), l.yellowLow.value_or(-kInf), l.yellowHigh.value_or(kInf),
                           l.redHigh.value_or(kInf), l.field, l.persistence});
    }
    status_.resize(limits_.fields.size());
}

void LimitEvaluator::Reset() { status_.assign(limits_.fields.size(), FieldAlarmStatus{}); }

std::size_t LimitEvaluator::Check(const TelemetryRecord& record, std::int64_t recordNumber,
                                  std::vector<AlarmEvent>& events) {
    std::size_t added = 0;
    for (std::size_t k = 0; k < bounds_.size(); ++k) {
        const Bounds& b = bounds_[k];
        const double v = record.Value[static_cast<std::size_t>(b.field)];
        if (std::isnan(v)) continue;
        FieldAlarmStatus& s = status_[k];
        s.value = v;
        const AlarmState raw = StateOf(v, b.redLow, b.yellowLow, b.yellowHigh, b.redHigh);
        if (raw != AlarmState::Green) ++s.violations;
        if (raw == s.state) {
            s.run = 0;
            continue;
        }
        if (s.run > 0 && raw == s.pending) {
            ++s.run;
        } else {
            s.pending = raw;
            s.run = 1;
        }
        if (s.run < b.persistence) continue;
        s.state = raw;
        s.run = 0;
        s.sinceRecord = recordNumber;
        s.sinceTime = record.Time;
        events.push_back({record.Time, recordNumber, b.field, raw, v, CrossedLimit(limits_.fields[k], raw)});
        ++added;
    }
    return added;
}

}  // namespace palux
