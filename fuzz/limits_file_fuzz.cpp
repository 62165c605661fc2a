// The limits file parser on arbitrary text. An accepted file holds only
// numeric fields, each once, with limits in order and a persistence of at
// least 1; a refusal names a line of the file; LF and CR LF read alike; and
// the accepted limits check a record built from the input without fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "limits/limit_evaluator.h"
#include "limits/limits_file.h"

namespace {

bool InOrder(const palux::FieldLimits& l) {
    const std::optional<double> v[] = {l.redLow, l.yellowLow, l.yellowHigh, l.redHigh};
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            if (v[a] && v[b] && *v[b] < *v[a]) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const palux::LimitsParse a = palux::ParseLimits(text);
    const long lines = std::count(text.begin(), text.end(), '\n') + 1;
    if (const auto* e = std::get_if<palux::LimitsError>(&a)) {
        FUZZ_CHECK(e->line >= 1 && e->line <= lines + 1);
        FUZZ_CHECK(palux::LimitsErrorMessage("f", *e).rfind("f:" + std::to_string(e->line) + ": ", 0) == 0);
    } else {
        const palux::LimitSet& set = std::get<palux::LimitSet>(a);
        bool seen[palux::kFieldCount] = {};
        for (const palux::FieldLimits& l : set.fields) {
            FUZZ_CHECK(palux::IsNumericField(l.field));
            FUZZ_CHECK(!seen[l.field]);
            seen[l.field] = true;
            FUZZ_CHECK(InOrder(l));
            FUZZ_CHECK(l.persistence >= 1 && l.persistence <= palux::kMaxPersistence);
        }
        // A record whose values come from the input's bytes, checked twice.
        palux::LimitEvaluator evaluator(set);
        palux::TelemetryRecord record;
        for (std::size_t i = 0; i < record.Value.size() && (i + 1) * sizeof(double) <= size; ++i) {
            std::memcpy(&record.Value[i], data + i * sizeof(double), sizeof(double));
        }
        std::vector<palux::AlarmEvent> events;
        evaluator.Check(record, 1, events);
        evaluator.Check(record, 2, events);
        for (const palux::AlarmEvent& e : events) FUZZ_CHECK(palux::IsNumericField(e.field));
    }

    // The same lines with LF endings only.
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf.push_back(text[i]);
    }
    if (lf.find("\r\n") != std::string::npos) return 0;
    const palux::LimitsParse b = palux::ParseLimits(lf);
    FUZZ_CHECK(a.index() == b.index());
    if (a.index() == 1) {
        FUZZ_CHECK(std::get<1>(a).problem == std::get<1>(b).problem);
        FUZZ_CHECK(std::get<1>(a).line == std::get<1>(b).line);
    } else {
        FUZZ_CHECK(std::get<0>(a).fields.size() == std::get<0>(b).fields.size());
    }
    return 0;
}
