// The conf.ini parser on arbitrary text. Checks that a picture folder always
// ends in a separator, that a station lies on the globe, and that CR LF and
// LF line ends read alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/conf_ini.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const palux::ConfSettings a = palux::ParseConfIni(text);
    if (a.imagePath) {
        FUZZ_CHECK(!a.imagePath->empty());
        const char last = a.imagePath->back();
        FUZZ_CHECK(last == '/' || last == '\\');
    }
    if (a.stationLatDeg) FUZZ_CHECK(*a.stationLatDeg >= -90.0 && *a.stationLatDeg <= 90.0);
    if (a.stationLonDeg) FUZZ_CHECK(*a.stationLonDeg >= -180.0 && *a.stationLonDeg <= 180.0);

    // The same lines with LF endings only.
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf.push_back(text[i]);
    }
    // A CR left before an LF ("\r\r\n") would end its line as CR LF again.
    if (lf.find("\r\n") != std::string::npos) return 0;
    const palux::ConfSettings b = palux::ParseConfIni(lf);
    FUZZ_CHECK(a.imagePath == b.imagePath);
    FUZZ_CHECK(a.screenshotVisible == b.screenshotVisible);
    FUZZ_CHECK(a.stationLatDeg == b.stationLatDeg);
    FUZZ_CHECK(a.stationLonDeg == b.stationLonDeg);
    return 0;
}
