// The two-diode fits and the model 82 curve side by side with a peer: MINPACK's
// Levenberg-Marquardt (cminpack's lmder with the analytic Jacobian, and lmdif
// with a forward-difference one) on a model whose current is solved per point
// by Brent's bracketing method (zeroin).
//
// Data: a reference cell (ISC 0.76 A, RP 60 ohm, IS1 1e-7 A, n1 1.4, IS2 2e-6 A,
// n2 2, RS 0.04 ohm, 306.15 K) from -0.2 V to 0.66 V, 26 or 512 points, with
// Gaussian noise of 1 mA from a fixed seed. Every fit starts from ISC read from
// the data at 0 V, RP 100 ohm, IS1 1e-8 A, n1 1.3, IS2 1e-6 A, n2 2, RS
// 0.01 ohm; one diode with RS holds IS2 at 0 and n2 fixed.
//
// The program's fit is ml_fit_levmarq on model 83, as the fitting session
// calls it (256 iterations at most, damping 10, tolerance 1e-9). The peer
// minimises the same sum of squares over the same model (the light current
// that makes I(0) = -ISC), ftol = xtol = 1e-9, at most 100 (lmder) or 200
// (lmdif) evaluations per parameter plus one, MINPACK's own scaling.
//
// The model 82 curve: 512 points of ml_model_value(82) from -0.2 V to 0.6 V
// (bracket -10..10 A, tolerance 1e-9) against zeroin on the same equation,
// bracket and tolerance.
//
// Each round times every case once for the program and once for each peer
// (repeating a call until about 20 ms of this thread's CPU time have passed)
// and prints the ratios program / peer; the end gives the medians over the
// rounds. The machine may be shared: the ratios of one round are what
// compares. Options:
// --rounds=N (7); other arguments (Google Benchmark's) are ignored.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <cminpack.h>
#include <time.h>

#include "libmath/ml_fit.h"
#include "libmath/ml_model.h"

