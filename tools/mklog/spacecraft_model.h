#pragma once

#include <array>
#include <cstdint>

#include "decoding/field_table.h"
#include "mklog/random.h"

namespace palux {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// Where a spacecraft is and what it sees at one moment: a circular orbit of
// 6900 km radius (about 95 minutes), the sun, the earth's shadow and a
// tilted dipole field.
struct OrbitSample {
    Vec3 positionEcef;        // m, earth-fixed as a GPS receiver gives it
    Vec3 velocityEcef;        // m/s
    Vec3 sunEci;              // unit vector towards the sun
    Vec3 fieldEci;            // magnetic field, microtesla
    double noonAngle = 0;     // angle along the orbit from its point nearest the sun, -pi..pi
    double eclipseHalf = 0;   // half the angle of the orbit in shadow, 0 when there is none
    bool sunlit = true;
};

// `trailSeconds`: how far along the orbit the spacecraft trails the leader.
OrbitSample OrbitAt(double unixSeconds, double trailSeconds);

// GPS time in milliseconds (from 1980-01-06, leap seconds counted) of a UTC
// moment.
double GpsMilliseconds(std::int64_t unixMs);

// The slowly changing state of one spacecraft between its beacons: counters,
// attitude-control mode and spin, latest activity, roles.
struct SpacecraftModel {
    std::uint8_t id = 106;
    double trailSeconds = 0;
    std::int64_t downlinkOffset = 0;  // s, where its downlink slots start
    std::int64_t lastMs = 0;          // time of its previous beacon
    bool started = false;
    std::array<std::int64_t, kFieldCount> counts{};  // counters by field index
    int adcsMode = 2;
    double modeStartSeconds = 0;
    Vec3 spinAxis{0, 0, 1};
    double spinRateDeg = 1;  // deg/s about spinAxis
    double spinPhase = 0;    // rad at modeStartSeconds
    std::uint8_t activity = 'S';
    int captain = 1;
    int isCaptain = 1;
    double batteryOffset = 0;  // V, ageing of its cells
};

// Spacecraft 0 ('j', the leader) or 1 ('k'), with counters that already ran
// for a while.
SpacecraftModel MakeSpacecraft(int number, Random& rng);

// Advances `sc` to `unixMs` and gives the engineering values of the 95
// fields of the beacon it sends then. `partner` is read for the crosslink
// fields.
std::array<double, kFieldCount> BeaconValues(SpacecraftModel& sc, const SpacecraftModel& partner, std::int64_t unixMs,
                                             Random& rng);

// Battery voltage of a spacecraft at a moment (before measurement noise).
double BatteryVoltage(const SpacecraftModel& sc, double unixSeconds);

// The codes of the latest-activity field that have names.
inline constexpr std::array<std::uint8_t, 11> kActivityCodes{'D', 'G', 'C', 'X', 'E', 'M', 'U', 'P', 'A', 'S', 'W'};

}  // namespace palux
