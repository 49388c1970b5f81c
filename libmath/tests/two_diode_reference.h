#pragma once
// Reference solutions of the two-diode equation in quadruple precision
// (__float128, libquadmath), for the model tests. They share nothing with the
// model's own solvers: the equation is solved by Newton steps from below,
// safeguarded by bisection, to about 32 significant digits.
//
// With the current I into the device, Vj = x - RS I, a = n kT and
//     IL = ISC + ISC RS / RP + IS1 expm1(ISC RS / a1) + IS2 expm1(ISC RS / a2),
// the current is the root of IS1 expm1(Vj / a1) + IS2 expm1(Vj / a2) + Vj / RP - IL - I.
// IL can exceed ISC by many orders of magnitude (IS e^(ISC RS / a) among its
// terms), more than even quadruple precision can cancel; so the equation is
// solved in the current above short circuit, J = I + ISC, where it reads
//     H(J) = S1 expm1(dV / a1) + S2 expm1(dV / a2) + dV / RP - J = 0,
// dV = x - RS J = Vj - ISC RS and S = IS e^(ISC RS / a) (the same equation,
// rearranged exactly). H is convex and strictly decreasing in J.

#include <quadmath.h>

#include <algorithm>

#include "libmath/ml_model.h"

namespace two_diode_reference {

using quad = __float128;

struct Equation {
    quad isc, rp, s1, a1, s2, a2, rs;

    // H(J) and, in `slope`, dH/dJ.
    quad residual(quad x, quad j, quad& slope) const {
        const quad dv = x - rs * j;
        const quad d1 = s1 * expm1q(dv / a1), d2 = s2 * expm1q(dv / a2);
        slope = -1 - rs * ((d1 + s1) / a1 + (d2 + s2) / a2 + 1 / rp);
        return d1 + d2 + dv / rp - j;
    }
};

// The equation of the parameters p (ISC, RP, IS1, n1, IS2, n2, RS) at
// temperature t, taken as they are (no range corrections).
inline Equation equation(const quad p[8], quad t) {
    const quad kt = t * quad(ML_BOLTZMANN_EV);
    Equation e{};
    e.isc = p[0];
    e.rp = p[1];
    e.a1 = p[3] * kt;
    e.a2 = p[5] * kt;
    e.rs = p[6];
    e.s1 = p[2] * expq(e.isc * e.rs / e.a1);
    e.s2 = p[4] * expq(e.isc * e.rs / e.a2);
    return e;
}

inline Equation equation(const double p[8], double t) {
    quad q[8];
    std::copy(p, p + 8, q);
    return equation(q, quad(t));
}

// The current into the device at voltage x, to quadruple precision.
inline quad currentQ(const Equation& e, quad x) {
    quad slope;
    const quad h0 = e.residual(x, 0, slope);
    if (e.rs == 0) return h0 - e.isc;  // explicit
    // The root lies between J = 0 and H(0), and between J = 0 (dV = x) and
    // J = x / RS (dV = 0, where H = -J): within the narrower of the two.
    quad lo = std::max(std::min<quad>(0, x / e.rs), std::min<quad>(0, h0));
    quad hi = std::min(std::max<quad>(0, x / e.rs), std::max<quad>(0, h0));
    for (int round = 0; round < 4000 && lo < hi; ++round) {
        const quad h = e.residual(x, lo, slope);
        if (h <= 0) break;
        // From below, Newton's steps on a convex decreasing H stay below the
        // root; one that reaches hi (by rounding at the root, or from far
        // below) gives way to halving the bracket.
        const quad step = -h / slope;
        quad next = lo + step;
        const quad scale = std::max<quad>(std::max<quad>(fabsq(next), e.isc), quad(1e-300));
        if (!(next < hi))
            next = (lo + hi) / 2;
        else if (step <= quad(1e-33) * scale)
            return next - e.isc;
        if (e.residual(x, next, slope) > 0)
            lo = next;
        else
            hi = next;
        if (hi - lo <= quad(1e-33) * scale) break;
        // Slow progress (the exponential's steep side): halve the bracket as well.
        if (4 * step < hi - lo) {
            const quad mid = (lo + hi) / 2;
            if (e.residual(x, mid, slope) > 0)
                lo = mid;
            else
                hi = mid;
        }
    }
    return lo - e.isc;
}

inline double current(const double p[8], double t, double x) {
    return static_cast<double>(currentQ(equation(p, t), x));
}

// The open-circuit voltage (where I = 0, J = ISC), by bisection; the cell must
// deliver current at 0 V.
inline double openCircuitVoltage(const double p[8], double t) {
    const Equation e = equation(p, t);
    // H(ISC) at x increases with x.
    auto rest = [&](quad x) {
        quad slope;
        return e.residual(x, e.isc, slope);
    };
    quad lo = 0, hi = 1;
    while (rest(hi) < 0) hi *= 2;
    for (int k = 0; k < 200; ++k) {
        const quad mid = (lo + hi) / 2;
        if (rest(mid) < 0)
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<double>(lo);
}

}  // namespace two_diode_reference
