// The element set reader on arbitrary text, and SGP4 on whatever it accepts.
// Checks that every set read keeps its fields within their ranges, that an
// error names a line of the text, that CR LF and LF line ends read alike, and
// that propagation gives an error or a finite state.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "orbit/sgp4.h"
#include "orbit/tle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const palux::TleReadResult a = palux::ReadTles(text);
    if (a.error) {
        FUZZ_CHECK(!a.error->message.empty());
        FUZZ_CHECK(a.error->line >= 0);
        FUZZ_CHECK(static_cast<std::size_t>(a.error->line) <= size + 1);
    } else {
        FUZZ_CHECK(!a.sets.empty());
    }
    for (const palux::Tle& t : a.sets) {
        FUZZ_CHECK(t.norad >= 0 && t.norad <= 99999);
        FUZZ_CHECK(t.inclinationDeg >= 0.0 && t.inclinationDeg <= 180.0);
        FUZZ_CHECK(t.eccentricity >= 0.0 && t.eccentricity < 1.0);
        FUZZ_CHECK(t.meanMotion > 0.0 && t.meanMotion <= 20.0);
        FUZZ_CHECK(t.epochDay >= 1.0 && t.epochDay < 367.0);
        FUZZ_CHECK(t.epochJdFraction >= 0.0 && t.epochJdFraction < 1.0);
        const palux::Sgp4 sgp4(t);
        for (double minutes : {0.0, 90.0, -1440.0}) {
            const palux::Sgp4Result r = sgp4.Propagate(minutes);
            if (r.error != palux::Sgp4Error::None) continue;
            for (int k = 0; k < 3; ++k) FUZZ_CHECK(std::isfinite(r.state.r[k]) && std::isfinite(r.state.v[k]));
        }
    }

    // The same lines with LF endings only.
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf.push_back(text[i]);
    }
    const palux::TleReadResult b = palux::ReadTles(lf);
    FUZZ_CHECK(a.sets.size() == b.sets.size());
    FUZZ_CHECK(a.error.has_value() == b.error.has_value());
    if (a.error && b.error) FUZZ_CHECK(a.error->line == b.error->line);
    return 0;
}
