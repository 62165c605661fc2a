/*
 * Propagates an orbit from an element set's mean elements to a position in km and a velocity in
 * km/s, at a time in minutes from the set's epoch. The constructor converts the element set to
 * radians and to a recovered mean motion, and precomputes gravity and drag coefficients into the
 * model m_. For periods of 225 minutes or more it also runs DeepSpaceCommon and then
 * DeepSpaceInit, which fill in the lunar-solar and resonance terms. Propagate only reads m_: it
 * applies secular terms (through DeepSpaceSecular when deep), checks the mean elements, applies
 * ApplyDeepPeriodics, solves Kepler's equation, and adds short-period corrections before building
 * the vectors. Errors are returned in Sgp4Result.error rather than thrown.
 */
#include "orbit/sgp4.h"

#include <cmath>

// SGP4/SDP4 after Hoots and Roehrich, Spacetrack Report #3 (1980), with the
// corrections of Vallado, Crawford, Hujsak and Kelso, "Revisiting Spacetrack
// Report #3" (AIAA 2006-6753), in its improved operation mode. Variable
// names follow the published algorithm.

namespace palux {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDegToRad = kPi / 180.0;
// Used as the exponent in a = (kXke / n)^(2/3), which turns a mean motion in rad/min into a
// semi-major axis in Earth radii.
constexpr double kX2o3 = 2.0 / 3.0;

// WGS-72 constants, with which element sets are made.
constexpr double kMu = 398600.8;             // km^3/s^2
constexpr double kEarthRadiusKm = 6378.135;  // km
constexpr double kJ2 = 0.001082616;
constexpr double kJ3 = -0.00000253881;
constexpr double kJ4 = -0.00000165597;
constexpr double kJ3oJ2 = kJ3 / kJ2;
// The square root of mu / Re^3, per second, times 60: the gravitational constant in Earth radii
// and minutes.
const double kXke = 60.0 / std::sqrt(kEarthRadiusKm * kEarthRadiusKm * kEarthRadiusKm / kMu);
// Scales Propagate's velocity terms to km/s. Those terms are in Earth radii per time unit of
// 1/kXke minutes, so multiplying by kXke gives radii per minute, dividing by 60 gives radii per
// second, and multiplying by Re gives km/s.
const double kVkmPerSec = kEarthRadiusKm * kXke / 60.0;

// Smallest divisor allowed for 1 + cos i in xlcof, in both the constructor and Propagate.
constexpr double kTemp4 = 1.5e-12;

// Lunar-solar constants.
constexpr double kZns = 1.19459e-5;
// The solar pair (kZns, kZes) and the lunar pair (kZnl, kZel) are used together. In
// ApplyDeepPeriodics the rate advances a mean anomaly per minute, and the eccentricity enters the
// term 2e sin M added to it.
constexpr double kZes = 0.01675;
constexpr double kZnl = 1.5835218e-4;
constexpr double kZel = 0.05490;
constexpr double kRptim = 4.37526908801129966e-3;  // Earth rotation, rad/min

// Mean elements being corrected by the deep-space periodics.
struct Elements {
    double e, incl, node, argp, m;
};

// Lunar-solar periodic terms applied to elements at time t (minutes).
void ApplyDeepPeriodics(const Sgp4Model& s, double t, Elements& el) {
    // Solar part: zm is the solar mean anomaly advanced t minutes from its epoch value, and zf
    // adds 2e sin zm. The factors f2 and f3 are shared by all five solar terms.
    double zm = s.zmos + kZns * t;
    double zf = zm + 2.0 * kZes * std::sin(zm);
    double sinzf = std::sin(zf);
    double f2 = 0.5 * sinzf * sinzf - 0.25;
    double f3 = -0.5 * sinzf * std::cos(zf);
    const double ses = s.se2 * f2 + s.se3 * f3;
    const double sis = s.si2 * f2 + s.si3 * f3;
    const double sls = s.sl2 * f2 + s.sl3 * f3 + s.sl4 * sinzf;
    const double sghs = s.sgh2 * f2 + s.sgh3 * f3 + s.sgh4 * sinzf;
    const double shs = s.sh2 * f2 + s.sh3 * f3;

    // Lunar part: the same steps as the solar part, with the lunar starting angle, rate and
    // eccentricity.
    zm = s.zmol + kZnl * t;
    zf = zm + 2.0 * kZel * std::sin(zm);
    sinzf = std::sin(zf);
    f2 = 0.5 * sinzf * sinzf - 0.25;
    f3 = -0.5 * sinzf * std::cos(zf);
    const double sel = s.ee2 * f2 + s.e3 * f3;
    const double sil = s.xi2 * f2 + s.xi3 * f3;
    const double sll = s.xl2 * f2 + s.xl3 * f3 + s.xl4 * sinzf;
    const double sghl = s.xgh2 * f2 + s.xgh3 * f3 + s.xgh4 * sinzf;
    const double shll = s.xh2 * f2 + s.xh3 * f3;

    // The p*o offsets are subtracted from the summed solar and lunar terms. DeepSpaceCommon sets
    // all five to zero.
    const double pe = ses + sel - s.peo;
    const double pinc = sis + sil - s.pinco;
    const double pl = sls + sll - s.plo;
    double pgh = sghs + sghl - s.pgho;
    double ph = shs + shll - s.pho;

    // Inclination and eccentricity are corrected first, because both branches below need the sine
    // and cosine of the perturbed inclination.
    el.incl += pinc;
    el.e += pe;
    const double sinip = std::sin(el.incl);
    const double cosip = std::cos(el.incl);

    // Lyddane's modification below 0.2 rad of the perturbed inclination.
    if (el.incl >= 0.2) {
        // At 0.2 rad or more, the node and the argument of perigee take the corrections directly,
        // with ph divided by sin i. The branch below avoids that division, since sin i tends to
        // zero near zero inclination.
        ph /= sinip;
        pgh -= cosip * ph;
        el.argp += pgh;
        el.node += ph;
        el.m += pl;
    } else {
        // Near zero inclination, the node is rebuilt from sin i sin node and sin i cos node, each
        // corrected, and taken back with atan2. The mean longitude xls is kept so that the
        // argument of perigee can be recovered from it afterwards.
        const double sinop = std::sin(el.node);
        const double cosop = std::cos(el.node);
        double alfdp = sinip * sinop;
        double betdp = sinip * cosop;
        const double dalf = ph * cosop + pinc * cosip * sinop;
        const double dbet = -ph * sinop + pinc * cosip * cosop;
        alfdp += dalf;
        betdp += dbet;
        // fmod keeps the old node within ±2π so that the comparison with atan2's result below is
        // meaningful.
        el.node = std::fmod(el.node, kTwoPi);
        const double xls = el.m + el.argp + pl + pgh + (cosip - pinc * sinip) * el.node;
        const double xnoh = el.node;
        el.node = std::atan2(alfdp, betdp);
        // atan2 returns values in (−π, π]; a jump of more than π is undone by 2π. Example: old 3.1
        // and new −3.1 differ by 6.2, so the new node becomes −3.1 + 2π ≈ 3.18.
        if (std::fabs(xnoh - el.node) > kPi) {
            el.node += el.node < xnoh ? kTwoPi : -kTwoPi;
        }
        el.m += pl;
        // The argument of perigee is what remains of the preserved mean longitude after the new
        // mean anomaly and cos i times the new node are taken off.
        el.argp = xls - el.m - cosip * el.node;
    }
}

// The deep-space quantities that the secular initialisation needs besides
// the periodic coefficients that go into the model.
struct DeepCommon {
    double sinim, cosim, emsq;
    double s1, s2, s3, s4, s5, ss1, ss2, ss3, ss4, ss5;
    double sz1, sz3, sz11, sz13, sz21, sz23, sz31, sz33;
    double z1, z3, z11, z13, z21, z23, z31, z33;
};

// Lunar and solar terms common to the secular and periodic parts; fills the
// periodic coefficients of the model.
DeepCommon DeepSpaceCommon(Sgp4Model& s, double tc) {
    constexpr double c1ss = 2.9864797e-6;
    constexpr double c1l = 4.7968065e-7;
    constexpr double zsinis = 0.39785416;
    constexpr double zcosis = 0.91744867;
    constexpr double zcosgs = 0.1945905;
    constexpr double zsings = -0.98088458;

    // Zero-initialised; only the fields that DeepSpaceInit reads are filled at the end.
    DeepCommon d{};
    const double nm = s.no;
    const double em = s.ecco;
    const double snodm = std::sin(s.nodeo);
    const double cnodm = std::cos(s.nodeo);
    const double sinomm = std::sin(s.argpo);
    const double cosomm = std::cos(s.argpo);
    d.sinim = std::sin(s.inclo);
    d.cosim = std::cos(s.inclo);
    d.emsq = em * em;
    const double betasq = 1.0 - d.emsq;
    const double rtemsq = std::sqrt(betasq);

    // Zeroed here, before ApplyDeepPeriodics can ever read them.
    s.peo = s.pinco = s.plo = s.pgho = s.pho = 0.0;
    // Epoch days plus tc minutes (tc / 1440), counted on the scale that the angle polynomials
    // below use. The constructor calls this with tc = 0.
    const double day = s.epoch + 18261.5 + tc / 1440.0;
    // An angle that falls linearly with day; fmod keeps it within ±2π. Its sine and cosine set the
    // orientation terms used in the lunar pass of the loop.
    const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
    const double stem = std::sin(xnodce);
    const double ctem = std::cos(xnodce);
    const double zcosil = 0.91375164 - 0.03568096 * ctem;
    // zcosil stays between about 0.878 and 0.949 (0.91375164 ± 0.03568096). So the square root
    // here is always real, and zsinil is never zero in the divisions that follow.
    const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
    const double zsinhl = 0.089683511 * stem / zsinil;
    const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
    const double gam = 5.8351514 + 0.0019443680 * day;
    double zx = 0.39785416 * stem / zsinil;
    const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
    // atan2 combines the two components into an angle. The next line offsets it by gam and xnodce
    // to give the lunar angle used through zcosgl and zsingl.
    zx = std::atan2(zx, zy);
    zx = gam + zx - xnodce;
    const double zcosgl = std::cos(zx);
    const double zsingl = std::sin(zx);

    // Solar terms first, then lunar.
    double zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis;
    double zcosh = cnodm, zsinh = snodm, cc = c1ss;
    const double xnoi = 1.0 / nm;
    double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
    double z1 = 0, z2 = 0, z3 = 0, z11 = 0, z12 = 0, z13 = 0, z21 = 0, z22 = 0, z23 = 0, z31 = 0, z32 = 0, z33 = 0;
    double ss1 = 0, ss2 = 0, ss3 = 0, ss4 = 0, ss5 = 0, ss6 = 0, ss7 = 0;
    double sz1 = 0, sz2 = 0, sz3 = 0, sz11 = 0, sz12 = 0, sz13 = 0, sz21 = 0, sz22 = 0, sz23 = 0;
    double sz31 = 0, sz32 = 0, sz33 = 0;
    for (int lsflg = 1; lsflg <= 2; ++lsflg) {
        const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
        const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
        const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
        const double a8 = zsing * zsini;
        const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
        const double a10 = zcosg * zsini;
        // a1..a10 combine the body's orientation angles with the satellite's node and inclination.
        // x1..x8 then rotate them by the argument of perigee (sinomm, cosomm).
        const double a2 = d.cosim * a7 + d.sinim * a8;
        const double a4 = d.cosim * a9 + d.sinim * a10;
        const double a5 = -d.sinim * a7 + d.cosim * a8;
        const double a6 = -d.sinim * a9 + d.cosim * a10;

        const double x1 = a1 * cosomm + a2 * sinomm;
        const double x2 = a3 * cosomm + a4 * sinomm;
        const double x3 = -a1 * sinomm + a2 * cosomm;
        const double x4 = -a3 * sinomm + a4 * cosomm;
        const double x5 = a5 * sinomm;
        const double x6 = a6 * sinomm;
        const double x7 = a5 * cosomm;
        const double x8 = a6 * cosomm;

        z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
        z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
        z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
        z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * d.emsq;
        z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * d.emsq;
        z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * d.emsq;
        z11 = -6.0 * a1 * a5 + d.emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
        z12 = -6.0 * (a1 * a6 + a3 * a5) + d.emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
        z13 = -6.0 * a3 * a6 + d.emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
        z21 = 6.0 * a2 * a5 + d.emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
        z22 = 6.0 * (a4 * a5 + a2 * a6) + d.emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
        z23 = 6.0 * a4 * a6 + d.emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
        // Doubled, with betasq times z3x added. This must come after the emsq terms above, which
        // already used z31..z33.
        z1 = z1 + z1 + betasq * z31;
        z2 = z2 + z2 + betasq * z32;
        z3 = z3 + z3 + betasq * z33;
        // s3 scales the body's strength cc by 1/n. s2 and s4 divide or multiply by sqrt(1 − e²).
        // s1 is proportional to e, so it is zero for a circular orbit.
        s3 = cc * xnoi;
        s2 = -0.5 * s3 / rtemsq;
        s4 = s3 * rtemsq;
        s1 = -15.0 * em * s4;
        s5 = x1 * x3 + x2 * x4;
        s6 = x2 * x3 + x1 * x4;
        s7 = x2 * x4 - x1 * x3;

        // Switch to lunar values. By the angle-difference identities, zcosh and zsinh become cos
        // and sin of (node − h), where zcoshl and zsinhl are cos h and sin h.
        if (lsflg == 1) {
            ss1 = s1; ss2 = s2; ss3 = s3; ss4 = s4; ss5 = s5; ss6 = s6; ss7 = s7;
            sz1 = z1; sz2 = z2; sz3 = z3;
            sz11 = z11; sz12 = z12; sz13 = z13;
            sz21 = z21; sz22 = z22; sz23 = z23;
            sz31 = z31; sz32 = z32; sz33 = z33;
            zcosg = zcosgl;
            zsing = zsingl;
            zcosi = zcosil;
            zsini = zsinil;
            zcosh = zcoshl * cnodm + zsinhl * snodm;
            zsinh = snodm * zcoshl - cnodm * zsinhl;
            cc = c1l;
        }
    }

    // Starting angles for ApplyDeepPeriodics, which advances them by kZnl·t and kZns·t. Only their
    // sines and cosines are used, so the sign that fmod returns does not matter.
    s.zmol = std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi);
    s.zmos = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);

    // Solar periodic coefficients.
    s.se2 = 2.0 * ss1 * ss6;
    s.se3 = 2.0 * ss1 * ss7;
    s.si2 = 2.0 * ss2 * sz12;
    s.si3 = 2.0 * ss2 * (sz13 - sz11);
    s.sl2 = -2.0 * ss3 * sz2;
    s.sl3 = -2.0 * ss3 * (sz3 - sz1);
    s.sl4 = -2.0 * ss3 * (-21.0 - 9.0 * d.emsq) * kZes;
    s.sgh2 = 2.0 * ss4 * sz32;
    s.sgh3 = 2.0 * ss4 * (sz33 - sz31);
    s.sgh4 = -18.0 * ss4 * kZes;
    s.sh2 = -2.0 * ss2 * sz22;
    s.sh3 = -2.0 * ss2 * (sz23 - sz21);

    // Lunar periodic coefficients.
    s.ee2 = 2.0 * s1 * s6;
    s.e3 = 2.0 * s1 * s7;
    s.xi2 = 2.0 * s2 * z12;
    s.xi3 = 2.0 * s2 * (z13 - z11);
    s.xl2 = -2.0 * s3 * z2;
    s.xl3 = -2.0 * s3 * (z3 - z1);
    s.xl4 = -2.0 * s3 * (-21.0 - 9.0 * d.emsq) * kZel;
    s.xgh2 = 2.0 * s4 * z32;
    s.xgh3 = 2.0 * s4 * (z33 - z31);
    s.xgh4 = -18.0 * s4 * kZel;
    s.xh2 = -2.0 * s2 * z22;
    s.xh3 = -2.0 * s2 * (z23 - z21);

    // Only the subset that DeepSpaceInit needs for the secular rates is handed on.
    d.s1 = s1; d.s2 = s2; d.s3 = s3; d.s4 = s4; d.s5 = s5;
    d.ss1 = ss1; d.ss2 = ss2; d.ss3 = ss3; d.ss4 = ss4; d.ss5 = ss5;
    d.sz1 = sz1; d.sz3 = sz3; d.sz11 = sz11; d.sz13 = sz13; d.sz21 = sz21; d.sz23 = sz23;
    d.sz31 = sz31; d.sz33 = sz33;
    d.z1 = z1; d.z3 = z3; d.z11 = z11; d.z13 = z13; d.z21 = z21; d.z23 = z23; d.z31 = z31; d.z33 = z33;
    return d;
}

