#pragma once
// Reference solutions of the two-diode equation in quadruple precision
// (__float128, libquadmath), for the model tests. They share nothing with the
// model's own solvers: the equation is solved by Newton steps from below,
// safeguarded by bisection, with about 34 significant digits.
//
// With the current I into the device, Vj = x - RS I, a = n kT and
//     IL = ISC + ISC RS / RP + IS1 expm1(ISC RS / a1) + IS2 expm1(ISC RS / a2),
// the current is the root of
//     G(I) = IS1 expm1(Vj / a1) + IS2 expm1(Vj / a2) + Vj / RP - IL - I,
// which is convex and strictly decreasing in I. G(I) = F(I) - I with F
// decreasing, so the root always lies between any I0 and F(I0) = I0 + G(I0).

#include <quadmath.h>

#include <algorithm>

#include "libmath/ml_model.h"

namespace two_diode_reference {

using quad = __float128;

struct Equation {
    quad isc, rp, is1, a1, is2, a2, rs, il;

    // G(I) and, in `slope`, dG/dI.
    quad residual(quad x, quad i, quad& slope) const {
        const quad vj = x - rs * i;
        const quad d1 = is1 * expm1q(vj / a1), d2 = is2 * expm1q(vj / a2);
        slope = -1 - rs * ((d1 + is1) / a1 + (d2 + is2) / a2 + 1 / rp);
        return d1 + d2 + vj / rp - il - i;
    }
};

// The equation of the parameters p (ISC, RP, IS1, n1, IS2, n2, RS) at
// temperature t, taken as they are (no range corrections).
inline Equation equation(const double p[8], double t) {
    const quad kt = quad(t) * quad(ML_BOLTZMANN_EV);
    Equation e{};
    e.isc = p[0];
    e.rp = p[1];
    e.is1 = p[2];
    e.a1 = quad(p[3]) * kt;
    e.is2 = p[4];
    e.a2 = quad(p[5]) * kt;
    e.rs = p[6];
    e.il = e.isc + e.isc * e.rs / e.rp + e.is1 * expm1q(e.isc * e.rs / e.a1) +
           e.is2 * expm1q(e.isc * e.rs / e.a2);
    return e;
}

// The current into the device at voltage x, to quadruple precision.
inline quad currentQ(const Equation& e, quad x) {
    quad slope;
    const quad g0 = e.residual(x, 0, slope);
    if (g0 == 0) return 0;
    quad lo = std::min<quad>(0, g0), hi = std::max<quad>(0, g0);  // G(lo) >= 0 >= G(hi)
    for (int round = 0; round < 2000; ++round) {
        const quad g = e.residual(x, lo, slope);
        if (g <= 0) return lo;
        // From below, Newton's steps on a convex decreasing G stay below the root.
        const quad step = -g / slope;
        const quad next = lo + step;
        if (step <= quad(1e-32) * std::max<quad>(fabsq(lo), quad(1e-300)) || !(next < hi)) return lo;
        if (e.residual(x, next, slope) > 0)
            lo = next;
        else
            hi = next;
        // Slow progress (the exponential's steep side): halve the bracket as well.
        if (4 * step < hi - lo) {
            const quad mid = (lo + hi) / 2;
            if (e.residual(x, mid, slope) > 0)
                lo = mid;
            else
                hi = mid;
        }
    }
    return lo;
}

inline double current(const double p[8], double t, double x) {
    return static_cast<double>(currentQ(equation(p, t), x));
}

// The open-circuit voltage (where I = 0, so Vj = x), by bisection; the cell
// must deliver current at 0 V.
inline double openCircuitVoltage(const double p[8], double t) {
    const Equation e = equation(p, t);
    quad lo = 0, hi = 1;
    quad slope;
    while (e.residual(hi, 0, slope) < 0) hi *= 2;
    for (int k = 0; k < 200; ++k) {
        const quad mid = (lo + hi) / 2;
        if (e.residual(mid, 0, slope) < 0)
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<double>(lo);
}

}  // namespace two_diode_reference
