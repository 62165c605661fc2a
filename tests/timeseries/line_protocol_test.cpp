#include "timeseries/line_protocol.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "timeseries/influx_client.h"

namespace palux {
namespace {

struct TimeCase {
    const char* text;
    std::optional<std::int64_t> ns;
};

TEST(ReceptionTimeNs, ReadsTheStationsTimeTextAsUtc) {
    const TimeCase cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"2016-10-05 17:49:30", 1475689770'000'000'000},
        {"2016-10-05 17:49:30.123", 1475689770'123'000'000},
        {"2016-10-05 17:49:30.5", 1475689770'500'000'000},
        {"2016-10-05 17:49:30.123456789", 1475689770'123'456'789},
        {"2016-02-29 23:59:59", 1456790399'000'000'000},
        {"2099-12-31 23:59:59.999", 4102444799'999'000'000},
        {"", std::nullopt},
        {"2016-10-05", std::nullopt},
        {"2016-10-05T17:49:30", std::nullopt},
        {"2016-10-05 17:49:30.", std::nullopt},
        {"2016-10-05 17:49:30.1234567890", std::nullopt},
        {"2016-10-05 17:49:30 ", std::nullopt},
        {"2015-02-29 00:00:00", std::nullopt},
        {"2016-13-01 00:00:00", std::nullopt},
        {"2016-10-05 24:00:00", std::nullopt},
        {"1969-12-31 23:59:59", std::nullopt},
        {"2016-1O-05 17:49:30", std::nullopt},
    };
    for (const TimeCase& c : cases) EXPECT_EQ(ReceptionTimeNs(c.text), c.ns) << c.text;
}

TEST(EscapeLineProtocolName, EscapesCommaEqualsAndSpace) {
    EXPECT_EQ(EscapeLineProtocolName("Bdot Mag X*"), "Bdot\\ Mag\\ X*");
    EXPECT_EQ(EscapeLineProtocolName("a,b=c d"), "a\\,b\\=c\\ d");
    EXPECT_EQ(EscapeLineProtocolName("Solar +X Curr"), "Solar\\ +X\\ Curr");
    EXPECT_EQ(EscapeLineProtocolName("PALUX-1"), "PALUX-1");
}

TEST(LineProtocolWriter, WritesOneFieldPerValueInItsExactShortestForm) {
    TelemetryRecord record;
    for (std::size_t i = 0; i < kFieldCount; ++i) record.Value[i] = static_cast<double>(i) + 0.25;
    record.Value[0] = 1356;
    record.Value[29] = 126324651851775.0;
    record.Value[30] = -889370.2105521;
    record.Value[20] = 0.1 + 0.2;  // not 0.3
    record.Value[41] = std::nan("");
    std::string line;
    LineProtocolWriter("PALUX-2").AppendPoint(line, record, 1475689770123000001);

    ASSERT_TRUE(line.starts_with("palux_beacon,spacecraft=PALUX-2 Message\\ Number=1356,Posix\\ Time\\ sec=1.25,"));
    ASSERT_TRUE(line.ends_with(",Latest\\ Activity=94.25 1475689770123000001\n"));
    EXPECT_NE(line.find(",GPS\\ Time=126324651851775,"), std::string::npos);
    EXPECT_NE(line.find(",GPS\\ Pos\\ X=-889370.2105521,"), std::string::npos);
    EXPECT_NE(line.find(",My\\ batt\\ Voltage=0.30000000000000004,"), std::string::npos);
    EXPECT_EQ(line.find("Bdot\\ Mag\\ Z="), std::string::npos);  // NaN has no form
    // Every other value reads back exactly.
    std::size_t fields = 0;
    for (std::size_t at = line.find(' ') + 1; at < line.rfind(' ');) {
        std::size_t eq = line.find('=', at);
        while (line[eq - 1] == '\\') eq = line.find('=', eq + 1);
        std::size_t end = line.find(',', eq);
        if (end == std::string::npos || end > line.rfind(' ')) end = line.rfind(' ');
        double v = 0;
        ASSERT_EQ(std::from_chars(line.data() + eq + 1, line.data() + end, v).ptr, line.data() + end);
        ++fields;
        at = end + 1;
    }
    EXPECT_EQ(fields, kFieldCount - 1);
}

TEST(LineProtocolWriter, LeavesOutFieldsWithoutValueAndWritesNoPointWithoutAny) {
    TelemetryRecord record;
    record.Time = "2016-10-05 17:49:30";
    record.Value.fill(kNoValue);
    record.Value[0] = 7;
    RecordPoints points("PALUX-1");
    std::string line;
    ASSERT_TRUE(points.Make(line, record));
    EXPECT_EQ(line, "palux_beacon,spacecraft=PALUX-1 Message\\ Number=7 1475689770000000000\n");
    record.Value[0] = kNoValue;  // a beacon that ends before its first field
    EXPECT_FALSE(points.Make(line, record));
    EXPECT_TRUE(line.empty());
    EXPECT_EQ(points.Untimed(), 0);
}

std::string ToCharsText(double v) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, v).ptr};
}

std::string ShortestText(double v) {
    char text[24];
    return {text, static_cast<std::size_t>(ShortestNumberChars(v, text))};
}

TEST(ShortestNumberChars, GivesTheBytesOfToChars) {
    const double cases[] = {
        0.0, -0.0, 1.0, -1.0, 0.1, -0.1, 0.1 + 0.2, 0.5, 1e-3, 1.5e-3, 1.25e-4, 1e-4, 1.5e-5, 1e-5, 0.00012,
        0.000123, 4.076732413116591, -889370.2105521, 92623.26010863669, 1475689768.805, 1e15 + 0.5,
        4503599627370495.5, 9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 1e16, 1e21, 1e22, 1e300,
        1.7976931348623157e308, 5e-324, 2.2250738585072014e-308, -1e-300, 123456.789e-10, 0.3, 2.0 / 3.0,
        std::nextafter(1.0, 2.0), std::nextafter(0.01, 0.0), std::nan(""), HUGE_VAL, -HUGE_VAL,
    };
    for (const double v : cases) EXPECT_EQ(ShortestText(v), ToCharsText(v)) << ToCharsText(v);
}

TEST(ShortestNumberChars, GivesTheBytesOfToCharsForDecodedAndArbitraryValues) {
    // Values as the beacon's fields give them (a digit code times a scale,
    // plus an offset, sometimes converted), doubles of random bits, and
    // random values of every size around the fixed notation's range.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int k = 0; k < 300000; ++k) {
        const double scale = static_cast<double>(next() % 5000000 + 1) / 50175.0;
        const double decoded = static_cast<double>(next() % 50176) * scale - static_cast<double>(next() % 400);
        double bits = 0;
        const std::uint64_t raw = next();
        std::memcpy(&bits, &raw, sizeof bits);
        // 53 random bits from 2^-90 to 2^62: both sides of where the exponent form takes over.
        const double spread = std::ldexp(static_cast<double>(raw >> 11), static_cast<int>(next() % 100) - 90);
        for (const double v : {decoded, decoded / 3.141592645 * 180.0, decoded * 1e-6, bits, spread}) {
            ASSERT_EQ(ShortestText(v), ToCharsText(v)) << ToCharsText(v);
        }
    }
}

TEST(PointClock, GivesRecordsOfOneReceptionTimeSuccessiveNanoseconds) {
    PointClock clock;
    EXPECT_EQ(clock.Next("2016-10-05 17:49:30.100"), 1475689770'100'000'000);
    EXPECT_EQ(clock.Next("2016-10-05 17:49:30.100"), 1475689770'100'000'001);
    EXPECT_EQ(clock.Next("not a time"), std::nullopt);
    EXPECT_EQ(clock.Next("2016-10-05 17:49:30.100"), 1475689770'100'000'002);
    EXPECT_EQ(clock.Next("2016-10-05 17:49:31"), 1475689771'000'000'000);
    EXPECT_EQ(clock.Next("2016-10-05 17:49:30.100"), 1475689770'100'000'000);  // a new run of that time
}

struct AddressCase {
    const char* text;
    const char* writeUrl;  // empty: refused
};

TEST(ParseInfluxAddress, TakesTheDatabaseFromThePath) {
    const AddressCase cases[] = {
        {"http://127.0.0.1:8086/palux", "http://127.0.0.1:8086/write?db=palux&precision=ns"},
        {"http://localhost:8086", "http://localhost:8086/write?db=palux&precision=ns"},
        {"http://localhost:8086/", "http://localhost:8086/write?db=palux&precision=ns"},
        {"https://db.example.org/influx/mission/", "https://db.example.org/influx/write?db=mission&precision=ns"},
        {"http://user:secret@localhost:8086/m", "http://localhost:8086/write?db=m&precision=ns"},
        {"localhost:8086/palux", ""},
        {"ftp://localhost/palux", ""},
        {"http:///palux", ""},
    };
    for (const AddressCase& c : cases) {
        std::string error;
        const auto target = ParseInfluxAddress(c.text, error);
        if (*c.writeUrl == '\0') {
            EXPECT_FALSE(target) << c.text;
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(target) << c.text << ": " << error;
        EXPECT_EQ(target->writeUrl.toString().toStdString(), c.writeUrl) << c.text;
    }
    std::string error;
    const auto withUser = ParseInfluxAddress("http://user:secret@localhost:8086/m", error);
    EXPECT_EQ(withUser->authorization, "Basic " + QByteArray("user:secret").toBase64());
    EXPECT_EQ(withUser->shown.find("secret"), std::string::npos) << withUser->shown;
}

}  // namespace
}  // namespace palux