// Deep-space secular rates and the resonance terms of 12-hour and
// one-day orbits.
void DeepSpaceInit(Sgp4Model& s, const DeepCommon& d, double xpidot, double eccsq) {
    constexpr double q22 = 1.7891679e-6;
    constexpr double q31 = 2.1460748e-6;
    constexpr double q33 = 2.2123015e-7;
    constexpr double root22 = 1.7891679e-6;
    constexpr double root44 = 7.3636953e-9;
    constexpr double root54 = 2.1765803e-9;
    constexpr double root32 = 3.7393792e-7;
    constexpr double root52 = 1.1428639e-7;

    const double nm = s.no;
    const double em = s.ecco;
    const double inclm = s.inclo;
    const double sinim = d.sinim;
    const double cosim = d.cosim;
    const double emsq = d.emsq;

    // irez 1 is the one-day resonance: n between 0.0034906585 and 0.0052359877 rad/min, that is,
    // periods between 2π/0.0052359877 ≈ 1200 and 2π/0.0034906585 ≈ 1800 minutes. irez 2 is periods
    // between about 680 and 761 minutes with e of at least 0.5. The two ranges do not overlap.
    s.irez = 0;
    if (nm < 0.0052359877 && nm > 0.0034906585) s.irez = 1;
    if (nm >= 8.26e-3 && nm <= 9.24e-3 && em >= 0.5) s.irez = 2;

    // Solar secular terms.
    const double ses = d.ss1 * kZns * d.ss5;
    const double sis = d.ss2 * kZns * (d.sz11 + d.sz13);
    const double sls = -kZns * d.ss3 * (d.sz1 + d.sz3 - 14.0 - 6.0 * emsq);
    const double sghs = d.ss4 * kZns * (d.sz31 + d.sz33 - 6.0);
    double shs = -kZns * d.ss2 * (d.sz21 + d.sz23);
    // 5.2359877e-2 rad is about 3 degrees. Within 3 degrees of 0 or 180 degrees inclination, the
    // node rate is set to zero instead of being divided by a sin i close to zero.
    if (inclm < 5.2359877e-2 || inclm > kPi - 5.2359877e-2) shs = 0.0;
    if (sinim != 0.0) shs = shs / sinim;
    // The argument of perigee rate, less the node's contribution cos i times shs.
    const double sgs = sghs - cosim * shs;

    // Lunar secular terms.
    s.dedt = ses + d.s1 * kZnl * d.s5;
    s.didt = sis + d.s2 * kZnl * (d.z11 + d.z13);
    s.dmdt = sls - kZnl * d.s3 * (d.z1 + d.z3 - 14.0 - 6.0 * emsq);
    const double sghl = d.s4 * kZnl * (d.z31 + d.z33 - 6.0);
    double shll = -kZnl * d.s2 * (d.z21 + d.z23);
    if (inclm < 5.2359877e-2 || inclm > kPi - 5.2359877e-2) shll = 0.0;
    // The lunar node part is added through a division by sin i, and only when sin i is nonzero.
    s.domdt = sgs + sghl;
    s.dnodt = shs;
    if (sinim != 0.0) {
        s.domdt -= cosim / sinim * shll;
        s.dnodt += shll / sinim;
    }

    // The sidereal angle at epoch. Only the resonance branches below use it.
    const double theta = std::fmod(s.gsto, kTwoPi);
    if (s.irez == 0) return;

    // aonv is (n / kXke)^(2/3), the reciprocal of the semi-major axis in Earth radii.
    const double aonv = std::pow(nm / kXke, kX2o3);
    if (s.irez == 2) {
        // Geopotential resonance of 12-hour orbits.
        const double cosisq = cosim * cosim;
        const double e = s.ecco;
        const double esq = eccsq;
        const double eoc = e * esq;
        const double g201 = -0.306 - (e - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520, g521, g532, g533;
        // Polynomial fits in e whose coefficients depend on the eccentricity range: split at 0.65
        // here, at 0.715 for g520, and at 0.7 for g533, g521 and g532.
        if (e <= 0.65) {
            g211 = 3.616 - 13.2470 * e + 16.2900 * esq;
            g310 = -19.302 + 117.3900 * e - 228.4190 * esq + 156.5910 * eoc;
            g322 = -18.9068 + 109.7927 * e - 214.6334 * esq + 146.5816 * eoc;
            g410 = -41.122 + 242.6940 * e - 471.0940 * esq + 313.9530 * eoc;
            g422 = -146.407 + 841.8800 * e - 1629.014 * esq + 1083.4350 * eoc;
            g520 = -532.114 + 3017.977 * e - 5740.032 * esq + 3708.2760 * eoc;
        } else {
            g211 = -72.099 + 331.819 * e - 508.738 * esq + 266.724 * eoc;
            g310 = -346.844 + 1582.851 * e - 2415.925 * esq + 1246.113 * eoc;
            g322 = -342.585 + 1554.908 * e - 2366.899 * esq + 1215.972 * eoc;
            g410 = -1052.797 + 4758.686 * e - 7193.992 * esq + 3651.957 * eoc;
            g422 = -3581.690 + 16178.110 * e - 24462.770 * esq + 12422.520 * eoc;
            if (e > 0.715) {
                g520 = -5149.66 + 29936.92 * e - 54087.36 * esq + 31324.56 * eoc;
            } else {
                g520 = 1464.74 - 4664.75 * e + 3763.64 * esq;
            }
        }
        if (e < 0.7) {
            g533 = -919.22770 + 4988.6100 * e - 9064.7700 * esq + 5542.21 * eoc;
            g521 = -822.71072 + 4568.6173 * e - 8491.4146 * esq + 5337.524 * eoc;
            g532 = -853.66600 + 4690.2500 * e - 8624.7700 * esq + 5341.4 * eoc;
        } else {
            g533 = -37995.780 + 161616.52 * e - 229838.20 * esq + 109377.94 * eoc;
            g521 = -51752.104 + 218913.95 * e - 309468.16 * esq + 146349.42 * eoc;
            g532 = -40023.880 + 170470.89 * e - 242699.48 * esq + 115605.82 * eoc;
        }
        const double sini2 = sinim * sinim;
        const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
        const double f221 = 1.5 * sini2;
        const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
        const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
        const double f441 = 35.0 * sini2 * f220;
        const double f442 = 39.3750 * sini2 * sini2;
        const double f522 = 9.84375 * sinim *
                            (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) +
                             0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
        const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                     6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
        const double f542 = 29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
        const double f543 = 29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
        const double xno2 = nm * nm;
        const double ainv2 = aonv * aonv;
        // temp1 picks up one more factor of aonv at each higher-degree group: the d22 terms scale
        // with n²/a², d32 with one more 1/a, and so on through d54.
        double temp1 = 3.0 * xno2 * ainv2;
        double temp = temp1 * root22;
        s.d2201 = temp * f220 * g201;
        s.d2211 = temp * f221 * g211;
        temp1 = temp1 * aonv;
        temp = temp1 * root32;
        s.d3210 = temp * f321 * g310;
        s.d3222 = temp * f322 * g322;
        temp1 = temp1 * aonv;
        temp = 2.0 * temp1 * root44;
        s.d4410 = temp * f441 * g410;
        s.d4422 = temp * f442 * g422;
        temp1 = temp1 * aonv;
        temp = temp1 * root52;
        s.d5220 = temp * f522 * g520;
        s.d5232 = temp * f523 * g532;
        temp = 2.0 * temp1 * root54;
        s.d5421 = temp * f542 * g521;
        s.d5433 = temp * f543 * g533;
        // Resonance angle for 12-hour orbits: M + 2·node − 2θ. xfact is its rate minus the mean
        // motion, so DeepSpaceSecular's xldot = xni + xfact.
        s.xlamo = std::fmod(s.mo + s.nodeo + s.nodeo - theta - theta, kTwoPi);
        s.xfact = s.mdot + s.dmdt + 2.0 * (s.nodedot + s.dnodt - kRptim) - s.no;
    } else {
        // Synchronous (one-day) resonance.
        const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
        const double g310 = 1.0 + 2.0 * emsq;
        const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
        const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
        const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
        double f330 = 1.0 + cosim;
        f330 = 1.875 * f330 * f330 * f330;
        // del1 first holds the common factor 3n²/a². del2 and del3 are built from it before del1
        // is overwritten with its own value, so this order must be kept.
        s.del1 = 3.0 * nm * nm * aonv * aonv;
        s.del2 = 2.0 * s.del1 * f220 * g200 * q22;
        s.del3 = 3.0 * s.del1 * f330 * g300 * q33 * aonv;
        s.del1 = s.del1 * f311 * g310 * q31 * aonv;
        // One-day resonance angle: M + node + argument of perigee − θ. xfact is again its rate
        // minus the mean motion.
        s.xlamo = std::fmod(s.mo + s.nodeo + s.argpo - theta, kTwoPi);
        s.xfact = s.mdot + xpidot - kRptim + s.dmdt + s.domdt + s.dnodt - s.no;
    }
}

// Deep-space secular effects and the resonance integration, from epoch to t.
void DeepSpaceSecular(const Sgp4Model& s, double t, double& em, double& argpm, double& inclm, double& mm,
                      double& nodem, double& nm) {
    constexpr double fasx2 = 0.13130908;
    constexpr double fasx4 = 2.8843198;
    constexpr double fasx6 = 0.37448087;
    constexpr double g22 = 5.7686396;
    constexpr double g32 = 0.95240898;
    constexpr double g44 = 1.8014998;
    constexpr double g52 = 1.0508330;
    constexpr double g54 = 4.4108898;
    constexpr double stepp = 720.0;
    constexpr double stepn = -720.0;
    constexpr double step2 = 259200.0;

    // The sidereal angle at time t: the epoch value plus the Earth's rotation over t minutes.
    const double theta = std::fmod(s.gsto + t * kRptim, kTwoPi);
    // Secular changes are linear in t, using the rates from DeepSpaceInit.
    em += s.dedt * t;
    inclm += s.didt * t;
    argpm += s.domdt * t;
    nodem += s.dnodt * t;
    mm += s.dmdt * t;
    if (s.irez == 0) return;

    // Euler-Maclaurin integration from epoch in steps of 720 minutes.
    double atime = 0.0;
    double xni = s.no;
    double xli = s.xlamo;
    // The step direction follows the sign of t. At t = 0 the loop ends before any step is taken.
    const double delt = t > 0.0 ? stepp : stepn;
    double xndt = 0.0, xldot = 0.0, xnddt = 0.0, ft = 0.0;
    for (;;) {
        // One-day resonance: three terms. xnddt is the time derivative of xndt, which is its
        // derivative in xli times xldot.
        if (s.irez != 2) {
            xndt = s.del1 * std::sin(xli - fasx2) + s.del2 * std::sin(2.0 * (xli - fasx4)) +
                   s.del3 * std::sin(3.0 * (xli - fasx6));
            xldot = xni + s.xfact;
            xnddt = s.del1 * std::cos(xli - fasx2) + 2.0 * s.del2 * std::cos(2.0 * (xli - fasx4)) +
                    3.0 * s.del3 * std::cos(3.0 * (xli - fasx6));
            xnddt *= xldot;
        } else {
            // The 12-hour terms also depend on the argument of perigee, advanced linearly to
            // atime.
            const double xomi = s.argpo + s.argpdot * atime;
            const double x2omi = xomi + xomi;
            const double x2li = xli + xli;
            xndt = s.d2201 * std::sin(x2omi + xli - g22) + s.d2211 * std::sin(xli - g22) +
                   s.d3210 * std::sin(xomi + xli - g32) + s.d3222 * std::sin(-xomi + xli - g32) +
                   s.d4410 * std::sin(x2omi + x2li - g44) + s.d4422 * std::sin(x2li - g44) +
                   s.d5220 * std::sin(xomi + xli - g52) + s.d5232 * std::sin(-xomi + xli - g52) +
                   s.d5421 * std::sin(xomi + x2li - g54) + s.d5433 * std::sin(-xomi + x2li - g54);
            xldot = xni + s.xfact;
            xnddt = s.d2201 * std::cos(x2omi + xli - g22) + s.d2211 * std::cos(xli - g22) +
                    s.d3210 * std::cos(xomi + xli - g32) + s.d3222 * std::cos(-xomi + xli - g32) +
                    s.d5220 * std::cos(xomi + xli - g52) + s.d5232 * std::cos(-xomi + xli - g52) +
                    2.0 * (s.d4410 * std::cos(x2omi + x2li - g44) + s.d4422 * std::cos(x2li - g44) +
                           s.d5421 * std::cos(xomi + x2li - g54) + s.d5433 * std::cos(-xomi + x2li - g54));
            xnddt *= xldot;
        }
        // Stops once less than one step remains; ft is the remainder, with its sign.
        if (std::fabs(t - atime) < stepp) {
            ft = t - atime;
            break;
        }
        // Euler-Maclaurin step: step2 is 720²/2 = 259200, the half-square of the step, multiplying
        // the second-order terms.
        xli = xli + xldot * delt + xndt * step2;
        xni = xni + xndt * delt + xnddt * step2;
        atime += delt;
    }
    // The last partial step is a second-order Taylor expansion over ft.
    nm = xni + xndt * ft + xnddt * ft * ft * 0.5;
    const double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
    // Recovers the mean anomaly by inverting the resonance angle: xl = M + 2·node − 2θ for irez 2,
    // and xl = M + node + argp − θ for irez 1.
    if (s.irez != 1) {
        mm = xl - 2.0 * nodem + 2.0 * theta;
    } else {
        mm = xl - nodem - argpm + theta;
    }
}

}  // namespace

