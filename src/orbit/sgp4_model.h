#pragma once

namespace palux {

// The numbers SGP4/SDP4 initialisation works out once from an element set
// (angles in radians, times in minutes, distances in Earth radii), named as
// in the published algorithm so that it can be checked against it.
struct Sgp4Model {
    // Mean elements at epoch.
    double bstar = 0, ecco = 0, argpo = 0, inclo = 0, mo = 0, nodeo = 0;
    double no = 0;     // un-Kozai'd mean motion, rad/min
    double epoch = 0;  // days since 1949-12-31 00:00 UTC

    // Near-Earth secular and drag terms.
    bool isimp = false;
    bool deep = false;
    double aycof = 0, con41 = 0, cc1 = 0, cc4 = 0, cc5 = 0, d2 = 0, d3 = 0, d4 = 0, delmo = 0, eta = 0;
    double argpdot = 0, omgcof = 0, sinmao = 0, t2cof = 0, t3cof = 0, t4cof = 0, t5cof = 0;
    double x1mth2 = 0, x7thm1 = 0, mdot = 0, nodedot = 0, xlcof = 0, xmcof = 0, nodecf = 0;

    // Deep-space: resonance, lunar-solar secular and periodic terms.
    int irez = 0;
    double d2201 = 0, d2211 = 0, d3210 = 0, d3222 = 0, d4410 = 0, d4422 = 0, d5220 = 0, d5232 = 0;
    double d5421 = 0, d5433 = 0, dedt = 0, del1 = 0, del2 = 0, del3 = 0, didt = 0, dmdt = 0;
    double dnodt = 0, domdt = 0, e3 = 0, ee2 = 0, peo = 0, pgho = 0, pho = 0, pinco = 0, plo = 0;
    double se2 = 0, se3 = 0, sgh2 = 0, sgh3 = 0, sgh4 = 0, sh2 = 0, sh3 = 0, si2 = 0, si3 = 0;
    double sl2 = 0, sl3 = 0, sl4 = 0, gsto = 0, xfact = 0, xgh2 = 0, xgh3 = 0, xgh4 = 0, xh2 = 0, xh3 = 0;
    double xi2 = 0, xi3 = 0, xl2 = 0, xl3 = 0, xl4 = 0, xlamo = 0, zmol = 0, zmos = 0;
};

}  // namespace palux
