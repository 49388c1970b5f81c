#include "libmath/ml_model.h"

#include <cmath>
#include <numeric>
#include <utility>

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

void correctOneDiode(double p[8]) {
    replaceOutside(p[0], 0, 10, 0);          // ISC
    replaceOutside(p[1], 0.001, 1e15, 1e6);  // RP
    clampTo(p[2], 1e-42, 1);                 // IS1
    replaceOutside(p[3], 1, 20, 1);          // n1
}

void correctTwoDiode(double p[8]) {
    correctOneDiode(p);
    clampTo(p[4], 1e-42, 1);           // IS2
    replaceOutside(p[5], 1, 20, 1);    // n2
    replaceOutside(p[6], 0, 1e13, 1);  // RS
}

double thermalVoltage(const double extra[8]) {
    return extra[1] * ML_BOLTZMANN_EV;
}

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
    if (!(t >= 1 && t <= 1300)) return false;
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
    // A status record of its own: the solve does not depend on the user's settings.
    ml_status own;
    ml_status_reset(own);
    const double lo = std::fmin(extra[2], extra[3]);
    const double hi = std::fmax(extra[2], extra[3]);
    const double y = ml_find_root(f, own, lo, hi);
    if (own.code != 0) return false;
    current = -y;
    return true;
}

double twoDiodeValue(double p[8], double extra[8], double x) {
    double current = 0;
    return twoDiodeCurrent(p, extra, x, current) ? current : 0;
}

// Id 83's derivatives. With the delivered current y = -I, Vj = x + RS y and
//     F(y; p) = IL(p) - IS1 (exp(Vj / (n1 kT)) - 1) - IS2 (exp(Vj / (n2 kT)) - 1)
//               - Vj / RP - y = 0,
// dI/dp = (dF/dp) / (dF/dy) = -(dF/dp) / (1 + RS G(Vj)), where
//     G(V) = IS1 exp(V / (n1 kT)) / (n1 kT) + IS2 exp(V / (n2 kT)) / (n2 kT) + 1 / RP
// is the diodes' and shunt's conductance at junction voltage V, and dF/dp holds
// y fixed and includes dIL/dp (IL depends on the parameters through the
// junction voltage ISC RS at short circuit).
// The last id-83 evaluation of this thread: a fit asks for the derivatives at
// the point whose value it has just taken, so the derivatives reuse that solve
// instead of repeating it (the result is the same either way).
struct LastSolve {
    bool valid = false;
    double p[7], t, lo, hi, x;
    bool ok;
    double current;
};
thread_local LastSolve lastSolve;

bool sameSolve(const double p[8], const double extra[8], double x) {
    const LastSolve& c = lastSolve;
    if (!c.valid || c.x != x || c.t != extra[1] || c.lo != extra[2] || c.hi != extra[3])
        return false;
    for (int i = 0; i < 7; ++i)
        if (c.p[i] != p[i]) return false;
    return true;
}

// Id 83's value: id 82's, remembered for the derivatives.
double twoDiodeAllValue(double p[8], double extra[8], double x) {
    double current = 0;
    const bool ok = twoDiodeCurrent(p, extra, x, current);
    LastSolve& c = lastSolve;
    for (int i = 0; i < 7; ++i) c.p[i] = p[i];
    c.t = extra[1];
    c.lo = extra[2];
    c.hi = extra[3];
    c.x = x;
    c.ok = ok;
    c.current = current;
    c.valid = true;
    return ok ? current : 0;
}

void twoDiodeDerivatives(double p[8], double d[8], double extra[8], double x) {
    double current = 0;
    correctTwoDiode(p);
    bool ok;
    if (sameSolve(p, extra, x)) {
        ok = lastSolve.ok;
        current = lastSolve.current;
    } else {
        ok = twoDiodeCurrent(p, extra, x, current);
    }
    if (!ok) {
        for (int i = 0; i < 7; ++i) d[i] = 0;
        return;
    }
    const double kt = thermalVoltage(extra);
    const double isc = p[0], rp = p[1], is1 = p[2], n1 = p[3], is2 = p[4], n2 = p[5];
    // The explicit form below 0.01 ohm is the implicit current at RS = 0.
    const double rs = p[6] < 0.01 ? 0.0 : p[6];
    const double y = -current;
    const double vj = x + rs * y;
    const double vsc = isc * rs;  // junction voltage at short circuit
    const double n1kt = n1 * kt, n2kt = n2 * kt;
    const double e1 = std::exp(vj / n1kt), e2 = std::exp(vj / n2kt);
    const double s1 = std::exp(vsc / n1kt), s2 = std::exp(vsc / n2kt);
    const double g = is1 * e1 / n1kt + is2 * e2 / n2kt + 1 / rp;
    const double gsc = is1 * s1 / n1kt + is2 * s2 / n2kt + 1 / rp;
    const double scale = -1 / (1 + rs * g);
    d[0] = scale * (1 + rs * gsc);
    d[1] = scale * (vj - vsc) / (rp * rp);
    d[2] = scale * (s1 - e1);
    d[3] = scale * is1 * (vj * e1 - vsc * s1) / (n1 * n1kt);
    d[4] = scale * (s2 - e2);
    d[5] = scale * is2 * (vj * e2 - vsc * s2) / (n2 * n2kt);
    d[6] = scale * (isc * gsc - y * g);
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
    if (fa == 0) return a;
    if (fb == 0) return b;

    const double tol = status.tolerance;
    const int limit = status.iteration_limit;
    double u = a, v = b, fu = fa, fv = fb;
    if (u > v) {
        std::swap(u, v);
        std::swap(fu, fv);
    }
    const double s = fu > 0 ? 1.0 : (fu < 0 ? -1.0 : 0.0);
    double x = (a + b) / 2;
    for (int round = 0; round < limit; ++round) {
        if (v - u < tol) return (u + v) / 2;
        const double fx = f(x, context);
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
        const double fm = f(mid, context);
        if (fm * s > 0) {
            u = mid;
        } else {
            if (fm == 0) return mid;
            v = mid;
        }
    }
    status.code = 0;
    return std::midpoint(u, v);
}