// Values not named in the switch fall through to the generic text.
const char* Sgp4ErrorText(Sgp4Error e) {
    switch (e) {
        case Sgp4Error::None: return "no error";
        case Sgp4Error::MeanEccentricity: return "mean eccentricity out of range 0 <= e < 1";
        case Sgp4Error::MeanMotion: return "mean motion is not above zero";
        case Sgp4Error::PerturbedEccentricity: return "perturbed eccentricity out of range 0 <= e <= 1";
        case Sgp4Error::SemiLatusRectum: return "semi-latus rectum is below zero";
        case Sgp4Error::Decayed: return "the orbit has decayed";
    }
    return "unknown error";
}

double GreenwichMeanSiderealTime(double jdUt1) {
    // Julian centuries of 36525 days from Julian date 2451545.0.
    const double tut1 = (jdUt1 - 2451545.0) / 36525.0;
    // A polynomial in seconds of time. 876600 hours is 36525 days × 24, so the first part of the
    // linear coefficient counts whole turns per century.
    double temp = -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1 +
                  (876600.0 * 3600 + 8640184.812866) * tut1 + 67310.54841;  // seconds
    // Seconds of time to radians: 240 s is one degree (86400 / 360). fmod followed by adding 2π
    // for negatives gives a result in [0, 2π).
    temp = std::fmod(temp * kDegToRad / 240.0, kTwoPi);
    if (temp < 0.0) temp += kTwoPi;
    return temp;
}

