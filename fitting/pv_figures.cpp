#include "fitting/pv_figures.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fitting/fit_model.h"

namespace {

constexpr double kIscWindow = 0.1;     // points within 10 % of VOC of 0 V
constexpr double kIscReach = 0.25;     // or the three nearest, within 25 % of VOC
constexpr double kVocWindow = 0.3;     // points within 30 % of ISC of I = 0
constexpr double kVocReach = 0.6;      // or the three nearest, within 60 % of ISC
constexpr double kPowerWindow = 0.1;   // points within 10 % of the best voltage
constexpr int kPowerFewest = 4;        // or the four nearest to it
constexpr int kFewest = 3;

struct Point {
    double v, y;  // voltage, delivered current
};

// Least squares of y = sum c_k b_k(x) over `terms` basis functions b_k.
constexpr int kMaxTerms = 4;

template <class Basis>
bool linearFit(const std::vector<std::pair<double, double>>& pts, int terms, Basis basis,
               double c[kMaxTerms]) {
    if (int(pts.size()) < terms || terms > kMaxTerms) return false;
    double a[kMaxTerms][kMaxTerms + 1] = {};
    for (const auto& [x, y] : pts) {
        double b[kMaxTerms] = {};
        basis(x, b);
        for (int r = 0; r < terms; ++r) {
            for (int k = 0; k < terms; ++k) a[r][k] += b[r] * b[k];
            a[r][kMaxTerms] += b[r] * y;
        }
    }
    for (int col = 0; col < terms; ++col) {
        int pivot = col;
        for (int r = col + 1; r < terms; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (!(std::fabs(a[pivot][col]) > 0)) return false;
        for (int k = 0; k <= kMaxTerms; ++k) std::swap(a[col][k], a[pivot][k]);
        for (int r = 0; r < terms; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int k = col; k <= kMaxTerms; ++k) a[r][k] -= f * a[col][k];
        }
    }
    for (int r = 0; r < terms; ++r) c[r] = a[r][kMaxTerms] / a[r][r];
    for (int r = terms; r < kMaxTerms; ++r) c[r] = 0;
    for (int r = 0; r < kMaxTerms; ++r)
        if (!std::isfinite(c[r])) return false;
    return true;
}

// y = c0 + c1 (x - x0) (+ c2 (x - x0)^2 when `quadratic`).
bool polyFit(const std::vector<std::pair<double, double>>& pts, bool quadratic, double x0,
             double c[kMaxTerms]) {
    return linearFit(pts, quadratic ? 3 : 2, [x0](double x, double b[kMaxTerms]) {
        b[0] = 1;
        b[1] = x - x0;
        b[2] = (x - x0) * (x - x0);
    }, c);
}

// The points whose distance (by `distance`) is at most `window`; when they
// are fewer than `fewest`, the `fewest` nearest if they lie within `reach`.
// As (x, y) pairs made by `pair`.
template <class Distance, class Pair>
std::vector<std::pair<double, double>> nearest(const std::vector<Point>& pts, Distance distance,
                                               double window, double reach, Pair pair,
                                               int fewest = kFewest) {
    std::vector<std::pair<double, double>> out;
    for (const Point& p : pts)
        if (distance(p) <= window) out.push_back(pair(p));
    if (out.size() >= size_t(fewest)) return out;
    if (pts.size() < size_t(fewest)) return {};
    std::vector<Point> sorted = pts;
    std::partial_sort(sorted.begin(), sorted.begin() + fewest, sorted.end(),
                      [&](const Point& a, const Point& b) { return distance(a) < distance(b); });
    out.clear();
    for (int k = 0; k < fewest; ++k) {
        if (!(distance(sorted[size_t(k)]) <= reach)) return {};
        out.push_back(pair(sorted[size_t(k)]));
    }
    return out;
}

// The model's delivered current at v; NaN where it has none.
double modelCurrent(const fit_t& fit, double v) {
    return -fitCurveCurrent(fit, v);
}

// The model's VOC: the delivered current falls through 0 between 0 V and
// 100 V; bisection to the last bit.
double modelVoc(const fit_t& fit) {
    double lo = 0, hi = 0.1;
    if (!(modelCurrent(fit, lo) > 0)) return NAN;
    while (modelCurrent(fit, hi) > 0) {
        hi *= 2;
        if (hi > 100) return NAN;
    }
    for (int k = 0; k < 200 && hi - lo > 1e-15 * hi; ++k) {
        const double mid = 0.5 * (lo + hi);
        const double y = modelCurrent(fit, mid);
        if (!std::isfinite(y)) return NAN;
        (y > 0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// The model's maximum-power point in (0, voc): golden-section search.
bool modelPower(const fit_t& fit, double voc, double& vmp, double& pmax) {
    const double g = 0.5 * (std::sqrt(5.0) - 1);
    double a = 0, b = voc;
    double c = b - g * (b - a), d = a + g * (b - a);
    double pc = c * modelCurrent(fit, c), pd = d * modelCurrent(fit, d);
    for (int k = 0; k < 200 && b - a > 1e-12 * voc; ++k) {
        if (pc > pd) {
            b = d;
            d = c;
            pd = pc;
            c = b - g * (b - a);
            pc = c * modelCurrent(fit, c);
        } else {
            a = c;
            c = d;
            pc = pd;
            d = a + g * (b - a);
            pd = d * modelCurrent(fit, d);
        }
    }
    vmp = 0.5 * (a + b);
    pmax = vmp * modelCurrent(fit, vmp);
    return std::isfinite(pmax) && pmax > 0;
}

}  // namespace

PvFigures evaluatePvFigures(const std::vector<double>& v, const std::vector<double>& i,
                            const fit_t* model, double areaCm2, double irradiance) {
    PvFigures f;
    std::vector<Point> pts;
    for (size_t k = 0; k < std::min(v.size(), i.size()); ++k)
        if (std::isfinite(v[k]) && std::isfinite(i[k])) pts.push_back({v[k], -i[k]});
    std::sort(pts.begin(), pts.end(), [](const Point& a, const Point& b) { return a.v < b.v; });
    if (pts.size() < size_t(kFewest)) return f;

    bool extrapolated = false;
    bool fromModel = false;

    // A first VOC: where the delivered current falls through 0, else the end.
    double vocGuess = pts.back().v;
    for (size_t k = 1; k < pts.size(); ++k)
        if (pts[k - 1].y > 0 && pts[k].y <= 0) {
            vocGuess = pts[k - 1].v + pts[k - 1].y * (pts[k].v - pts[k - 1].v) /
                                          (pts[k - 1].y - pts[k].y);
            break;
        }
    if (!(vocGuess > 0)) return f;

    // ISC: a straight line through the points within 10 % of VOC of 0 V; with
    // fewer than three there, the three nearest to 0 V when they lie within
    // 25 % of VOC of it. A sweep that does not reach 0 V is extrapolated.
    {
        std::vector<std::pair<double, double>> near = nearest(
            pts, [](const Point& p) { return std::fabs(p.v); }, kIscWindow * vocGuess,
            kIscReach * vocGuess, [](const Point& p) { return std::make_pair(p.v, p.y); });
        const bool reaches = pts.front().v <= 0 && pts.back().v >= 0;
        double c[kMaxTerms];
        if (near.size() >= size_t(kFewest) && polyFit(near, false, 0, c)) {
            f.isc = c[0];
            if (!reaches) extrapolated = true;
        } else if (model) {
            f.isc = modelCurrent(*model, 0);
            fromModel = true;
        } else {
            return f;
        }
    }
    if (!(f.isc > 0)) return f;

    // VOC: through the points within 30 % of ISC of I = 0; with fewer than
    // three there, the three nearest to I = 0 when the sweep passes through it
    // and they lie within 60 % of ISC of it. A sweep that stops short of I = 0
    // is extrapolated only from points within 30 % of ISC of it.
    {
        const bool crosses = pts.back().y <= 0;
        std::vector<std::pair<double, double>> near = nearest(
            pts, [](const Point& p) { return std::fabs(p.y); }, kVocWindow * f.isc,
            crosses ? kVocReach * f.isc : kVocWindow * f.isc,
            [](const Point& p) { return std::make_pair(p.y, p.v); });
        // Near VOC the diode law ISC - y = I0 exp((V + RS y) / (n kT)) gives
        // V = c0 + c1 y + c2 ln(1 - y / ISC): linear in c, and exact but for
        // the shunt, so that sparse points and a short extrapolation keep
        // their accuracy. c0 is VOC.
        const double isc = f.isc;
        std::vector<std::pair<double, double>> usable;
        for (const auto& q : near)
            if (q.first < 0.95 * isc) usable.push_back(q);
        double c[kMaxTerms];
        if (usable.size() >= size_t(kFewest) &&
            linearFit(usable, 3,
                      [isc](double y, double b[kMaxTerms]) {
                          b[0] = 1;
                          b[1] = y;
                          b[2] = std::log1p(-y / isc);
                      },
                      c) &&
            c[0] > 0) {
            f.voc = c[0];
            if (!crosses) extrapolated = true;
        } else if (model) {
            f.voc = modelVoc(*model);
            fromModel = true;
        } else {
            return f;
        }
    }
    if (!(f.voc > 0)) return f;

    // The maximum-power point: the diode law V(y) = c0 + c1 y + c2 ln(1 - y /
    // ISC), with c3 y^2 for what the shunt adds, through the points around the
    // largest power, and the largest y V(y) on it. P(V) is too lopsided about
    // its peak for a polynomial through sparse points.
    {
        size_t best = 0;
        for (size_t k = 1; k < pts.size(); ++k)
            if (pts[k].v * pts[k].y > pts[best].v * pts[best].y) best = k;
        const bool inside = best > 0 && best + 1 < pts.size();
        const double isc = f.isc;
        std::vector<std::pair<double, double>> near;
        if (inside) {
            // The points within 10 % of the best voltage, or the four nearest.
            const double vBest = pts[best].v;
            near = nearest(
                pts, [vBest](const Point& p) { return std::fabs(p.v - vBest); },
                kPowerWindow * vBest, 1e300,
                [](const Point& p) { return std::make_pair(p.y, p.v); }, kPowerFewest);
            std::vector<std::pair<double, double>> usable;
            for (const auto& q : near)
                if (q.first < 0.99 * isc && q.second > 0) usable.push_back(q);
            near.swap(usable);
        }
        double c[kMaxTerms];
        f.pmax = NAN;
        if (near.size() >= size_t(kPowerFewest) &&
            linearFit(near, kPowerFewest,
                      [isc](double y, double b[kMaxTerms]) {
                          b[0] = 1;
                          b[1] = y;
                          b[2] = std::log1p(-y / isc);
                          b[3] = y * y;  // what the shunt adds
                      },
                      c)) {
            auto voltage = [&](double y) {
                return c[0] + c[1] * y + c[2] * std::log1p(-y / isc) + c[3] * y * y;
            };
            auto power = [&](double y) { return y * voltage(y); };
            // Golden-section search over the currents the points span.
            const double g = 0.5 * (std::sqrt(5.0) - 1);
            double lo = std::fmax(0.0, near.back().first), hi = near.front().first;
            for (const auto& q : near) {
                lo = std::fmin(lo, std::fmax(0.0, q.first));
                hi = std::fmax(hi, q.first);
            }
            double y1 = hi - g * (hi - lo), y2 = lo + g * (hi - lo);
            double p1 = power(y1), p2 = power(y2);
            for (int k = 0; k < 200 && hi - lo > 1e-13 * isc; ++k) {
                if (p1 > p2) {
                    hi = y2;
                    y2 = y1;
                    p2 = p1;
                    y1 = hi - g * (hi - lo);
                    p1 = power(y1);
                } else {
                    lo = y1;
                    y1 = y2;
                    p1 = p2;
                    y2 = lo + g * (hi - lo);
                    p2 = power(y2);
                }
            }
            const double y = 0.5 * (lo + hi);
            const double vmp = voltage(y);
            // The peak must lie among the points, not at an end of their span.
            double vLow = near.front().second, vHigh = vLow;
            for (const auto& q : near) {
                vLow = std::fmin(vLow, q.second);
                vHigh = std::fmax(vHigh, q.second);
            }
            if (vmp > vLow && vmp < vHigh) {
                f.vmp = vmp;
                f.pmax = y * vmp;
            }
        }
        if (!(f.pmax > 0) && model) {
            if (!modelPower(*model, f.voc, f.vmp, f.pmax)) return f;
            fromModel = true;
        }
        if (!(f.pmax > 0) || !(f.vmp > 0)) return f;
        f.imp = f.pmax / f.vmp;
    }

    f.ff = 100 * f.pmax / (f.isc * f.voc);
    if (areaCm2 > 0) {
        f.hasArea = true;
        f.jsc = 1000 * f.isc / areaCm2;
        f.efficiency = 100 * f.pmax / (irradiance * areaCm2 * 1e-4);
    }
    f.method = QStringLiteral("local fits");
    if (extrapolated) f.method += QStringLiteral(", extrapolated");
    if (fromModel) f.method += QStringLiteral(", fitted model where the points do not reach");
    f.valid = std::isfinite(f.ff);
    return f;
}
