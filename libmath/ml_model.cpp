#include "libmath/ml_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <utility>

#include "libmath/ml_limits.h"

namespace {

// Range corrections keep a value that lies outside [lo, hi] (or is not a
// number) from reaching the model: it is replaced by `fallback`.
void replaceOutside(double& v, double lo, double hi, double fallback) {
    if (!(v >= lo && v <= hi)) v = fallback;
}

void clampTo(double& v, double lo, double hi) {
    if (!(v >= lo))
        v = lo;  // also a NaN
    else if (v > hi)
        v = hi;
}

// Parameter P's correction of models 81 and 82 (ML_PARAM_LIMITS, model columns).
template <int P>
void correct(double p[8]) {
    constexpr ml_param_limit limit = ML_PARAM_LIMITS[P];
    if constexpr (limit.model_clamps)
        clampTo(p[P], limit.model_low, limit.model_high);
    else
        replaceOutside(p[P], limit.model_low, limit.model_high, limit.model_fallback);
}

void correctOneDiode(double p[8]) {
    correct<ML_PARAM_ISC>(p);
    correct<ML_PARAM_RP>(p);
    correct<ML_PARAM_IS1>(p);
    correct<ML_PARAM_N1>(p);
}

void correctTwoDiode(double p[8]) {
    correctOneDiode(p);
    correct<ML_PARAM_IS2>(p);
    correct<ML_PARAM_N2>(p);
    correct<ML_PARAM_RS>(p);
}

// Id 83's corrections: those of id 82, except that ISC may reach the current
// limit of the extra data (ml_model_current_limit) and IS2 is clamped to
// [0, 1], so that IS2 = 0 (one diode with series resistance) stays exactly 0.
void correctTwoDiodeAll(double p[8], double currentLimit) {
    const double isc = p[0];
    correctOneDiode(p);
    if (isc > ML_CLASSIC_CURRENT_LIMIT && isc <= currentLimit) p[0] = isc;  // a module's or an array's
    clampTo(p[ML_PARAM_IS2], 0, ML_PARAM_LIMITS[ML_PARAM_IS2].model_high);
    correct<ML_PARAM_N2>(p);
    correct<ML_PARAM_RS>(p);
}

// Id 83's cells in series, extra entry 7: 0 (a record from before it held
// them), anything below 1 or not a number counts as one cell.
double cellsInSeries(const double extra[8]) {
    const double n = extra[7];
    return n >= 1 && n <= ML_MAX_CELLS ? n : 1.0;
}

}  // namespace

double ml_model_current_limit(const double extra[8]) {
    double limit = ML_CLASSIC_CURRENT_LIMIT;
    for (int k = 2; k <= 3; ++k) {
        const double end = std::fabs(extra[k]);
        if (end > limit && end <= ML_MAX_CURRENT) limit = end;
    }
    return limit;
}