Sgp4::Sgp4(const Tle& tle) {
    constexpr double xpdotp = 1440.0 / kTwoPi;  // rev/day per rad/min
    Sgp4Model& s = m_;
    s.bstar = tle.bstar;
    s.ecco = tle.eccentricity;
    s.inclo = tle.inclinationDeg * kDegToRad;
    s.nodeo = tle.raanDeg * kDegToRad;
    s.argpo = tle.argPerigeeDeg * kDegToRad;
    s.mo = tle.meanAnomalyDeg * kDegToRad;
    // Revolutions per day to rad/min. Example: 15 rev/day / 229.18 ≈ 0.06545 rad/min.
    const double noKozai = tle.meanMotion / xpdotp;
    // Summed before the offset is taken, as the reference implementation
    // does: the lunar terms of very eccentric orbits notice the rounding.
    s.epoch = (tle.epochJdMidnight + tle.epochJdFraction) - 2433281.5;
    // Kept so that PropagateUnix can turn Unix seconds into minutes from epoch.
    epochUnix_ = tle.EpochUnixSeconds();

    // Atmosphere parameters: ss is 78 km above the surface in Earth radii plus one, and qzms2t is
    // ((120 − 78) km in Earth radii)^4. Both are replaced below for low perigees.
    const double ss = 78.0 / kEarthRadiusKm + 1.0;
    const double qzms2ttemp = (120.0 - 78.0) / kEarthRadiusKm;
    const double qzms2t = qzms2ttemp * qzms2ttemp * qzms2ttemp * qzms2ttemp;

    // Recover the original mean motion and semi-major axis from the
    // Kozai mean motion of the element set.
    const double eccsq = s.ecco * s.ecco;
    const double omeosq = 1.0 - eccsq;
    const double rteosq = std::sqrt(omeosq);
    const double cosio = std::cos(s.inclo);
    const double cosio2 = cosio * cosio;
    // ak is the semi-major axis from the Kozai mean motion. One correction step with del refines
    // it to adel. s.no is then the recovered mean motion, smaller than the Kozai value when del is
    // positive.
    const double ak = std::pow(kXke / noKozai, kX2o3);
    const double d1 = 0.75 * kJ2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
    double del = d1 / (ak * ak);
    const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
    del = d1 / (adel * adel);
    s.no = noKozai / (1.0 + del);
    const double ao = std::pow(kXke / s.no, kX2o3);
    const double sinio = std::sin(s.inclo);
    const double po = ao * omeosq;
    const double con42 = 1.0 - 5.0 * cosio2;
    s.con41 = -con42 - cosio2 - cosio2;
    const double posq = po * po;
    // Perigee radius in Earth radii.
    const double rp = ao * (1.0 - s.ecco);
    s.gsto = GreenwichMeanSiderealTime(s.epoch + 2433281.5);

    // Perigees below 220 km altitude use the simplified drag model, which leaves d2..t5cof unset.
    s.isimp = rp < (220.0 / kEarthRadiusKm + 1.0);

    // Perigees below 156 km change the atmospheric density fit.
    double sfour = ss;
    double qzms24 = qzms2t;
    const double perige = (rp - 1.0) * kEarthRadiusKm;
    // Example: a 120 km perigee gives sfour = 42 km. Below 98 km, sfour is fixed at 20 km. qzms24
    // is rebuilt from 120 − sfour, and sfour is converted to Earth radii plus one.
    if (perige < 156.0) {
        sfour = perige - 78.0;
        if (perige < 98.0) sfour = 20.0;
        const double qzms24temp = (120.0 - sfour) / kEarthRadiusKm;
        qzms24 = qzms24temp * qzms24temp * qzms24temp * qzms24temp;
        sfour = sfour / kEarthRadiusKm + 1.0;
    }
    const double pinvsq = 1.0 / posq;
    const double tsi = 1.0 / (ao - sfour);
    s.eta = ao * s.ecco * tsi;
    const double etasq = s.eta * s.eta;
    const double eeta = s.ecco * s.eta;
    // fabs keeps psisq positive, so the pow with 3.5 below stays real.
    const double psisq = std::fabs(1.0 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4.0);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 = coef1 * s.no *
                       (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                        0.375 * kJ2 * tsi / psisq * s.con41 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    s.cc1 = s.bstar * cc2;
    double cc3 = 0.0;
    // Only when e > 1e-4, because the term divides by e. xmcof below is guarded the same way for
    // its division by e·eta.
    if (s.ecco > 1.0e-4) cc3 = -2.0 * coef * tsi * kJ3oJ2 * s.no * sinio / s.ecco;
    s.x1mth2 = 1.0 - cosio2;
    s.cc4 = 2.0 * s.no * coef1 * ao * omeosq *
            (s.eta * (2.0 + 0.5 * etasq) + s.ecco * (0.5 + 2.0 * etasq) -
             kJ2 * tsi / (ao * psisq) *
                 (-3.0 * s.con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                  0.75 * s.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * s.argpo)));
    s.cc5 = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
    const double cosio4 = cosio2 * cosio2;
    const double temp1 = 1.5 * kJ2 * pinvsq * s.no;
    const double temp2 = 0.5 * temp1 * kJ2 * pinvsq;
    const double temp3 = -0.46875 * kJ4 * pinvsq * pinvsq * s.no;
    s.mdot = s.no + 0.5 * temp1 * rteosq * s.con41 +
             0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
    s.argpdot = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
                temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
    const double xhdot1 = -temp1 * cosio;
    s.nodedot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
    const double xpidot = s.argpdot + s.nodedot;
    s.omgcof = s.bstar * cc3 * std::cos(s.argpo);
    s.xmcof = 0.0;
    if (s.ecco > 1.0e-4) s.xmcof = -kX2o3 * coef * s.bstar / eeta;
    s.nodecf = 3.5 * omeosq * xhdot1 * s.cc1;
    s.t2cof = 1.5 * s.cc1;
    // Guard against division by zero at 180 degrees inclination.
    const double divisor = std::fabs(cosio + 1.0) > kTemp4 ? 1.0 + cosio : kTemp4;
    s.xlcof = -0.25 * kJ3oJ2 * sinio * (3.0 + 5.0 * cosio) / divisor;
    s.aycof = -0.5 * kJ3oJ2 * sinio;
    // The cube of 1 + eta cos M at epoch. Propagate subtracts it, so the drag correction delm is
    // zero at t = 0.
    const double delmotemp = 1.0 + s.eta * std::cos(s.mo);
    s.delmo = delmotemp * delmotemp * delmotemp;
    s.sinmao = std::sin(s.mo);
    s.x7thm1 = 7.0 * cosio2 - 1.0;

    // Deep space for periods of 225 minutes or more.
    if (kTwoPi / s.no >= 225.0) {
        s.deep = true;
        s.isimp = true;
        const DeepCommon d = DeepSpaceCommon(s, 0.0);
        DeepSpaceInit(s, d, xpidot, eccsq);
    }
    deepSpace_ = s.deep;

    // Higher-order drag coefficients; Propagate uses them only when isimp is false.
    if (!s.isimp) {
        const double cc1sq = s.cc1 * s.cc1;
        s.d2 = 4.0 * ao * tsi * cc1sq;
        const double temp = s.d2 * tsi * s.cc1 / 3.0;
        s.d3 = (17.0 * ao + sfour) * temp;
        s.d4 = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * s.cc1;
        s.t3cof = s.d2 + 2.0 * cc1sq;
        s.t4cof = 0.25 * (3.0 * s.d3 + s.cc1 * (12.0 * s.d2 + 10.0 * cc1sq));
        s.t5cof = 0.2 * (3.0 * s.d4 + 12.0 * s.cc1 * s.d3 + 6.0 * s.d2 * s.d2 + 15.0 * cc1sq * (2.0 * s.d2 + cc1sq));
    }
}

