#include "fitting/fit_model.h"

#include <cmath>
#include <vector>

#include "libmath/ml_model.h"

namespace {

constexpr int kOneDiodeId = ML_MODEL_ONE_DIODE;
constexpr int kTwoDiodeId = ML_MODEL_TWO_DIODE_ALL;

constexpr int kRsSteps = 100;            // the grid of series resistances, 0..RSmax
constexpr double kLargestRs = 10;        // ohm; the grid's end when the slope says more
constexpr double kDiodeFraction = 0.01;  // points whose diode current is above 1 % of the largest
constexpr double kSecondShare = 0.3;     // diode 2's share at the lowest junction voltage
constexpr double kSecondIdeality = 2;    // recombination in the space-charge region
constexpr int kFewestPoints = 3;
constexpr double kLowestIdeality = 1;  // the grid of n1 for the split into two diodes
constexpr double kHighestIdeality = 1.98;
constexpr int kIdealitySteps = 98;

bool within(double value, double lo, double hi) {
    return value >= lo && value <= hi;  // false for a NaN
}

struct Line {
    bool valid = false;
    double intercept = 0, slope = 0, residual = 0;
    int points = 0;
    double lowVj = 0, lowCurrent = 0;
    double threshold = 0;  // the diode current above which points were used
};

// The straight line through (Vj, ln D) of the forward points for one RS.
Line diodeLine(const double* v, const double* i, int n, double isc, double conductance, double rs) {
    double largest = 0;
    for (int k = 0; k < n; ++k) {
        if (!(v[k] > 0)) continue;
        const double vj = v[k] - rs * i[k];
        largest = std::fmax(largest, isc + i[k] - vj * conductance);
    }
    Line line;
    if (!(largest > 0)) return line;
    line.threshold = kDiodeFraction * largest;
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (int k = 0; k < n; ++k) {
        if (!(v[k] > 0)) continue;
        const double vj = v[k] - rs * i[k];
        const double d = isc + i[k] - vj * conductance;
        if (!(vj > 0) || !(d > kDiodeFraction * largest)) continue;
        const double y = std::log(d);
        sx += vj;
        sy += y;
        sxx += vj * vj;
        sxy += vj * y;
        syy += y * y;
        if (line.points == 0 || vj < line.lowVj) {
            line.lowVj = vj;
            line.lowCurrent = d;
        }
        ++line.points;
    }
    if (line.points < kFewestPoints) return line;
    const double m = line.points;
    const double det = m * sxx - sx * sx;
    if (!(det > 0)) return line;
    line.slope = (m * sxy - sx * sy) / det;
    line.intercept = (sy - line.slope * sx) / m;
    // The sum of squared residuals of the line, per point.
    const double ss = syy - line.intercept * sy - line.slope * sxy;
    line.residual = std::fmax(ss, 0.0) / m;
    line.valid = std::isfinite(line.slope) && std::isfinite(line.intercept) && line.slope > 0;
    return line;
}

// The diode current D of the points that a line used, split into two diodes
// D = IS1 exp(Vj / (n1 kT)) + IS2 exp(Vj / (2 kT)): for each n1 of a grid the
// two saturation currents are the least-squares solution in relative terms
// (the sum of ((model - D) / D)^2), each not below 0; the n1 whose split fits
// best wins. False when no split has both currents above 0.
struct Split {
    double is1 = 0, n1 = 0, is2 = 0, residual = 0;
};

bool splitDiodes(const double* v, const double* i, int n, double isc, double conductance, double rs,
                 double threshold, double kt, Split& best) {
    std::vector<double> vj, d;
    for (int k = 0; k < n; ++k) {
        if (!(v[k] > 0)) continue;
        const double x = v[k] - rs * i[k];
        const double y = isc + i[k] - x * conductance;
        if (!(x > 0) || !(y > threshold)) continue;
        vj.push_back(x);
        d.push_back(y);
    }
    if (vj.size() < size_t(kFewestPoints)) return false;
    bool found = false;
    for (int step = 0; step <= kIdealitySteps; ++step) {
        const double n1 =
            kLowestIdeality + (kHighestIdeality - kLowestIdeality) * step / kIdealitySteps;
        // Normal equations of min sum (a p + b q - 1)^2 with p = e1 / D, q = e2 / D.
        double pp = 0, pq = 0, qq = 0, p1 = 0, q1 = 0;
        for (size_t k = 0; k < vj.size(); ++k) {
            const double p = std::exp(vj[k] / (n1 * kt)) / d[k];
            const double q = std::exp(vj[k] / (kSecondIdeality * kt)) / d[k];
            pp += p * p;
            pq += p * q;
            qq += q * q;
            p1 += p;
            q1 += q;
        }
        const double det = pp * qq - pq * pq;
        if (!(det > 0)) continue;
        const double a = (p1 * qq - q1 * pq) / det;
        const double b = (q1 * pp - p1 * pq) / det;
        if (!(a > 0) || !(b > 0)) continue;
        const double residual =
            double(vj.size()) - 2 * (a * p1 + b * q1) + (a * a * pp + 2 * a * b * pq + b * b * qq);
        if (!found || residual < best.residual) {
            best = {a, n1, b, residual};
            found = true;
        }
    }
    return found;
}

}  // namespace