namespace {

double thermalVoltage(const double extra[8]) {
    return extra[1] * ML_BOLTZMANN_EV;
}

// The bracketing root finder of ml_find_root on a callable, with its
// tolerance and round limit given, once f(a) = fa and f(b) = fb are known not
// to have the same sign.
template <class F>
double rootInBracket(F& f, double a, double b, double fa, double fb, double tol, int limit) {
    if (fa == 0) return a;
    if (fb == 0) return b;

    double u = a, v = b, fu = fa, fv = fb;
    if (u > v) {
        std::swap(u, v);
        std::swap(fu, fv);
    }
    const double s = fu > 0 ? 1.0 : (fu < 0 ? -1.0 : 0.0);
    double x = (a + b) / 2;
    for (int round = 0; round < limit; ++round) {
        if (v - u < tol) return (u + v) / 2;
        const double fx = f(x);
        const bool below = fx * s <= 0;  // the root lies below x
        if (x - u < tol) {
            if (below) return x;
            u = x;
            fu = fx;
            x = (x + v) / 2;
            continue;
        }
        if (v - x < tol) {
            if (fx * s >= 0) return x;
            v = x;
            fv = fx;
            x = (u + x) / 2;
            continue;
        }
        // Inverse quadratic interpolation through (u, Fu), (x, Fx), (v, Fv),
        // used only while it stays strictly monotone and inside the bracket.
        const bool monotone = s > 0 ? (fu > fx && fx > fv) : (fu < fx && fx < fv);
        const double d = (fu - fv) * (fu - fx) * (fv - fx);
        if (monotone && d != 0) {
            const double t = ((u - x) * fv * (fv - fx) - (v - x) * fu * (fu - fx)) * fx / d;
            if (u - x < t && t < v - x) {
                const double next = x + t;
                if (below) {
                    if (fx == 0) return x;
                    v = x;
                    fv = fx;
                } else {
                    u = x;
                    fu = fx;
                }
                x = next;
                continue;
            }
        }
        if (below) {
            v = x;
            fv = fx;
            x = (u + x) / 2;
        } else {
            u = x;
            fu = fx;
            x = (x + v) / 2;
        }
    }
    // The rounds ran out before the bracket closed (interpolation that keeps
    // taking small steps from one end does that): the bracket still held, with
    // f(u) of the sign s and f(v) not, is bisected until it is narrower than the
    // tolerance. With a tolerance below the spacing of the doubles there, or one
    // that is not positive, it ends when the midpoint equals an end, and at the
    // latest after kMaxHalvings, which bring any finite bracket down to
    // neighbouring doubles.
    constexpr int kMaxHalvings = 2100;
    for (int halving = 0; halving < kMaxHalvings && !(v - u < tol); ++halving) {
        const double mid = std::midpoint(u, v);
        if (!(mid > u && mid < v)) break;
        const double fm = f(mid);
        if (fm * s > 0) {
            u = mid;
        } else {
            if (fm == 0) return mid;
            v = mid;
        }
    }
    return std::midpoint(u, v);
}

// Id 82's solve: the tolerance and rounds of a freshly reset status record.
constexpr double kSolveTolerance = 1e-9;
constexpr int kSolveRounds = 256;

// The implicit two-diode equation in the delivered current y.
struct TwoDiodeEquation {
    double x, isc, rp, is1, n1kt, is2, n2kt, rs, il;
    double operator()(double y) const {
        const double vj = x + rs * y;
        return il - is1 * (std::exp(vj / n1kt) - 1) - is2 * (std::exp(vj / n2kt) - 1) - vj / rp - y;
    }
};

// The two-diode current at x after the corrections, or false where the model
// gives 0 because x, T or the current range is out of its domain or the range
// holds no root.
bool twoDiodeCurrent(double p[8], double extra[8], double x, double& current) {
    correctTwoDiode(p);
    if (x < -100 || x > 100) return false;
    const double t = extra[1];
    if (!(ml_within(t, ML_TEMPERATURE_LOW, ML_TEMPERATURE_HIGH))) return false;
    if (!(extra[2] >= -10 && extra[2] <= 10) || !(extra[3] >= -10 && extra[3] <= 10)) return false;
    const double kt = thermalVoltage(extra);
    const double isc = p[0], rp = p[1], is1 = p[2], n1 = p[3], is2 = p[4], n2 = p[5], rs = p[6];
    if (rs < 0.01) {
        current = is1 * (std::exp(x / (n1 * kt)) - 1) + is2 * (std::exp(x / (n2 * kt)) - 1) +
                  x / rp - isc;
        return true;
    }
    // IL makes y = ISC exactly at x = 0, so that ISC is the true short-circuit current.
    const double il = isc + isc * rs / rp + is1 * (std::exp(isc * rs / (n1 * kt)) - 1) +
                      is2 * (std::exp(isc * rs / (n2 * kt)) - 1);
    TwoDiodeEquation f{x, isc, rp, is1, n1 * kt, is2, n2 * kt, rs, il};
    // The root finder with the default tolerance and rounds of a status
    // record: the solve does not depend on the user's settings.
    const double lo = std::fmin(extra[2], extra[3]);
    const double hi = std::fmax(extra[2], extra[3]);
    const double flo = f(lo), fhi = f(hi);
    if (flo * fhi > 0) return false;
    const double y = rootInBracket(f, lo, hi, flo, fhi, kSolveTolerance, kSolveRounds);
    current = -y;
    return true;
}

double twoDiodeValue(double p[8], double extra[8], double x) {
    double current = 0;
    return twoDiodeCurrent(p, extra, x, current) ? current : 0;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kEps = std::numeric_limits<double>::epsilon();

// Fritsch-Shafer-Crowley steps (fourth order) for w + ln w = z from w, until a
// correction is below 1e-4 (at most four).
double fritschSteps(double z, double w) {
    for (int step = 0; step < 4; ++step) {
        const double r = z - w - std::log(w);
        const double wp1 = 1 + w;
        const double q = 2 * wp1 * (wp1 + (2.0 / 3) * r);
        const double correction = r * (q - r) / (wp1 * (q - 2 * r));
        w *= 1 + correction;
        if (std::fabs(correction) < 1e-4) break;
    }
    return w;
}

// The Wright omega function: the w > 0 with w + ln w = z, for real z. It is
// W(e^z) with Lambert's W, but needs no e^z, so that large z do not overflow.
// Below z = -5 Lambert's series in y = e^z is exact to the last bit. Elsewhere
// a start within 2e-5 (that series up to z = -2, polynomial fits of omega on
// [-2, 1] and [1, 10], the asymptotic series beyond, exact by itself above
// z = 1e8) is followed by Fritsch-Shafer-Crowley steps: one brings the error
// to a few units in the last place, and its correction below 1e-4 shows it.
double wrightOmega(double z) {
    if (!(z >= -2)) {
        // W(y) = sum of (-n)^(n-1) y^n / n! to the ninth power, summed in pairs
        // and powers of y^2 for a short chain (0 for z = -inf; a NaN stays NaN).
        const double y = std::exp(z);
        const double y2 = y * y, y4 = y2 * y2;
        const double low = (1 - y) + y2 * (3.0 / 2 - (8.0 / 3) * y);
        const double high =
            (125.0 / 24 - (54.0 / 5) * y) + y2 * (117649.0 / 5040 - (2097152.0 / 40320) * y);
        const double w = y * (low + y4 * (high + y4 * (43046721.0 / 362880)));
        return z < -5 ? w : fritschSteps(z, w);
    }
    if (z == std::numeric_limits<double>::infinity()) return z;
    double w;
    if (z <= 1) {
        const double t = z + 0.5;
        w = 0.4046738485459385 +
            t * (0.28808562593255127 +
                 t * (0.07299857772717146 +
                      t * (0.002371138258195536 +
                           t * (-0.001940063681353475 +
                                t * (-1.9003890903099944e-05 + t * 8.047665036106309e-05)))));
    } else if (z <= 10) {
        const double t = z - 5.5;
        w = 4.091169202271799 +
            t * (0.8035681960033041 +
                 t * (0.015502829319504403 +
                      t * (-0.0014232016063691429 +
                           t * (0.00013101149950320645 +
                                t * (-1.2744927659961917e-05 +
                                     t * (9.949902259926587e-07 +
                                          t * (4.957003132511924e-08 +
                                               t * -1.410963168892278e-08)))))));
    } else {
        const double lz = std::log(z), r = 1 / z;
        w = z - lz + lz * r * (1 + r * ((lz - 2) * 0.5 + r * (6 + lz * (2 * lz - 9)) * (1.0 / 6)));
        if (z > 1e8) return w;  // the series' error, about (ln z / z)^4, is below the last bit
    }
    return fritschSteps(z, w);
}

// e^z - 1, and e^z in `e`. Below |z| = 0.5 it is expm1's; above, e^z - 1
// loses less than two bits, and exp alone is cheaper.
double expMinusOne(double z, double& e) {
    e = std::exp(z);
    return std::fabs(z) < 0.5 ? std::expm1(z) : e - 1;
}

// Id 83 solves its equation relative to short circuit, where the junction
// voltage is Vsc = ISC RS and the current I = -ISC. With J = I + ISC and the
// junction voltage Vj = Vsc + dV, dV = x - RS J, the diode equation (light
// current IL included) reads
//     H(J) = S1 expm1(dV / a1) + S2 expm1(dV / a2) + dV / RP - J = 0,
// a = n kT, S = IS e^(Vsc / a) the diode current at short circuit. Written so,
// it holds no term larger than the diode currents at short circuit and at x:
// IL itself (IS e^(Vsc / a) among its terms) can exceed ISC by far. H is
// strictly decreasing (dH/dJ = -1 - RS g, g the diodes' and shunt's
// conductance) and convex, and H(J) + J decreases in J, so the root lies
// between any J and J + H(J).
//
// With one diode (IS2 = 0) the root has a closed form (Lambert's W). With two,
// each diode's closed form alone, with the other's constant term kept, is a
// lower bound of the root; from the larger one a few of Halley's or
// Chebyshev's steps (third order) finish.

// One diode of that equation, with what its closed form needs.
struct Diode {
    double s;          // S
    double a, ra;      // a and 1 / a
    double logFactor;  // ln(RS S / (f a)), f = 1 + RS / RP
    double e0, e1;     // E = x e1 + e0 = (x + RS k) / (f a), k = S1 + S2
    double aRs;        // a / RS
};

// The constants of one parameter set and temperature; a sweep reuses them.
struct Junction {
    double key[8];             // ISC, RP, IS1, n1, IS2, n2, RS (corrected) and T
    double isc, rs, g, f, rf;  // ISC, RS, 1 / RP, f and 1 / f
    double k;                  // S1 + S2
    double lnRatio;            // ln(S1 / S2)
    Diode d1, d2;
    // For the derivatives: e^(Vsc / a) of each diode and the conductance of
    // the diodes and the shunt at short circuit.
    double esc1, esc2, gsc;
};

// Id 83's memory of this thread: the constants of the last parameter set and
// temperature (a sweep evaluates many points with one set), and the last value
// taken with them (a fit asks for the derivatives at the point whose value it
// has just taken, so the derivatives reuse that solve instead of repeating it).
// Results are the same either way.
struct Memory {
    bool haveJunction = false;
    Junction junction{};
    bool haveValue = false;  // x and current are those of the last value with `junction`
    double x = 0, current = 0;
};
thread_local Memory memory;

// Whether the remembered constants are those of p and T. The parameters
// remembered are corrected ones, so p that equal them need no correction.
// (Compared bit for bit: a -0 for 0 only costs new constants.)
bool sameJunction(const double p[8], double t) {
    const Memory& m = memory;
    return m.haveJunction && m.junction.key[7] == t &&
           std::memcmp(m.junction.key, p, 7 * sizeof(double)) == 0;
}

// The constants of corrected parameters p at temperature t (within [1, 1300]).
const Junction& junctionFor(const double p[8], double t) {
    Memory& m = memory;
    Junction& j = m.junction;
    if (sameJunction(p, t)) return j;
    m.haveValue = false;
    for (int i = 0; i < 7; ++i) j.key[i] = p[i];
    j.key[7] = t;
    const double kt = t * ML_BOLTZMANN_EV;
    j.isc = p[0];
    j.rs = p[6];
    j.g = 1 / p[1];
    j.f = 1 + j.rs / p[1];
    j.rf = 1 / j.f;
    const double vsc = j.isc * j.rs;
    Diode* diodes[2] = {&j.d1, &j.d2};
    for (int i = 0; i < 2; ++i) {
        Diode& d = *diodes[i];
        const double is = p[2 + 2 * i];
        d.a = p[3 + 2 * i] * kt;
        d.ra = 1 / d.a;
        const double esc = std::exp(vsc / d.a);
        (i == 0 ? j.esc1 : j.esc2) = esc;
        d.s = is == 0 ? 0.0 : is * esc;
    }
    j.k = j.d1.s + j.d2.s;
    j.gsc = j.d1.s * j.d1.ra + j.d2.s * j.d2.ra + j.g;
    // The closed form's constants (RS > 0 only; RS = 0 is the explicit current).
    if (j.rs > 0) {
        for (Diode* d : diodes) {
            d->logFactor = std::log(j.rs * (d->s / j.f) / d->a);
            d->e0 = j.rs * j.k / (j.f * d->a);
            d->e1 = 1 / (j.f * d->a);
            d->aRs = d->a / j.rs;
        }
    }
    j.lnRatio = j.d2.s > 0 ? std::log(j.d1.s / j.d2.s) : 0;  // of two diodes only
    m.haveJunction = true;
    return j;
}

// H at a point, with what a step from there needs: H' = dH/dJ, its inverse,
// H'' / (2 H'), and the factor of the error that Halley's or Chebyshev's step
// t leaves, about factor t^3 (|H''' / (6 H') - (H'' / (2 H'))^2| for Halley's,
// |H''' / (6 H') - 2 (H'' / (2 H'))^2| for Chebyshev's; bounded here by the
// sum of the terms' sizes).
struct Local {
    double h, slope, inverse, half, factor;
};

// H and its derivatives where H = h and the diodes carry S1 e^(dV / a1) = d1
// and S2 e^(dV / a2) = d2.
Local localAt(const Junction& j, double h, double d1, double d2) {
    // The diodes' conductances, and their derivatives by dV.
    const double c1 = d1 * j.d1.ra, c2 = d2 * j.d2.ra;
    const double c1v = c1 * j.d1.ra, c2v = c2 * j.d2.ra;
    Local l;
    l.h = h;
    l.slope = -1 - j.rs * (c1 + c2 + j.g);
    l.inverse = 1 / l.slope;
    const double rs2 = j.rs * j.rs;
    l.half = 0.5 * rs2 * (c1v + c2v) * l.inverse;
    const double third = rs2 * j.rs * (c1v * j.d1.ra + c2v * j.d2.ra);  // -H'''
    l.factor = third * std::fabs(l.inverse) * (1.0 / 6) + 2 * l.half * l.half;
    return l;
}

// H at J, evaluated.
Local residual(const Junction& j, double x, double cur) {
    const double dv = x - j.rs * cur;
    double e1, e2 = 0;
    const double m1 = j.d1.s * expMinusOne(dv * j.d1.ra, e1);
    const double m2 = j.d2.s == 0 ? 0.0 : j.d2.s * expMinusOne(dv * j.d2.ra, e2);
    return localAt(j, m1 + m2 + dv * j.g - cur, j.d1.s * e1, j.d2.s * e2);
}

// A root of one diode's closed form: J, and that diode's current S e^(dV / a)
// there.
struct OneDiodeRoot {
    double j, diode;
    double w;  // RS u / a where J = (x / RP - k) / f + u (below); else NaN
};

// One diode with series and shunt resistance (RS > 0): the root J of
//     S e^(dV / a) + dV / RP - k - J = 0,   dV = x - RS J,   k = S1 + S2,
// in closed form. With f = 1 + RS / RP, J = (S e^(dV / a) + x / RP - k) / f, and
// u = (S / f) e^(dV / a) solves (RS u / a) e^(RS u / a) = (RS S / (f a)) e^E with
// E = (x + RS k) / (f a); so RS u / a = w = omega(L), L = ln(RS S / (f a)) + E,
// and dV / a = E - w = ln(u f / S).
// Where k is at most ISC, J = (x / RP - k) / f + u. Where it is more (diode
// currents at short circuit above ISC), that would cancel k against u: below
// w = 1 J follows from dV / a = E - w through the diode, above it through RS,
// J = (x - dV) / RS, with the logarithmic form of dV (E and w can be large).
// Where w underflows (RS next to 0), dV / a is E.
OneDiodeRoot oneDiodeRoot(const Junction& j, const Diode& d, double x) {
    const double e = x * d.e1 + d.e0;
    const double l = d.logFactor + e;
    double ev;
    if (l < -600)
        return {(d.s * expMinusOne(e, ev) + x * j.g + (d.s - j.k)) * j.rf, d.s * ev, kNaN};
    const double w = wrightOmega(l);
    const double u = w * d.aRs;
    const double diode = u * j.f;
    if (j.k <= j.isc) return {(x * j.g - j.k) * j.rf + u, diode, w};
    if (w < 1) return {(d.s * expMinusOne(e - w, ev) + x * j.g + (d.s - j.k)) * j.rf, diode, kNaN};
    return {(x - d.a * std::log(diode / d.s)) / j.rs, diode, kNaN};
}

// Whether a step to `next` ends the iteration: the error it leaves, about
// factor step^3, is below a unit in the last place of max(|J|, ISC), and so is
// the step's own rounding (a step far larger than J and ISC, towards J = 0
// with ISC = 0, is followed by another).
bool settles(const Local& at, double step, double next, double isc) {
    const double t = std::fabs(step);
    const double scale = std::max(std::fabs(next), isc);
    return t <= 4 * scale && (at.factor * t * t * t <= kEps * scale || t <= kEps * scale);
}

// The root of H from `start`, where H and its derivatives are `at`, by
// Chebyshev's step (third order like Halley's, without its division: Newton's
// times 1 - newton H'' / (2 H')) or, where that correction is not small,
// Halley's (Newton's divided by 1 + newton H'' / (2 H'), which leaves a
// smaller error there); far from the root by Newton's own. Steps that leave
// the bracket (the root lies between any J and J + H(J)) are replaced by its
// midpoint. NaN when H overflows or the steps do not settle.
double refineJ(const Junction& j, double x, double start, Local at) {
    double cur = start;
    if (!std::isfinite(at.h)) return kNaN;
    double lo = std::min(cur, cur + at.h), hi = std::max(cur, cur + at.h);
    for (int round = 0; round < 64; ++round) {
        if (at.h == 0) return cur;
        if (!std::isfinite(at.h + at.slope + at.factor)) return kNaN;
        if (at.h > 0)
            lo = std::max(lo, cur);
        else
            hi = std::min(hi, cur);
        const double newton = -at.h * at.inverse;
        const double correction = newton * at.half;
        const double step = std::fabs(correction) < 0.01  ? newton * (1 - correction)
                            : std::fabs(correction) < 0.5 ? newton / (1 + correction)
                                                          : newton;
        const double next = cur + step;
        if (next >= lo && next <= hi) {
            if (settles(at, step, next, j.isc)) return next;
            cur = next;
        } else {
            cur = std::midpoint(lo, hi);
            if (hi - lo <= 4 * kEps * std::max(std::fabs(lo), std::fabs(hi))) return cur;
        }
        at = residual(j, x, cur);
    }
    return kNaN;
}

// J at x for RS > 0.
double solveJ(const Junction& j, double x) {
    if (j.d2.s == 0) {
        const double root = oneDiodeRoot(j, j.d1, x).j;
        // With a diode current at short circuit above ISC, the closed form is
        // confirmed by the iteration.
        return j.k <= j.isc ? root : refineJ(j, x, root, residual(j, x, root));
    }
    // Two diodes: with the constant term S1 + S2, each diode alone gives a
    // lower bound of the root (H exceeds that one-diode function by the other
    // diode's S e^(dV / a) > 0). The larger bound is that of the diode carrying
    // more current at the other's bound; the first guess is the diode carrying
    // more at dV = x.
    const bool firstIs1 = j.lnRatio + x * (j.d1.ra - j.d2.ra) >= 0;
    const Diode* b = firstIs1 ? &j.d1 : &j.d2;
    const Diode* o = firstIs1 ? &j.d2 : &j.d1;
    // The other diode's current at the bound, S e^(dV / a) of that diode. Where
    // J = (x / RP - k) / f + u, dV = (x + RS k) / f - RS u, and it is
    // S e^E e^(-s) with E = (x + RS k) / (f a) and s = RS u / a = w a_b / a.
    // Where the bound's w is small (Lambert's series, L below -5, w below
    // 0.0067), the first factor is taken beside the bound, not after it, and
    // for s below 0.01 the second is its series to s^6, exact to the last bit.
    const bool smallW = b->logFactor + x * b->e1 + b->e0 < -5;
    const double early = smallW ? std::exp(x * o->e1 + o->e0) : 0.0;
    OneDiodeRoot bound = oneDiodeRoot(j, *b, x);
    const double s = bound.w * b->a * o->ra;
    double other;
    if (smallW && s < 0.01) {
        const double s2 = s * s;
        const double es = (1 - s) + s2 * ((0.5 - s * (1.0 / 6)) +
                                          s2 * ((1.0 / 24 - s * (1.0 / 120)) + s2 * (1.0 / 720)));
        other = o->s * early * es;
    } else {
        other = o->s * std::exp((x - j.rs * bound.j) * o->ra);
    }
    if (other > bound.diode) {
        std::swap(b, o);
        bound = oneDiodeRoot(j, *b, x);
        other = o->s * std::exp((x - j.rs * bound.j) * o->ra);
    }
    // With diode currents at short circuit above ISC the closed form is less
    // exact than H's evaluation: the iteration starts from H evaluated.
    if (j.k > j.isc) return refineJ(j, x, bound.j, residual(j, x, bound.j));
    // Otherwise H at the bound is the other diode's S e^(dV / a) there.
    const bool bIs1 = b == &j.d1;
    const Local at = localAt(j, other, bIs1 ? bound.diode : other, bIs1 ? other : bound.diode);
    // Where the other diode adds little, one of Chebyshev's steps finishes: the
    // usual case, taken here without the bracket's bookkeeping.
    const double newton = -at.h * at.inverse;
    const double correction = newton * at.half;
    if (std::fabs(correction) < 0.01) {
        const double step = newton * (1 - correction);
        const double next = bound.j + step;
        if (settles(at, step, next, j.isc)) return next;
    }
    return refineJ(j, x, bound.j, at);
}

// The current at x of the junction's parameters p: NaN where the equation
// cannot be solved (overflow). RS = 0 gives the explicit current.
double junctionCurrent(const Junction& j, const double p[8], double x) {
    double current;
    if (j.rs == 0) {
        double e;
        const double d2 = p[4] == 0 ? 0.0 : p[4] * expMinusOne(x / j.d2.a, e);
        current = p[2] * expMinusOne(x / j.d1.a, e) + d2 + x / p[1] - j.isc;
    } else {
        current = solveJ(j, x) - j.isc;
    }
    return std::isfinite(current) ? current : kNaN;
}

// Id 83's value: the current after the corrections, NaN outside the domain (x
// in [-100, 100] V, T in [1, 1300] K) or where the equation cannot be solved.
// It is remembered for the derivatives.
double twoDiodeAllValue(double p[8], const double extra[8], double x) {
    const double t = extra[1];
    const double limit = ml_model_current_limit(extra);
    if (!(ml_within(t, ML_TEMPERATURE_LOW, ML_TEMPERATURE_HIGH))) {
        correctTwoDiodeAll(p, limit);
        return kNaN;
    }
    // A string of cells in series: each diode's thermal voltage is that of
    // the whole string, as at a temperature Ns times T.
    const double te = t * cellsInSeries(extra);
    const Junction* j = &memory.junction;
    // (A remembered junction holds corrected values; only ISC's correction
    // depends on the limit, which may have changed since.)
    if (!sameJunction(p, te) || !(p[0] <= limit)) {
        correctTwoDiodeAll(p, limit);
        j = &junctionFor(p, te);
    }
    if (!(x >= -100 && x <= 100)) return kNaN;
    const double current = junctionCurrent(*j, p, x);
    memory.haveValue = true;
    memory.x = x;
    memory.current = current;
    return current;
}

// Id 83's derivatives. With the delivered current y = -I, Vj = x + RS y and
//     F(y; p) = IL(p) - IS1 (exp(Vj / (n1 kT)) - 1) - IS2 (exp(Vj / (n2 kT)) - 1)
//               - Vj / RP - y = 0,
// dI/dp = (dF/dp) / (dF/dy) = -(dF/dp) / (1 + RS G(Vj)), where
//     G(V) = IS1 exp(V / (n1 kT)) / (n1 kT) + IS2 exp(V / (n2 kT)) / (n2 kT) + 1 / RP
// is the diodes' and shunt's conductance at junction voltage V, and dF/dp holds
// y fixed and includes dIL/dp (IL depends on the parameters through the
// junction voltage ISC RS at short circuit). All seven are NaN where the value
// is.
// The derivatives at x where the current of the junction's parameters p is
// `current` (finite).
void derivativesAt(const Junction& j, const double p[8], double x, double current, double d[8]) {
    const double isc = p[0], rp = p[1], is1 = p[2], n1 = p[3], is2 = p[4], n2 = p[5], rs = p[6];
    const double y = -current;
    const double vj = x + rs * y;
    const double vsc = isc * rs;  // junction voltage at short circuit
    // Divided as e^(Vsc / a) was, so that e1 = s1 where Vj = Vsc.
    const double e1 = std::exp(vj / j.d1.a);
    const double e2 = is2 == 0 ? 0.0 : std::exp(vj / j.d2.a);
    const double s1 = j.esc1, s2 = j.esc2;
    const double g = is1 * e1 * j.d1.ra + is2 * e2 * j.d2.ra + j.g;
    const double gsc = j.gsc;
    const double scale = -1 / (1 + rs * g);
    d[0] = scale * (1 + rs * gsc);
    d[1] = scale * (vj - vsc) / (rp * rp);
    d[2] = scale * (s1 - e1);
    d[3] = scale * is1 * (vj * e1 - vsc * s1) * j.d1.ra / n1;
    // At IS2 = 0 the slope with which the current leaves it needs e2 itself.
    const double e2slope = is2 == 0 ? std::exp(vj / j.d2.a) : e2;
    d[4] = scale * (s2 - e2slope);
    d[5] = scale * is2 * (vj * e2 - vsc * s2) * j.d2.ra / n2;
    d[6] = scale * (isc * gsc - y * g);
}

void nanDerivatives(double d[8]) {
    for (int i = 0; i < 7; ++i) d[i] = kNaN;
}

void twoDiodeDerivatives(double p[8], double d[8], const double extra[8], double x) {
    correctTwoDiodeAll(p, ml_model_current_limit(extra));
    const double t = extra[1];
    const double te = t * cellsInSeries(extra);
    if (!(ml_within(t, ML_TEMPERATURE_LOW, ML_TEMPERATURE_HIGH) && x >= -100 && x <= 100)) {
        nanDerivatives(d);
        return;
    }
    const bool remembered = sameJunction(p, te) && memory.haveValue && memory.x == x;
    const Junction& j = junctionFor(p, te);
    const double current = remembered ? memory.current : junctionCurrent(j, p, x);
    if (std::isnan(current)) {
        nanDerivatives(d);
        return;
    }
    derivativesAt(j, p, x, current, d);
}

// Id 83's value and derivatives from one solve.
double twoDiodeAllBoth(double p[8], double d[8], const double extra[8], double x) {
    const double current = twoDiodeAllValue(p, extra, x);
    if (std::isnan(current)) {
        correctTwoDiodeAll(p, ml_model_current_limit(extra));
        nanDerivatives(d);
        return current;
    }
    // The value found the junction of p (corrected) in the memory.
    derivativesAt(memory.junction, p, x, current, d);
    return current;
}

}  // namespace

double ml_model_value(int model_id, double params[8], int param_count, double extra[8], double x) {
    if (params == nullptr || param_count > 8) return 0;
    switch (model_id) {
        case ML_MODEL_EXP:
            if (params[2] < 0) params[2] = 1;
            return params[0] + params[1] * std::exp(params[2] * x);
        case ML_MODEL_ONE_DIODE: {
            if (extra == nullptr) return 0;
            extra[0] = x;
            correctOneDiode(params);
            if (x < -100 || x > 100) return 0;
            const double kt = thermalVoltage(extra);
            return params[2] * (std::exp(x / (params[3] * kt)) - 1) + x / params[1] - params[0];
        }
        case ML_MODEL_TWO_DIODE:
            if (extra == nullptr) return 0;
            extra[0] = x;
            return twoDiodeValue(params, extra, x);
        case ML_MODEL_TWO_DIODE_ALL:
            if (extra == nullptr) return 0;
            extra[0] = x;
            return twoDiodeAllValue(params, extra, x);
        default:
            return 0;
    }
}

void ml_model_derivatives(int model_id, double params[8], double derivs[8], int param_count,
                          double extra[8], double x) {
    if (params == nullptr || derivs == nullptr || param_count > 8) return;
    switch (model_id) {
        case ML_MODEL_EXP: {
            if (params[2] < 0) params[2] = 1;
            const double e = std::exp(params[2] * x);
            derivs[0] = 1;
            derivs[1] = e;
            derivs[2] = params[1] * x * e;
            return;
        }
        case ML_MODEL_ONE_DIODE:
        case ML_MODEL_TWO_DIODE: {
            if (extra == nullptr || x < -100 || x > 100) return;
            correctOneDiode(params);
            extra[0] = x;
            const double kt = thermalVoltage(extra);
            const double rp = params[1], is1 = params[2], n1 = params[3];
            const double e = std::exp(x / (n1 * kt));
            derivs[0] = -1;
            derivs[1] = -x / (rp * rp);
            derivs[2] = e - 1;
            derivs[3] = -(x / (n1 * n1 * kt)) * is1 * e;
            return;
        }
        case ML_MODEL_TWO_DIODE_ALL:
            if (extra == nullptr) return;
            extra[0] = x;
            twoDiodeDerivatives(params, derivs, extra, x);
            return;
        default:
            return;
    }
}

double ml_model_value_derivatives(int model_id, double params[8], double derivs[8],
                                  int param_count, double extra[8], double x) {
    if (model_id == ML_MODEL_TWO_DIODE_ALL && params != nullptr && derivs != nullptr &&
        extra != nullptr && param_count <= 8) {
        extra[0] = x;
        return twoDiodeAllBoth(params, derivs, extra, x);
    }
    const double f = ml_model_value(model_id, params, param_count, extra, x);
    ml_model_derivatives(model_id, params, derivs, param_count, extra, x);
    return f;
}

double ml_find_root(ml_root_function f, void* context, ml_status& status, double a, double b) {
    if (f == nullptr) return 0;
    const double fa = f(a, context);
    const double fb = f(b, context);
    if (status.code != 0) return 0;
    status.code = 0;
    if (fa * fb > 0) {
        status.code = 1;
        return 0;
    }
    auto g = [f, context](double t) { return f(t, context); };
    const double root =
        rootInBracket(g, a, b, fa, fb, status.tolerance, status.iteration_limit);
    status.code = 0;
    return root;
}