// Uses the recovered mean motion. Example: 0.0654 rad/min gives about 96.1 minutes.
double Sgp4::PeriodMinutes() const { return kTwoPi / m_.no; }

Sgp4Result Sgp4::PropagateUnix(double unixSeconds) const {
    // Negative before epoch; propagation runs backward too.
    return Propagate((unixSeconds - epochUnix_) / 60.0);
}

Sgp4Result Sgp4::Propagate(double t) const {
    const Sgp4Model& s = m_;
    Sgp4Result out;

    // Secular gravity and atmospheric drag.
    const double xmdf = s.mo + s.mdot * t;
    const double argpdf = s.argpo + s.argpdot * t;
    const double nodedf = s.nodeo + s.nodedot * t;
    double argpm = argpdf;
    double mm = xmdf;
    const double t2 = t * t;
    double nodem = nodedf + s.nodecf * t2;
    // tempa scales the semi-major axis (squared below), tempe is subtracted from the eccentricity,
    // and templ adds no·templ to the mean anomaly.
    double tempa = 1.0 - s.cc1 * t;
    double tempe = s.bstar * s.cc4 * t;
    double templ = s.t2cof * t2;

    // Full drag model: the change delomg + delm is moved from the argument of perigee to the mean
    // anomaly.
    if (!s.isimp) {
        const double delomg = s.omgcof * t;
        const double delmtemp = 1.0 + s.eta * std::cos(xmdf);
        const double delm = s.xmcof * (delmtemp * delmtemp * delmtemp - s.delmo);
        const double temp = delomg + delm;
        mm = xmdf + temp;
        argpm = argpdf - temp;
        const double t3 = t2 * t;
        const double t4 = t3 * t;
        tempa = tempa - s.d2 * t2 - s.d3 * t3 - s.d4 * t4;
        tempe = tempe + s.bstar * s.cc5 * (std::sin(mm) - s.sinmao);
        templ = templ + s.t3cof * t3 + t4 * (s.t4cof + t * s.t5cof);
    }

    // Copies, so that DeepSpaceSecular can change them without touching the model.
    double nm = s.no;
    double em = s.ecco;
    double inclm = s.inclo;
    if (s.deep) DeepSpaceSecular(s, t, em, argpm, inclm, mm, nodem, nm);

    // Checked before the pow below, which needs a positive mean motion.
    if (nm <= 0.0) {
        out.error = Sgp4Error::MeanMotion;
        return out;
    }
    // The drag-shrunk semi-major axis. The mean motion is then recomputed from it by Kepler's
    // third law.
    const double am = std::pow(kXke / nm, kX2o3) * tempa * tempa;
    nm = kXke / std::pow(am, 1.5);
    em -= tempe;
    // Eccentricities down to −0.001 are accepted, then clamped to 1e-6 so the eccentricity is
    // never zero.
    if (em >= 1.0 || em < -0.001) {
        out.error = Sgp4Error::MeanEccentricity;
        return out;
    }
    if (em < 1.0e-6) em = 1.0e-6;
    mm += s.no * templ;
    // The mean longitude is summed before the angles are reduced, and the mean anomaly is
    // recovered from it.
    double xlm = mm + argpm + nodem;
    nodem = std::fmod(nodem, kTwoPi);
    argpm = std::fmod(argpm, kTwoPi);
    xlm = std::fmod(xlm, kTwoPi);
    mm = std::fmod(xlm - argpm - nodem, kTwoPi);

    // Lunar-solar periodics.
    Elements p{em, inclm, nodem, argpm, mm};
    double aycof = s.aycof;
    double xlcof = s.xlcof;
    double con41 = s.con41;
    double x1mth2 = s.x1mth2;
    double x7thm1 = s.x7thm1;
    if (s.deep) {
        ApplyDeepPeriodics(s, t, p);
        // A negative inclination is reflected: i becomes −i, the node gains π, and the argument of
        // perigee loses π.
        if (p.incl < 0.0) {
            p.incl = -p.incl;
            p.node += kPi;
            p.argp -= kPi;
        }
        if (p.e < 0.0 || p.e > 1.0) {
            out.error = Sgp4Error::PerturbedEccentricity;
            return out;
        }
        const double sinip = std::sin(p.incl);
        const double cosip = std::cos(p.incl);
        // Recomputed with the perturbed inclination; non-deep orbits keep the constructor's
        // values.
        aycof = -0.5 * kJ3oJ2 * sinip;
        const double divisor = std::fabs(cosip + 1.0) > kTemp4 ? 1.0 + cosip : kTemp4;
        xlcof = -0.25 * kJ3oJ2 * sinip * (3.0 + 5.0 * cosip) / divisor;
    }
    const double sinip = std::sin(p.incl);
    const double cosip = std::cos(p.incl);

    // Long-period periodics.
    const double axnl = p.e * std::cos(p.argp);
    // temp is 1 / (a(1 − e²)). axnl and aynl are e cos ω and e sin ω, with the J3 term added to
    // aynl.
    double temp = 1.0 / (am * (1.0 - p.e * p.e));
    const double aynl = p.e * std::sin(p.argp) + temp * aycof;
    const double xl = p.m + p.argp + p.node + temp * xlcof * axnl;

    // Kepler's equation.
    const double u = std::fmod(xl - p.node, kTwoPi);
    // Newton iteration on E − axnl sin E + aynl cos E = u. Each step is clamped to ±0.95 rad, and
    // there are at most 10 passes. After 10 passes the last estimate is used without an error.
    double eo1 = u;
    double tem5 = 9999.9;
    double sineo1 = 0.0, coseo1 = 0.0;
    for (int ktr = 1; std::fabs(tem5) >= 1.0e-12 && ktr <= 10; ++ktr) {
        sineo1 = std::sin(eo1);
        coseo1 = std::cos(eo1);
        tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
        tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
        if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0.0 ? 0.95 : -0.95;
        eo1 += tem5;
    }

    // Short-period periodics.
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    // el2 is the squared eccentricity, and pl is the semi-latus rectum in Earth radii.
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = am * (1.0 - el2);
    if (pl < 0.0) {
        out.error = Sgp4Error::SemiLatusRectum;
        return out;
    }
    // rl is the radius. rdotl and rvdotl are the radial and transverse velocity terms before
    // short-period corrections.
    const double rl = am * (1.0 - ecose);
    const double rdotl = std::sqrt(am) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1.0 - el2);
    temp = esine / (1.0 + betal);
    const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    double su = std::atan2(sinu, cosu);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1.0 - 2.0 * sinu * sinu;
    temp = 1.0 / pl;
    const double temp1 = 0.5 * kJ2 * temp;
    const double temp2 = temp1 * temp;

    if (s.deep) {
        const double cosisq = cosip * cosip;
        // For deep orbits these inclination functions are recomputed from the perturbed
        // inclination.
        con41 = 3.0 * cosisq - 1.0;
        x1mth2 = 1.0 - cosisq;
        x7thm1 = 7.0 * cosisq - 1.0;
    }
    // Radius with the short-period correction, in Earth radii. su, the node and the inclination
    // receive matching corrections below.
    const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
    su -= 0.25 * temp2 * x7thm1 * sin2u;
    const double xnode = p.node + 1.5 * temp2 * cosip * sin2u;
    const double xinc = p.incl + 1.5 * temp2 * cosip * sinip * cos2u;
    const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / kXke;
    const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / kXke;

    // Orientation vectors.
    const double sinsu = std::sin(su);
    const double cossu = std::cos(su);
    const double snod = std::sin(xnode);
    const double cnod = std::cos(xnode);
    const double sini = std::sin(xinc);
    const double cosi = std::cos(xinc);
    const double xmx = -snod * cosi;
    const double xmy = cnod * cosi;
    const double ux = xmx * sinsu + cnod * cossu;
    const double uy = xmy * sinsu + snod * cossu;
    const double uz = sini * sinsu;
    const double vx = xmx * cossu - cnod * sinsu;
    const double vy = xmy * cossu - snod * sinsu;
    const double vz = sini * cossu;

    const double mr = mrt * kEarthRadiusKm;
    out.state.r = {mr * ux, mr * uy, mr * uz};
    out.state.v = {(mvt * ux + rvdot * vx) * kVkmPerSec, (mvt * uy + rvdot * vy) * kVkmPerSec,
                   (mvt * uz + rvdot * vz) * kVkmPerSec};
    // A radius below one Earth radius flags decay, but the state is still filled.
    if (mrt < 1.0) out.error = Sgp4Error::Decayed;
    return out;
}

}  // namespace palux