namespace {

volatile double sink;  // keeps the curves' sums alive

constexpr double kTemperature = 306.15;
constexpr double kTruth[7] = {0.76, 60, 1e-7, 1.4, 2e-6, 2, 0.04};

struct Data {
    std::vector<double> v, i;
    double isc;  // from the data at 0 V
};

// Gaussian numbers from a fixed seed (Box-Muller, so the same everywhere).
struct Gaussian {
    std::mt19937_64 engine{20240521};
    double next() {
        const double u1 = (static_cast<double>(engine() >> 11) + 0.5) * 0x1p-53;
        const double u2 = (static_cast<double>(engine() >> 11) + 0.5) * 0x1p-53;
        return std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
};

Data makeData(int n, double sigma = 1e-3) {
    Data d;
    Gaussian noise;
    for (int k = 0; k < n; ++k) {
        const double v = -0.2 + 0.86 * k / (n - 1);
        double p[8] = {kTruth[0], kTruth[1], kTruth[2], kTruth[3], kTruth[4], kTruth[5], kTruth[6], 0};
        double e[8] = {0, kTemperature, -10, 10, 1.12, 0, 0, 0};
        d.v.push_back(v);
        d.i.push_back(ml_model_value(ML_MODEL_TWO_DIODE_ALL, p, 7, e, v) + sigma * noise.next());
    }
    // ISC: the current at 0 V, linear between the points around it.
    for (int k = 1; k < n; ++k) {
        if (d.v[k] >= 0) {
            const double t = (0 - d.v[k - 1]) / (d.v[k] - d.v[k - 1]);
            d.isc = -(d.i[k - 1] + t * (d.i[k] - d.i[k - 1]));
            break;
        }
    }
    return d;
}

// --- the peer's model: zeroin per point -------------------------------------

// Brent's zeroin (R. P. Brent, Algorithms for Minimization without
// Derivatives, 1973): a root of f in [a, b] where f(a) and f(b) differ in sign.
template <class F>
double zeroin(F&& f, double a, double b, double tol) {
    constexpr double eps = 2.220446049250313e-16;
    double fa = f(a), fb = f(b);
    if (fa == 0) return a;
    if (fb == 0) return b;
    double c = a, fc = fa, d = b - a, e = d;
    for (int iter = 0; iter < 200; ++iter) {
        if ((fb > 0) == (fc > 0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = 2 * eps * std::fabs(b) + 0.5 * tol;
        const double xm = 0.5 * (c - b);
        if (std::fabs(xm) <= tol1 || fb == 0) return b;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            double p, q, r;
            const double s = fb / fa;
            if (a == c) {
                p = 2 * xm * s;
                q = 1 - s;
            } else {
                q = fa / fc;
                r = fb / fc;
                p = s * (2 * xm * q * (q - r) - (b - a) * (r - 1));
                q = (q - 1) * (r - 1) * (s - 1);
            }
            if (p > 0) q = -q;
            p = std::fabs(p);
            if (2 * p < std::min(3 * xm * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = xm;
                e = d;
            }
        } else {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol1 ? d : (xm > 0 ? tol1 : -tol1);
        fb = f(b);
    }
    return b;
}

// The two-diode cell with the light current that makes I(0) = -ISC; current I
// positive into the device, junction voltage V - RS I.
struct Cell {
    double isc, rp, is1, n1kt, is2, n2kt, rs, il;
    Cell(const double* p, double kt)
        : isc(p[0]), rp(p[1]), is1(p[2]), n1kt(p[3] * kt), is2(p[4]), n2kt(p[5] * kt), rs(p[6]) {
        const double vsc = isc * rs;
        il = isc + vsc / rp + is1 * std::expm1(vsc / n1kt) + is2 * std::expm1(vsc / n2kt);
    }
    // h(I) = diodes + shunt - IL - I, decreasing in I.
    double h(double v, double i) const {
        const double vj = v - rs * i;
        return is1 * std::expm1(vj / n1kt) + is2 * std::expm1(vj / n2kt) + vj / rp - il - i;
    }
    // The current at v: zeroin within a bracket that always holds the root,
    // from 0 to the current without series resistance, i0 (h(0) = i0 and
    // h(i0) has the other sign).
    double current(double v) const {
        const double i0 = is1 * std::expm1(v / n1kt) + is2 * std::expm1(v / n2kt) + v / rp - il;
        if (i0 == 0) return 0;
        return zeroin([&](double i) { return h(v, i); }, std::min(i0, 0.0), std::max(i0, 0.0),
                      1e-14);
    }
    // dI/dp for the seven parameters at v, where the current is i.
    void derivatives(double v, double i, double* d) const {
        const double vj = v - rs * i, vsc = isc * rs;
        const double e1 = std::exp(vj / n1kt), e2 = std::exp(vj / n2kt);
        const double s1 = std::exp(vsc / n1kt), s2 = std::exp(vsc / n2kt);
        const double g = is1 * e1 / n1kt + is2 * e2 / n2kt + 1 / rp;
        const double gsc = is1 * s1 / n1kt + is2 * s2 / n2kt + 1 / rp;
        const double scale = 1 / (1 + rs * g);  // dI = scale * (dh/dp at fixed I)
        const double n1 = n1kt / (kTemperature * ML_BOLTZMANN_EV);
        const double n2 = n2kt / (kTemperature * ML_BOLTZMANN_EV);
        d[0] = -scale * (1 + rs * gsc);
        d[1] = -scale * (vj - vsc) / (rp * rp);
        d[2] = scale * (e1 - s1);
        d[3] = -scale * is1 * (vj * e1 - vsc * s1) / (n1 * n1kt);
        d[4] = scale * (e2 - s2);
        d[5] = -scale * is2 * (vj * e2 - vsc * s2) / (n2 * n2kt);
        d[6] = -scale * (i * g + isc * gsc);
    }
};

constexpr double kKt = kTemperature * ML_BOLTZMANN_EV;

// The peer steps the shunt as the conductance 1 / RP and the saturation
// currents by their logarithms (with RP itself it runs off to negative RP).
struct PeerProblem {
    const Data* data;
    double full[7];   // every parameter; the free ones come from x
    int index[7];     // the parameter of each x entry
    int evaluations;  // model sweeps (values and Jacobians)
};

double toStepped(int parameter, double a) {
    if (parameter == 1) return 1 / a;
    if (parameter == 2 || parameter == 4) return std::log(a);
    return a;
}

double fromStepped(int parameter, double x) {
    if (parameter == 1) return 1 / x;
    if (parameter == 2 || parameter == 4) return std::exp(x);
    return x;
}

void fullParameters(PeerProblem& p, const double* x, int n, double* out) {
    std::copy(p.full, p.full + 7, out);
    for (int k = 0; k < n; ++k) out[p.index[k]] = fromStepped(p.index[k], x[k]);
}

int peerResiduals(void* context, int m, int n, const double* x, double* fvec, int) {
    auto& p = *static_cast<PeerProblem*>(context);
    double a[7];
    fullParameters(p, x, n, a);
    const Cell cell(a, kKt);
    for (int k = 0; k < m; ++k) fvec[k] = cell.current(p.data->v[k]) - p.data->i[k];
    ++p.evaluations;
    return 0;
}

int peerWithJacobian(void* context, int m, int n, const double* x, double* fvec, double* fjac,
                     int ldfjac, int iflag) {
    auto& p = *static_cast<PeerProblem*>(context);
    if (iflag == 1) return peerResiduals(context, m, n, x, fvec, iflag);
    double a[7];
    fullParameters(p, x, n, a);
    const Cell cell(a, kKt);
    for (int k = 0; k < m; ++k) {
        const double v = p.data->v[k];
        double d[7];
        cell.derivatives(v, cell.current(v), d);
        d[1] *= -a[1] * a[1];  // by 1 / RP
        d[2] *= a[2];          // by ln IS1
        d[4] *= a[4];          // by ln IS2
        for (int j = 0; j < n; ++j) fjac[k + j * ldfjac] = d[p.index[j]];
    }
    return 0;
}

// --- the fits ---------------------------------------------------------------

struct Outcome {
    double chi2 = NAN;  // sum of squared residuals at the end
    int count = 0;      // iterations (program) or evaluations (peer)
    bool converged = false;
};

void startValues(const Data& d, bool twoDiodes, double a[8], int free[8]) {
    const double start[8] = {d.isc, 100, 1e-8, 1.3, twoDiodes ? 1e-6 : 0.0, 2, 0.01, 0};
    std::copy(start, start + 8, a);
    for (int k = 0; k < 8; ++k) free[k] = k < 7;
    if (!twoDiodes) free[4] = free[5] = 0;
}

double sumOfSquares(const Data& d, const double* a) {
    const Cell cell(a, kKt);
    double sum = 0;
    for (size_t k = 0; k < d.v.size(); ++k) {
        const double r = cell.current(d.v[k]) - d.i[k];
        sum += r * r;
    }
    return sum;
}

Outcome projectFit(const Data& d, bool twoDiodes, double* result = nullptr) {
    double a[8], s[8] = {};
    int free[8];
    startValues(d, twoDiodes, a, free);
    const std::vector<double> w(d.v.size(), 1.0);
    double extra[8] = {0, kTemperature, -10, 10, 1.12, 0, 0, 0};
    int iterations = 256;
    double lambda = 10;
    ml_status status;
    ml_status_reset(status);
    status.show_progress = 0;
    ml_fit_levmarq(ML_MODEL_TWO_DIODE_ALL, d.v.data(), d.i.data(), w.data(),
                   static_cast<int>(d.v.size()), a, s, free, 7, extra, iterations, lambda, status);
    Outcome o;
    o.converged = status.code == 0 && ml_status_message(status) == u"Done.";
    o.count = iterations;
    if (result) std::copy(a, a + 7, result);
    return o;
}

Outcome peerFit(const Data& d, bool twoDiodes, bool analytic, double* result = nullptr) {
    PeerProblem p{&d, {}, {}, 0};
    double a[8];
    int free[8];
    startValues(d, twoDiodes, a, free);
    std::copy(a, a + 7, p.full);
    int n = 0;
    double x[7];
    for (int k = 0; k < 7; ++k)
        if (free[k]) {
            p.index[n] = k;
            x[n++] = toStepped(k, a[k]);
        }
    const int m = static_cast<int>(d.v.size());
    std::vector<double> fvec(m), fjac(static_cast<size_t>(m) * n), wa4(m);
    double diag[7], qtf[7], wa1[7], wa2[7], wa3[7];
    int ipvt[7], nfev = 0, njev = 0;
    int info;
    if (analytic) {
        info = lmder(peerWithJacobian, &p, m, n, x, fvec.data(), fjac.data(), m, 1e-9, 1e-9, 0,
                     100 * (n + 1), diag, 1, 100, 0, &nfev, &njev, ipvt, qtf, wa1, wa2, wa3,
                     wa4.data());
    } else {
        info = lmdif(peerResiduals, &p, m, n, x, fvec.data(), 1e-9, 1e-9, 0, 200 * (n + 1), 0,
                     diag, 1, 100, 0, &nfev, fjac.data(), m, ipvt, qtf, wa1, wa2, wa3, wa4.data());
    }
    Outcome o;
    o.converged = info >= 1 && info <= 4;
    o.count = nfev;
    if (result) fullParameters(p, x, n, result);
    return o;
}

// --- timing -----------------------------------------------------------------

// The CPU time of this thread in seconds: on a machine shared with other
// work it counts what the calls themselves take, not the time others ran.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Seconds per call: the call repeated until about 20 ms have passed.
double timePerCall(const std::function<void()>& call) {
    int repeats = 0;
    const double start = threadSeconds();
    double elapsed = 0;
    do {
        call();
        ++repeats;
        elapsed = threadSeconds() - start;
    } while (elapsed < 0.02);
    return elapsed / repeats;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Case {
    std::string name;
    std::function<void()> project, lmder, lmdif;  // lmdif empty for the curve
    std::vector<double> tProject, tLmder, tLmdif;
};

std::string describe(const Outcome& o, const char* unit) {
    char text[96];
    std::snprintf(text, sizeof text, "%s, %d %s, chi2 %.6e", o.converged ? "converged" : "NOT converged",
                  o.count, unit, o.chi2);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[k] + 9));

    const Data d26 = makeData(26), d512 = makeData(512);
    std::vector<Case> cases;
    for (const Data* d : {&d26, &d512}) {
        for (bool two : {false, true}) {
            const std::string name = std::string(two ? "two diodes" : "one diode with RS") + ", " +
                                     std::to_string(d->v.size()) + " points";
            // What each fit reaches, once, outside the timing.
            double a[7];
            Outcome o = projectFit(*d, two, a);
            o.chi2 = sumOfSquares(*d, a);
            std::printf("%-30s program: %s\n", name.c_str(), describe(o, "iterations").c_str());
            o = peerFit(*d, two, true, a);
            o.chi2 = sumOfSquares(*d, a);
            std::printf("%-30s lmder:   %s\n", "", describe(o, "evaluations").c_str());
            o = peerFit(*d, two, false, a);
            o.chi2 = sumOfSquares(*d, a);
            std::printf("%-30s lmdif:   %s\n", "", describe(o, "evaluations").c_str());
            cases.push_back({name, [d, two] { projectFit(*d, two); },
                             [d, two] { peerFit(*d, two, true); },
                             [d, two] { peerFit(*d, two, false); }, {}, {}, {}});
        }
    }
    // The model 82 curve: 512 points of a cell from -0.2 V to 0.6 V.
    {
        const double cell[7] = {0.76, 50, 3e-7, 1.5, 1e-6, 2, 0.036};
        constexpr double kT306 = 306 * ML_BOLTZMANN_EV;
        auto project = [cell] {
            double sum = 0;
            for (int k = 0; k < 512; ++k) {
                double p[8] = {cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], cell[6], 0};
                double e[8] = {0, 306, -10, 10, 1.12, 0, 0, 0};
                sum += ml_model_value(ML_MODEL_TWO_DIODE, p, 7, e, -0.2 + 0.8 * k / 511);
            }
            sink = sum;
        };
        auto peer = [cell] {
            const Cell c(cell, kT306);
            double sum = 0;
            for (int k = 0; k < 512; ++k) {
                const double v = -0.2 + 0.8 * k / 511;
                sum += zeroin([&](double i) { return c.h(v, i); }, -10, 10, 1e-9);
            }
            sink = sum;
        };
        cases.push_back({"model 82 curve, 512 points", project, peer, {}, {}, {}, {}});
    }

    // The iterations of the 512-point fits as the noise grows.
    std::printf("\n512 points, noise (A)        program iterations   lmder evaluations\n");
    for (double sigma : {1e-5, 1e-4, 1e-3, 3e-3, 1e-2}) {
        const Data noisy = makeData(512, sigma);
        for (bool two : {false, true}) {
            const Outcome o = projectFit(noisy, two), q = peerFit(noisy, two, true);
            std::printf("%-7g %-20s %8d%-13s %8d%s\n", sigma, two ? "two diodes" : "one diode with RS",
                        o.count, o.converged ? "" : " (stopped)", q.count,
                        q.converged ? "" : " (stopped)");
        }
    }

    std::printf("\nround  case                            program/lmder  program/lmdif\n");
    for (int r = 0; r < rounds; ++r) {
        for (Case& c : cases) {
            c.tProject.push_back(timePerCall(c.project));
            c.tLmder.push_back(timePerCall(c.lmder));
            if (c.lmdif) c.tLmdif.push_back(timePerCall(c.lmdif));
            std::printf("%5d  %-30s  %13.3f", r + 1, c.name.c_str(),
                        c.tProject.back() / c.tLmder.back());
            if (c.lmdif)
                std::printf("  %13.3f\n", c.tProject.back() / c.tLmdif.back());
            else
                std::printf("  %13s\n", "(Brent)");
            std::fflush(stdout);
        }
    }

    std::printf("\nmedians over %d rounds (times in microseconds; ratios are medians of the "
                "per-round ratios)\n",
                rounds);
    std::printf("%-30s  %10s  %10s  %10s  %13s  %13s\n", "case", "program", "lmder", "lmdif",
                "program/lmder", "program/lmdif");
    for (const Case& c : cases) {
        std::vector<double> r1, r2;
        for (size_t k = 0; k < c.tProject.size(); ++k) {
            r1.push_back(c.tProject[k] / c.tLmder[k]);
            if (!c.tLmdif.empty()) r2.push_back(c.tProject[k] / c.tLmdif[k]);
        }
        std::printf("%-30s  %10.1f  %10.1f", c.name.c_str(), 1e6 * median(c.tProject),
                    1e6 * median(c.tLmder));
        if (!r2.empty())
            std::printf("  %10.1f  %13.3f  %13.3f\n", 1e6 * median(c.tLmdif), median(r1),
                        median(r2));
        else
            std::printf("  %10s  %13.3f  %13s\n", "-", median(r1), "-");
    }
    return 0;
}
