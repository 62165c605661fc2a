// The conf.ini parser on arbitrary text. Checks that a picture folder always
// ends in a separator, that a station lies on the globe, that every number
// taken lies in its range, that each problem names its line and key once,
// and that CR LF and LF line ends read alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/conf_ini.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const palux::AppSettings a = palux::ParseConfIni(text);
    if (a.imagePath) {
        FUZZ_CHECK(!a.imagePath->empty());
        const char last = a.imagePath->back();
        FUZZ_CHECK(last == '/' || last == '\\');
    }
    if (a.stationLatDeg) FUZZ_CHECK(*a.stationLatDeg >= -90.0 && *a.stationLatDeg <= 90.0);
    if (a.stationLonDeg) FUZZ_CHECK(*a.stationLonDeg >= -180.0 && *a.stationLonDeg <= 180.0);
    if (a.stationHeightM) FUZZ_CHECK(*a.stationHeightM >= -500.0 && *a.stationHeightM <= 9000.0);
    FUZZ_CHECK(a.staleMinutes >= 1 && a.staleMinutes <= 1440);
    for (const palux::SpacecraftSettings& c : a.spacecraft) {
        if (c.noradId) FUZZ_CHECK(*c.noradId >= 1 && *c.noradId <= 999999999);
        if (c.beaconHz) FUZZ_CHECK(*c.beaconHz >= 1.0 && *c.beaconHz <= 3e11);
        if (c.limitsPath) FUZZ_CHECK(!c.limitsPath->empty());
    }
    if (a.callsign) FUZZ_CHECK(!a.callsign->empty() && a.callsign->size() <= 20);
    int lastLine = 0;
    for (std::size_t k = 0; k < a.problems.size(); ++k) {
        FUZZ_CHECK(a.problems[k].line > lastLine);
        FUZZ_CHECK(!a.problems[k].key.empty() && !a.problems[k].value.empty());
        for (std::size_t j = 0; j < k; ++j) FUZZ_CHECK(a.problems[j].key != a.problems[k].key);
        lastLine = a.problems[k].line;
    }

    // The same lines with LF endings only.
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf.push_back(text[i]);
    }
    // A CR left before an LF ("\r\r\n") would end its line as CR LF again.
    if (lf.find("\r\n") != std::string::npos) return 0;
    const palux::AppSettings b = palux::ParseConfIni(lf);
    FUZZ_CHECK(a.imagePath == b.imagePath);
    FUZZ_CHECK(a.screenshotVisible == b.screenshotVisible);
    FUZZ_CHECK(a.stationLatDeg == b.stationLatDeg);
    FUZZ_CHECK(a.stationLonDeg == b.stationLonDeg);
    FUZZ_CHECK(a.stationHeightM == b.stationHeightM);
    FUZZ_CHECK(a.logPath == b.logPath && a.tlePath == b.tlePath && a.callsign == b.callsign);
    FUZZ_CHECK(a.staleMinutes == b.staleMinutes);
    for (std::size_t k = 0; k < a.spacecraft.size(); ++k) {
        FUZZ_CHECK(a.spacecraft[k].limitsPath == b.spacecraft[k].limitsPath);
        FUZZ_CHECK(a.spacecraft[k].noradId == b.spacecraft[k].noradId);
        FUZZ_CHECK(a.spacecraft[k].beaconHz == b.spacecraft[k].beaconHz);
    }
    FUZZ_CHECK(a.problems.size() == b.problems.size());
    return 0;
}
