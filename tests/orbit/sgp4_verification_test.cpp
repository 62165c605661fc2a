// SGP4/SDP4 against the standard verification set: the element sets of
// SGP4-VER.TLE and the states that the reference implementation printed into
// tcppver.out, both as Debian's python3-sgp4 installs them.
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbit/sgp4.h"
#include "orbit/tle.h"
#include "python_oracle.h"

namespace palux {
namespace {

struct ExpectedState {
    double t;
    double r[3];
    double v[3];
};

struct ExpectedBlock {
    int norad = 0;
    std::vector<ExpectedState> states;
};

// tcppver.out: a "<satnum> xx" line, then "t x y z vx vy vz ..." lines, in
// the order of SGP4-VER.TLE (one satellite comes twice).
std::vector<ExpectedBlock> ReadExpected(const std::string& text) {
    std::vector<ExpectedBlock> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("xx") != std::string::npos) {
            out.push_back({std::stoi(line), {}});
            continue;
        }
        std::istringstream fields(line);
        ExpectedState s{};
        if (!out.empty() && fields >> s.t >> s.r[0] >> s.r[1] >> s.r[2] >> s.v[0] >> s.v[1] >> s.v[2]) {
            out.back().states.push_back(s);
        }
    }
    return out;
}

struct VerificationCase {
    std::string line1, line2;
    double start, stop, step;
};

// SGP4-VER.TLE: comment lines, then pairs whose line 2 carries the time
// span (minutes) to print after column 69.
std::vector<VerificationCase> ReadCases(const std::string& text) {
    std::vector<VerificationCase> out;
    std::istringstream in(text);
    std::string line, previous;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("2 ", 0) == 0 && previous.rfind("1 ", 0) == 0) {
            VerificationCase c;
            c.line1 = previous.substr(0, 69);
            c.line2 = line.substr(0, 69);
            std::istringstream span(line.substr(69));
            span >> c.start >> c.stop >> c.step;
            out.push_back(c);
        }
        previous = line;
    }
    return out;
}

// The cases that must end in an error, and when. The times are the first of
// each span that tcppver.out has no line for.
struct ErrorCase {
    int norad;
    double t;
    Sgp4Error error;
};
constexpr ErrorCase kErrorCases[] = {
    {22312, 494.2028672, Sgp4Error::MeanEccentricity},
    {28350, 1560.0, Sgp4Error::MeanEccentricity},
    {28872, 55.0, Sgp4Error::Decayed},
    {29141, 440.0, Sgp4Error::Decayed},
    {33333, 25.0, Sgp4Error::SemiLatusRectum},
    {33334, 0.0, Sgp4Error::PerturbedEccentricity},
    {20413, 1844345.0, Sgp4Error::Decayed},
};

class Sgp4Verification : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = Sgp4PackageFolder();
        ASSERT_FALSE(folder.empty()) << "python3-sgp4 is not installed (scripts/setup.sh installs it)";
        cases_ = ReadCases(ReadWholeFile(folder + "/SGP4-VER.TLE"));
        expected_ = ReadExpected(ReadWholeFile(folder + "/tcppver.out"));
        ASSERT_EQ(cases_.size(), 33u);
        ASSERT_EQ(expected_.size(), cases_.size());
    }
    std::vector<VerificationCase> cases_;
    std::vector<ExpectedBlock> expected_;
};

// Three sets of the file were edited by hand without new checksums; all
// others must pass the reader with every check on.
TEST_F(Sgp4Verification, ReaderChecksAllButTheHandEditedSets) {
    std::set<int> failedChecksum;
    for (const VerificationCase& c : cases_) {
        const TleParse strict = ParseTle(c.line1, c.line2);
        if (!strict.tle) {
            EXPECT_NE(strict.error.message.find("checksum"), std::string::npos) << strict.error.message;
            failedChecksum.insert(std::stoi(c.line1.substr(2, 5)));
        }
        EXPECT_TRUE(ParseTle(c.line1, c.line2, {}, 1, TleChecks{false}).tle) << c.line1;
    }
    EXPECT_EQ(failedChecksum, (std::set<int>{33333, 33334, 33335}));
}

TEST_F(Sgp4Verification, EveryCaseWithinOneMillimetre) {
    int compared = 0;
    for (std::size_t n = 0; n < cases_.size(); ++n) {
        const VerificationCase& c = cases_[n];
        const TleParse parsed = ParseTle(c.line1, c.line2, {}, 1, TleChecks{false});
        ASSERT_TRUE(parsed.tle) << parsed.error.message;
        const int norad = parsed.tle->norad;
        ASSERT_EQ(expected_[n].norad, norad);
        SCOPED_TRACE("satellite " + std::to_string(norad));
        const Sgp4 sgp4(*parsed.tle);

        const ErrorCase* errorCase = nullptr;
        for (const ErrorCase& e : kErrorCases) {
            if (e.norad == norad && (e.t == 0.0 || (e.t >= c.start && e.t <= c.stop))) errorCase = &e;
        }

        // The times printed: epoch, then the span without repeating 0, and
        // its end where the steps miss it.
        std::vector<double> times{0.0};
        double t = c.start;
        for (; t <= c.stop; t += c.step) {
            if (t == 0.0 && c.start == 0.0) continue;
            times.push_back(t);
        }
        if (t - c.stop < c.step - 1e-6) times.push_back(c.stop);

        std::vector<ExpectedState> got;
        bool failed = false;
        for (double t : times) {
            const Sgp4Result r = sgp4.Propagate(t);
            if (r.error != Sgp4Error::None) {
                ASSERT_NE(errorCase, nullptr) << "unexpected error " << static_cast<int>(r.error) << " at " << t;
                EXPECT_EQ(r.error, errorCase->error);
                EXPECT_NEAR(t, errorCase->t, 1e-6);
                failed = true;
                break;
            }
            got.push_back({t, {r.state.r[0], r.state.r[1], r.state.r[2]}, {r.state.v[0], r.state.v[1], r.state.v[2]}});
        }
        if (errorCase) {
            EXPECT_TRUE(failed) << "no error where one was expected";
        }
        if (errorCase && errorCase->t == 0.0) continue;  // the file repeats an unrelated line there

        const std::vector<ExpectedState>& want = expected_[n].states;
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE("t = " + std::to_string(want[i].t));
            EXPECT_NEAR(got[i].t, want[i].t, 1e-6);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[i].r[k], want[i].r[k], 1e-6);  // km: 1 mm
                EXPECT_NEAR(got[i].v[k], want[i].v[k], 1e-6);  // km/s: 1 mm/s
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 500);
}

}  // namespace
}  // namespace palux
