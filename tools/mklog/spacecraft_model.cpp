/*
 * Simulates two spacecraft on one circular orbit and turns their state into beacon field values.
 * OrbitAt computes position, velocity, the sun and magnetic field directions and the eclipse
 * geometry for a moment, and BatteryVoltage and the local helpers derive power and attitude
 * readings from it. MakeSpacecraft draws each model's starting counters and mode. BeaconValues
 * then advances that model by the time since its previous beacon and fills the field array,
 * reading the partner model for the crosslink fields. Calls for one model must come in time order,
 * since the elapsed time comes from lastMs, and all draws use the caller's Random in a fixed
 * order.
 */
#include "mklog/spacecraft_model.h"

#include <algorithm>
#include <cmath>

#include "decoding/spacecraft.h"
#include "mklog/civil_time.h"

namespace palux {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kEarthRadius = 6371e3;              // m
constexpr double kOrbitRadius = 6900e3;              // m
constexpr double kMu = 3.986004418e14;               // m^3/s^2
constexpr double kEarthRotation = 7.2921159e-5;      // rad/s
constexpr double kInclination = 51.6 * kDeg;
constexpr double kNodeDrift = -5.0 * kDeg / 86400;   // rad/s, precession of the orbit plane
constexpr double kEpoch = 1475000000;                // s, where the orbit elements below hold
constexpr double kNodeAtEpoch = 1.0;                 // rad
constexpr double kArgumentAtEpoch = 0.3;             // rad
constexpr double kJ2000 = 946728000;                 // 2000-01-01 12:00 UTC
constexpr double kDipoleField = 30.0;                // microtesla at the equator on the ground
constexpr std::int64_t kGpsEpochMs = 315964800000;   // 1980-01-06 00:00 UTC
constexpr std::int64_t kDownlinkPeriod = 7200;       // s between downlink slots

// sqrt(mu / r^3) is about 1.1015e-3 rad/s for the 6900 km radius, an orbital period of about 5704
// s.
double MeanMotion() { return std::sqrt(kMu / (kOrbitRadius * kOrbitRadius * kOrbitRadius)); }

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(double k, Vec3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Norm(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Unit(Vec3 a) { return (1.0 / Norm(a)) * a; }

// Rotation about the z axis by `angle`.
Vec3 RotateZ(Vec3 v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

// Rotation of v about the unit axis a by `angle` (Rodrigues).
Vec3 Rotate(Vec3 v, Vec3 a, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return c * v + s * Cross(a, v) + (Dot(a, v) * (1.0 - c)) * a;
}

// std::remainder maps any angle into [-pi, pi].
double WrapAngle(double a) { return std::remainder(a, 2.0 * kPi); }

// Sun direction from the low-precision solar ephemeris.
Vec3 SunDirection(double days) {
    // days counts from the J2000 instant. The result is a unit vector in the same inertial axes as
    // the orbit.
    const double meanLongitude = (280.460 + 0.9856474 * days) * kDeg;
    const double meanAnomaly = (357.528 + 0.9856003 * days) * kDeg;
    const double lambda = meanLongitude + (1.915 * std::sin(meanAnomaly) + 0.020 * std::sin(2 * meanAnomaly)) * kDeg;
    const double obliquity = (23.439 - 0.0000004 * days) * kDeg;
    return {std::cos(lambda), std::cos(obliquity) * std::sin(lambda), std::sin(obliquity) * std::sin(lambda)};
}

// Earth's field as a dipole whose axis points to the south geomagnetic pole.
Vec3 DipoleFieldEcef(Vec3 r) {
    const double tilt = 9.4 * kDeg, longitude = -72.6 * kDeg;
    const Vec3 m{-std::sin(tilt) * std::cos(longitude), -std::sin(tilt) * std::sin(longitude), -std::cos(tilt)};
    const double rn = Norm(r);
    const Vec3 rhat = (1.0 / rn) * r;
    const double k = kDipoleField * std::pow(kEarthRadius / rn, 3);
    // Dipole formula k(3(m·r̂)r̂ − m), with k scaled by (Re/r)^3. At the orbit radius that factor
    // is about 0.787, so the field is about 24 microtesla in size.
    return k * ((3.0 * Dot(m, rhat)) * rhat - m);
}

// Leap seconds between GPS time and UTC: the dates on which each one took
// effect since the GPS epoch.
int LeapSeconds(std::int64_t unixMs) {
    struct Step {
        int year, month;
    };
    constexpr Step kSteps[] = {{1981, 7}, {1982, 7}, {1983, 7}, {1985, 7}, {1988, 1}, {1990, 1},
                               {1991, 1}, {1992, 7}, {1993, 7}, {1994, 7}, {1996, 1}, {1997, 7},
                               {1999, 1}, {2006, 1}, {2009, 1}, {2012, 7}, {2015, 7}, {2017, 1}};
    int count = 0;
    for (const Step& s : kSteps) {
        // A step counts once the time reaches midnight UTC on the first of its month, so the
        // result runs from 0 to 18, the number of table entries.
        if (unixMs >= DaysFromCivil(s.year, s.month, 1) * 86'400'000) ++count;
    }
    return count;
}

// A stable pseudo-random number for a whole number (splitmix64), so that
// e.g. a downlink slot keeps its length in every beacon that names it.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

std::int64_t DownlinkSlotStart(const SpacecraftModel& sc, double unixSeconds) {
    // Shifting by downlinkOffset before the modulo and back after it makes slots start at the
    // offset. The double modulo keeps the remainder non-negative for earlier times; e.g. offset
    // 3600 and time 1000 give t = -2600, remainder 4600 and slot start -3600.
    const auto t = static_cast<std::int64_t>(std::floor(unixSeconds)) - sc.downlinkOffset;
    return t - ((t % kDownlinkPeriod) + kDownlinkPeriod) % kDownlinkPeriod + sc.downlinkOffset;
}

double DownlinkLength(const SpacecraftModel& sc, std::int64_t slotStart) {
    // The length is 300 to 600 s and depends only on the slot start and the spacecraft id, so
    // every beacon, including the partner's, sees the same length for a slot.
    return 300.0 + static_cast<double>(Mix(static_cast<std::uint64_t>(slotStart) ^ sc.id) % 301);
}

// Position along the charge cycle: 0 at leaving the shadow, rising to 1
// where the orbit enters it again; plus whether the spacecraft is in it.
struct ChargePhase {
    double sunArc = 1;  // 0..1 along the sunlit arc
    double shadowArc = 0;  // 0..1 along the shadowed arc
    bool inShadow = false;
};

ChargePhase ChargePhaseOf(const OrbitSample& o) {
    ChargePhase p;
    // Without an eclipse the default phase holds: the end of the sunlit arc, not in shadow.
    if (o.eclipseHalf <= 0) return p;
    const double fromExit = WrapAngle(o.noonAngle - (kPi + o.eclipseHalf)) + kPi;  // 0..2pi
    // The shadow spans 2 * eclipseHalf of the orbit and the sunlit arc the rest; each arc is
    // normalised to 0..1 on its own.
    const double sunLength = 2 * kPi - 2 * o.eclipseHalf;
    if (fromExit < sunLength) {
        p.sunArc = fromExit / sunLength;
    } else {
        p.inShadow = true;
        p.shadowArc = (fromExit - sunLength) / (2 * o.eclipseHalf);
    }
    return p;
}

// Battery charge current (positive) or load (negative), mA.
double BatteryCurrent(const OrbitSample& o) {
    const ChargePhase p = ChargePhaseOf(o);
    // A constant 450 mA drain in shadow. In sunlight the charge current falls from 670 mA at
    // sunArc 0 to about 52 mA at sunArc 1.
    if (p.inShadow) return -450.0;
    return 650.0 * std::exp(-3.0 * p.sunArc) + 20.0;
}

Vec3 RandomAxis(Random& rng) {
    // A uniform z in [-1, 1] with a uniform azimuth spreads directions evenly over the sphere.
    const double z = rng.Uniform(-1.0, 1.0);
    const double phi = rng.Uniform(0.0, 2 * kPi);
    const double s = std::sqrt(1.0 - z * z);
    return {s * std::cos(phi), s * std::sin(phi), z};
}

// Typical spin rates (deg/s) of the attitude-control modes 1..4.
double SpinRateFor(int mode, Random& rng) {
    switch (mode) {
        case 1: return rng.Uniform(2.5, 6.0);
        case 2: return rng.Uniform(0.4, 1.5);
        // Modes 3 and 4 share the slowest range.
        default: return rng.Uniform(0.03, 0.2);
    }
}

void StartMode(SpacecraftModel& sc, int mode, double seconds, Random& rng) {
    sc.adcsMode = mode;
    sc.modeStartSeconds = seconds;
    sc.spinAxis = RandomAxis(rng);
    sc.spinRateDeg = SpinRateFor(mode, rng);
    sc.spinPhase = rng.Uniform(0.0, 2 * kPi);
}

int PickMode(Random& rng) {
    const double u = rng.Uniform();
    // Mode chances: 1 with 0.15, 2 with 0.35, 3 with 0.30 and 4 with 0.20.
    return u < 0.15 ? 1 : u < 0.5 ? 2 : u < 0.8 ? 3 : 4;
}

std::uint8_t PickActivity(Random& rng) {
    constexpr std::uint8_t kUnnamed[] = {'B', 'Z', 'N'};
    // 4% of picks take one of three codes outside kActivityCodes; the rest pick evenly from
    // kActivityCodes.
    if (rng.Chance(0.04)) return kUnnamed[rng.Integer(0, 2)];
    return kActivityCodes[static_cast<std::size_t>(rng.Integer(0, kActivityCodes.size() - 1))];
}

// A vector given in inertial axes, in the spacecraft's body axes.
Vec3 ToBody(const SpacecraftModel& sc, Vec3 v, double seconds) {
    const double angle = sc.spinPhase + sc.spinRateDeg * kDeg * (seconds - sc.modeStartSeconds);
    // The spin angle grows linearly from spinPhase since the mode started; rotating by its
    // negative takes an inertial vector into body axes.
    return Rotate(v, sc.spinAxis, -angle);
}

Vec3 FieldInBody(const SpacecraftModel& sc, double seconds) {
    return ToBody(sc, OrbitAt(seconds, sc.trailSeconds).fieldEci, seconds);
}

// Counters by field index and their mean rates (events per second).
struct CounterRule {
    int field;
    double rate;
};
// Rates are per second; e.g. 0.02 is one event every 50 s on average, and 1.0 / 7200 one every two
// hours.
constexpr CounterRule kCounters[] = {
    {3, 1.0 / (4 * 86400)}, {4, 1.0 / (10 * 86400)}, {5, 1.0 / (20 * 86400)}, {9, 1.0 / 7200},  {10, 0.02},
    {11, 1.0 / 1800},       {12, 0.05},              {13, 0.045},             {14, 0.04},       {17, 1.0 / 3600},
    {18, 1.0 / 7200},       {19, 0.03},              {22, 0.028},             {25, 1.0 / 5400}, {26, 1.0 / 3600},
    {27, 1.0 / 3600},       {28, 1.0 / 2400},
};
constexpr int kMessageNumber = 0;
constexpr int kPhoneReboots = 3;
constexpr double kBeaconPeriod = 10.0;  // s between the beacons a spacecraft sends

std::int64_t CounterModulus(int field) {
    // Counters wrap at the field's max + 1 from kFieldTable, so they roll over as the beacon field
    // would.
    return static_cast<std::int64_t>(kFieldTable[static_cast<std::size_t>(field)].max) + 1;
}

void AdvanceCounters(SpacecraftModel& sc, double elapsed, Random& rng) {
    const std::int64_t before = sc.counts[kPhoneReboots];
    for (const CounterRule& c : kCounters) {
        sc.counts[c.field] = (sc.counts[c.field] + rng.Events(c.rate, elapsed)) % CounterModulus(c.field);
    }
    // Estimates the beacons sent since the last one heard from the 10 s period, never below 1;
    // e.g. 23 s elapsed gives llround(2.3) = 2.
    const auto sent = std::max<std::int64_t>(1, std::llround(elapsed / kBeaconPeriod));
    // A change of the reboot counter (field 3) restarts the message number instead of advancing
    // it.
    if (sc.counts[kPhoneReboots] != before) {
        sc.counts[kMessageNumber] = rng.Integer(0, 30);  // the phone numbers its beacons afresh
    } else {
        sc.counts[kMessageNumber] = (sc.counts[kMessageNumber] + sent) % CounterModulus(kMessageNumber);
    }
}

void AdvanceModes(SpacecraftModel& sc, double seconds, Random& rng) {
    // Each beacon gives these independent chances: 3% a new attitude mode, 8% a new activity, and
    // 1% and 0.5% flips of the two captain flags.
    if (rng.Chance(0.03)) StartMode(sc, PickMode(rng), seconds, rng);
    if (rng.Chance(0.08)) sc.activity = PickActivity(rng);
    if (rng.Chance(0.01)) sc.isCaptain = 1 - sc.isCaptain;
    if (rng.Chance(0.005)) sc.captain = 1 - sc.captain;
}

double Clamp(double v, double lo, double hi) { return std::clamp(v, lo, hi); }

}  // namespace

OrbitSample OrbitAt(double unixSeconds, double trailSeconds) {
    // Circular orbit: the node drifts by -5 degrees a day from kEpoch, and the argument of
    // latitude advances at the mean motion. trailSeconds delays the argument, so the second
    // spacecraft follows 25 s behind on the same track.
    const double dt = unixSeconds - kEpoch;
    const double n = MeanMotion();
    const double node = kNodeAtEpoch + kNodeDrift * dt;
    const double u = WrapAngle(kArgumentAtEpoch + n * (dt - trailSeconds));
    const double ci = std::cos(kInclination), si = std::sin(kInclination);
    // p points to the ascending node and q 90 degrees further along the orbit plane, so p × q is
    // the orbit normal.
    const Vec3 p{std::cos(node), std::sin(node), 0};
    const Vec3 q{-std::sin(node) * ci, std::cos(node) * ci, si};
    const Vec3 r = kOrbitRadius * (std::cos(u) * p + std::sin(u) * q);
    const Vec3 v = (kOrbitRadius * n) * (-std::sin(u) * p + std::cos(u) * q);

    const double days = (unixSeconds - kJ2000) / 86400.0;
    // The sidereal angle is computed in degrees and wrapped by fmod; rotating by -gmst turns
    // inertial vectors into Earth-fixed ones.
    const double gmst = std::fmod(280.46061837 + 360.98564736629 * days, 360.0) * kDeg;
    const Vec3 earthSpin{0, 0, kEarthRotation};

    OrbitSample o;
    o.positionEcef = RotateZ(r, -gmst);
    // The Earth-fixed velocity removes the ground's rotation, ω × r, before the frame rotation.
    o.velocityEcef = RotateZ(v - Cross(earthSpin, r), -gmst);
    o.sunEci = SunDirection(days);
    // The dipole turns with the Earth, so it is evaluated at the Earth-fixed position and rotated
    // back by +gmst into inertial axes.
    o.fieldEci = RotateZ(DipoleFieldEcef(o.positionEcef), gmst);

    // The sun's dot product with the orbit normal is the sine of the beta angle; cosBeta is its
    // cosine, with the radicand clamped at 0 against rounding.
    const double cosBeta = std::sqrt(std::max(0.0, 1.0 - std::pow(Dot(o.sunEci, Unit(Cross(p, q))), 2)));
    // noonAngle is 0 at the point of the orbit nearest the sun's direction and ±pi opposite it,
    // where the shadow is centred.
    o.noonAngle = WrapAngle(u - std::atan2(Dot(o.sunEci, q), Dot(o.sunEci, p)));
    // Cylindrical shadow: cos(eclipseHalf) = sqrt(1 - (Re/r)^2) / cos(beta). With beta 0 that is
    // 0.384, giving an eclipseHalf of about 1.176 rad and a shadow over about 37% of the orbit.
    // Once cos(beta) is 0.384 or less, k reaches 1 and there is no eclipse. The 1e-9 floor avoids
    // division by zero.
    const double k = std::sqrt(1.0 - std::pow(kEarthRadius / kOrbitRadius, 2)) / std::max(cosBeta, 1e-9);
    o.eclipseHalf = k < 1.0 ? std::acos(k) : 0.0;
    o.sunlit = !(o.eclipseHalf > 0 && std::abs(WrapAngle(o.noonAngle - kPi)) < o.eclipseHalf);
    return o;
}

double GpsMilliseconds(std::int64_t unixMs) {
    // GPS time runs ahead of UTC by the leap seconds since the GPS epoch, added here in
    // milliseconds.
    return static_cast<double>(unixMs - kGpsEpochMs + 1000LL * LeapSeconds(unixMs));
}

double BatteryVoltage(const SpacecraftModel& sc, double unixSeconds) {
    const OrbitSample o = OrbitAt(unixSeconds, sc.trailSeconds);
    const ChargePhase p = ChargePhaseOf(o);
    const double full = 4.15 + sc.batteryOffset;
    // The depth grows with eclipseHalf and caps at 0.45 V once eclipseHalf reaches 0.54 rad, as it
    // is at beta 0 (about 1.176 rad).
    const double depth = std::min(0.45, 0.5 * o.eclipseHalf / 0.6);  // longer shadows drain deeper
    const double low = full - depth;
    // In shadow the voltage falls linearly from full to low. In sunlight it climbs back along 1 −
    // e^(−4x), normalised so sunArc 0 gives low and sunArc 1 gives full, which joins both ends of
    // the cycle.
    if (p.inShadow) return full - depth * p.shadowArc;
    return low + depth * (1.0 - std::exp(-4.0 * p.sunArc)) / (1.0 - std::exp(-4.0));
}

SpacecraftModel MakeSpacecraft(int number, Random& rng) {
    SpacecraftModel sc;
    sc.id = kSpacecraftTable[number == 0 ? 0 : 1].id;
    // The second spacecraft trails 25 s on the same orbit, its downlink slots are offset by half
    // the 7200 s period, and its battery reads 0.03 V lower.
    sc.trailSeconds = number == 0 ? 0.0 : 25.0;
    sc.downlinkOffset = number == 0 ? 0 : kDownlinkPeriod / 2;
    sc.captain = 1;
    sc.isCaptain = number == 0 ? 1 : 0;
    sc.batteryOffset = number == 0 ? 0.0 : -0.03;
    for (const CounterRule& c : kCounters) {
        const std::int64_t modulus = CounterModulus(c.field);
        // Counters with rates below 1e-5 per second (fields 3, 4 and 5) start at 0 to 4; the rest
        // start anywhere in the lower third of their range.
        sc.counts[c.field] = c.rate < 1e-5 ? rng.Integer(0, 4) : rng.Integer(0, modulus / 3);
    }
    sc.counts[kMessageNumber] = rng.Integer(0, 5000);
    // The modeStartSeconds set here is replaced on the first beacon by a moment up to an hour
    // before it.
    StartMode(sc, PickMode(rng), kEpoch, rng);
    sc.activity = PickActivity(rng);
    return sc;
}

std::array<double, kFieldCount> BeaconValues(SpacecraftModel& sc, const SpacecraftModel& partner, std::int64_t unixMs,
                                             Random& rng) {
    const double t = static_cast<double>(unixMs) / 1000.0;
    // The first beacon only starts the model, since there is no earlier beacon to measure elapsed
    // time from.
    if (sc.started) {
        AdvanceCounters(sc, static_cast<double>(unixMs - sc.lastMs) / 1000.0, rng);
        AdvanceModes(sc, t, rng);
    } else {
        sc.started = true;
        sc.modeStartSeconds = t - rng.Uniform(0, 3600);
    }
    sc.lastMs = unixMs;

    std::array<double, kFieldCount> v{};
    for (const CounterRule& c : kCounters) v[c.field] = static_cast<double>(sc.counts[c.field]);
    v[kMessageNumber] = static_cast<double>(sc.counts[kMessageNumber]);
    // Field 1 holds the whole seconds and field 2 the millisecond part of the same moment.
    v[1] = std::floor(t);
    v[2] = static_cast<double>(unixMs % 1000);

    // GPS: the last fix, a moment ago (long ago when the receiver lost it).
    const bool fix = !rng.Chance(0.02);
    v[6] = fix ? 3 : 0;
    // With a fix, the fix is up to 2 s old. Without one (2% of beacons) it is 30 s to 10 min old,
    // and the position and velocity fields describe that older moment.
    const std::int64_t fixMs = unixMs - (fix ? rng.Integer(0, 2000) : rng.Integer(30000, 600000));
    const OrbitSample atFix = OrbitAt(static_cast<double>(fixMs) / 1000.0, sc.trailSeconds);
    v[29] = GpsMilliseconds(fixMs);
    v[30] = atFix.positionEcef.x;
    v[31] = atFix.positionEcef.y;
    v[32] = atFix.positionEcef.z;
    v[33] = atFix.velocityEcef.x;
    v[34] = atFix.velocityEcef.y;
    v[35] = atFix.velocityEcef.z;
    v[36] = static_cast<double>(fixMs) / 1000.0;

    // Downlink slots and the crosslink partner.
    const std::int64_t slot = DownlinkSlotStart(sc, t);
    v[7] = static_cast<double>(slot);
    v[8] = static_cast<double>(slot + kDownlinkPeriod);
    v[15] = sc.captain;
    v[16] = sc.isCaptain;
    const double battery = BatteryVoltage(sc, t) + rng.Noise(0.01);
    v[20] = battery + rng.Noise(0.01);
    v[21] = DownlinkLength(sc, slot);
    // Partner fields use the partner's state as of its own last beacon; its counters are not
    // advanced here.
    v[22] = static_cast<double>(partner.counts[19]);
    v[23] = BatteryVoltage(partner, t) + rng.Noise(0.01);
    v[24] = DownlinkLength(partner, DownlinkSlotStart(partner, t));

    // Attitude: magnetometer, gyros and torquers now and one sample before.
    v[37] = sc.adcsMode;
    // Two samples are taken: the newer one up to 10 s back and the other dTime (5 to 20 s)
    // earlier. Pass 0 fills fields 39 to 47, and pass 1 fills fields 49 to 57.
    const double bdotTime = std::floor(t - rng.Uniform(0, 10));
    const double dTime = static_cast<double>(rng.Integer(5, 20));
    v[38] = bdotTime;
    v[48] = dTime;
    // Only modes 1 and 2 drive the torquers; in other modes their readings are noise around 0.
    const double rate = sc.adcsMode == 1 || sc.adcsMode == 2 ? 60.0 : 0.0;  // torquer gain per microtesla/s
    for (int pass = 0; pass < 2; ++pass) {
        const double at = bdotTime - pass * dTime;
        const Vec3 b = FieldInBody(sc, at);
        // The field change over one second stands in for the field's rate.
        const Vec3 bdot = b - FieldInBody(sc, at - 1.0);
        const int base = pass == 0 ? 39 : 49;
        v[base + 0] = b.x + rng.Noise(0.2);
        v[base + 1] = b.y + rng.Noise(0.2);
        v[base + 2] = b.z + rng.Noise(0.2);
        v[base + 3] = sc.spinRateDeg * sc.spinAxis.x + rng.Noise(0.01);
        v[base + 4] = sc.spinRateDeg * sc.spinAxis.y + rng.Noise(0.01);
        v[base + 5] = sc.spinRateDeg * sc.spinAxis.z + rng.Noise(0.01);
        v[base + 6] = std::round(Clamp(-rate * bdot.x + rng.Noise(8), -255, 255));
        v[base + 7] = std::round(Clamp(-rate * bdot.y + rng.Noise(8), -255, 255));
        v[base + 8] = std::round(Clamp(-rate * bdot.z + rng.Noise(8), -255, 255));
        if (pass == 1) {
            // Fields 58 to 60 keep the rate of the older sample, from pass 1.
            v[58] = bdot.x;
            v[59] = bdot.y;
            v[60] = bdot.z;
        }
    }
    const double error = sc.adcsMode == 1 ? rng.Uniform(1.0, 3.1) : sc.adcsMode == 2 ? rng.Uniform(0.3, 1.2)
                                                                                     : rng.Uniform(0.02, 0.25);
    v[61] = error;
    // The second error never exceeds the first, nor 3.2.
    v[62] = std::min(3.2, error * rng.Uniform(0.6, 1.0));
    v[63] = std::floor(t - rng.Uniform(0, 60));

    // Power: the loads, the battery current and the panels.
    const OrbitSample now = OrbitAt(t, sc.trailSeconds);
    const bool crosslink = rng.Chance(0.15);
    const bool payload = sc.activity == 'E' || sc.activity == 'P';
    v[65] = 195 + rng.Noise(8);                                    // STENSAT, sending this beacon
    v[66] = 28 + rng.Noise(1.5);                                   // EPS
    v[67] = 120 + rng.Noise(20);                                   // phone
    // The ADCS load grows with the torquer readings of the newer sample.
    v[68] = 40 + 0.2 * (std::abs(v[45]) + std::abs(v[46]) + std::abs(v[47])) + rng.Noise(3);  // ADCS
    v[69] = crosslink ? 760 + rng.Noise(40) : 12 + rng.Noise(1.5);  // MHX
    v[70] = 55 + rng.Noise(4);                                     // router
    v[71] = 118 + rng.Noise(6);                                    // GPS
    v[72] = payload ? 260 + rng.Noise(25) : std::max(0.0, rng.Noise(0.5));
    // Stored as a magnitude, so charge and drain look alike in field 73.
    v[73] = std::abs(BatteryCurrent(now) + rng.Noise(10));
    double load = 40;
    for (int i = 65; i <= 72; ++i) load += v[i];
    // Field 64 is 40 plus the eight loads in fields 65 to 72.
    v[64] = load;
    const Vec3 sun = ToBody(sc, now.sunEci, t);
    const double faces[6] = {sun.x, -sun.x, sun.y, -sun.y, sun.z, -sun.z};
    for (int k = 0; k < 6; ++k) {
        // Each face's light is the cosine between its outward axis and the sun, or zero when
        // facing away or in shadow. Fields 74 to 79 get the current and fields 86 to 91 the panel
        // temperature.
        const double light = now.sunlit ? std::max(0.0, faces[k]) : 0.0;
        v[74 + k] = std::max(0.0, 235 * light + rng.Noise(1.0));
        v[86 + k] = (now.sunlit ? 18 + 55 * light : 4) + rng.Noise(1.5);
    }

    // Inside temperatures follow the sun a little late.
    constexpr double kInsideMean[6] = {14, 18, 16, 20, 22, 25};
    // The swing peaks 0.7 rad of orbit after the point nearest the sun and moves each mean up or
    // down by 8.
    const double swing = 8 * std::cos(now.noonAngle - 0.7);
    for (int k = 0; k < 6; ++k) v[80 + k] = kInsideMean[k] + swing + rng.Noise(0.6);

    v[92] = std::floor(t - rng.Uniform(0, 5));
    v[93] = battery;
    // The activity code is stored as its character value.
    v[94] = sc.activity;
    return v;
}

}  // namespace palux