QString FitModelCaption(FitModel model) {
    return model == FitModel::TwoDiodes ? QStringLiteral("Two diodes with series resistance")
                                        : QStringLiteral("One diode (ISC, RP, IS1, n1)");
}

QStringList FitModelCaptions() {
    return {FitModelCaption(FitModel::OneDiode), FitModelCaption(FitModel::TwoDiodes)};
}

bool FitModelFromName(const QString& name, FitModel& model) {
    if (name == QLatin1String("one-diode")) {
        model = FitModel::OneDiode;
        return true;
    }
    if (name == QLatin1String("two-diode")) {
        model = FitModel::TwoDiodes;
        return true;
    }
    return false;
}

FitModel FitModelOf(const fit_t& fit) {
    return fit.model_id == kTwoDiodeId ? FitModel::TwoDiodes : FitModel::OneDiode;
}

void SetFitModel(fit_t& fit, FitModel model) {
    const bool two = model == FitModel::TwoDiodes;
    fit.model_id = two ? kTwoDiodeId : kOneDiodeId;
    fit.param_count = two ? 7 : 4;
}

int ChangeableFixedBoxes(FitModel model) {
    return model == FitModel::TwoDiodes ? 7 : 4;
}

TwoDiodeGuess GuessTwoDiodes(const vector_t* voltage, const vector_t* current, fit_t& fit) {
    TwoDiodeGuess g;
    const int n = (voltage && voltage->values && current && current->values &&
                   current->count == voltage->count)
                      ? voltage->count
                      : 0;
    const double* v = n > 0 ? voltage->values : nullptr;
    const double* i = n > 0 ? current->values : nullptr;
    const double kt = fit.extra[1] * ML_BOLTZMANN_EV;
    const double isc = fit.params[0];
    const double rp = fit.params[1];
    const double conductance = rp > 0 ? 1 / rp : 0;

    if (n >= kFewestPoints && isc > 0 && kt > 0) {
        // The grid ends at the slope dV/dI of the curve's end, which RS cannot
        // exceed (it is RS plus the diodes' differential resistance there).
        double largestRs = 1;
        const double dv = v[n - 1] - v[n - 2];
        const double di = i[n - 1] - i[n - 2];
        if (dv > 0 && di > 0) largestRs = std::fmin(dv / di, kLargestRs);
        Line best;
        for (int s = 0; s <= kRsSteps; ++s) {
            const double rs = largestRs * s / kRsSteps;
            const Line line = diodeLine(v, i, n, isc, conductance, rs);
            if (!line.valid) continue;
            const double ideality = 1 / (line.slope * kt);
            if (!within(ideality, 1, 20)) continue;
            if (!best.valid || line.residual < best.residual) {
                best = line;
                g.rs = rs;
            }
        }
        if (best.valid) {
            g.ran = true;
            g.points = best.points;
            g.is1 = std::exp(best.intercept);
            g.n1 = 1 / (best.slope * kt);
            g.lowVj = best.lowVj;
            Split split;
            if (splitDiodes(v, i, n, isc, conductance, g.rs, best.threshold, kt, split)) {
                g.split = true;
                g.is1 = split.is1;
                g.n1 = split.n1;
                g.is2 = split.is2;
            } else {
                g.is2 =
                    kSecondShare * best.lowCurrent / std::exp(best.lowVj / (kSecondIdeality * kt));
            }
        }
    }
    if (!g.ran) {
        g.rs = fit.params[6];
        g.is1 = fit.params[2];
        g.n1 = fit.params[3];
        g.is2 = fit.params[2];
    }
    g.n2 = kSecondIdeality;

    if (g.ran) {
        if (within(g.is1, 1e-21, 1)) fit.params[2] = g.is1;
        if (within(g.n1, 1, 20)) fit.params[3] = g.n1;
        if (within(g.rs, 0, 1e9)) fit.params[6] = g.rs;
    }
    if (within(g.is2, 0, 1)) fit.params[4] = g.is2;
    fit.params[5] = g.n2;
    return g;
}
