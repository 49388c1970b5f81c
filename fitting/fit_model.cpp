#include "fitting/fit_model.h"

#include <cmath>
#include <vector>

#include "libmath/ml_limits.h"
#include "libmath/ml_mask.h"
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

QString fitModelCaption(FitModel model) {
    switch (model) {
        case FitModel::OneDiodeRs:
            return QStringLiteral("One diode with series resistance (ISC, RP, IS1, n1, RS)");
        case FitModel::TwoDiodes:
            return QStringLiteral("Two diodes with series resistance");
        case FitModel::Classic:
            break;
    }
    return QStringLiteral("One diode (ISC, RP, IS1, n1)");
}

QStringList fitModelCaptions() {
    return {fitModelCaption(FitModel::Classic), fitModelCaption(FitModel::OneDiodeRs),
            fitModelCaption(FitModel::TwoDiodes)};
}

FitModel fitModelAt(int index) {
    switch (index) {
        case 1:
            return FitModel::OneDiodeRs;
        case 2:
            return FitModel::TwoDiodes;
        default:
            return FitModel::Classic;
    }
}

int fitModelIndex(FitModel model) {
    return static_cast<int>(model);
}

bool fitModelFromName(const QString& name, FitModel& model) {
    if (name == QLatin1String("classic") || name == QLatin1String("one-diode")) {
        model = FitModel::Classic;
        return true;
    }
    if (name == QLatin1String("one-diode-rs")) {
        model = FitModel::OneDiodeRs;
        return true;
    }
    if (name == QLatin1String("two-diode")) {
        model = FitModel::TwoDiodes;
        return true;
    }
    return false;
}

QString fitModelName(FitModel model) {
    switch (model) {
        case FitModel::OneDiodeRs:
            return QStringLiteral("one-diode-rs");
        case FitModel::TwoDiodes:
            return QStringLiteral("two-diode");
        case FitModel::Classic:
            break;
    }
    return QStringLiteral("classic");
}

FitModel fitModelOf(const fit_t& fit) {
    if (fit.model_id != kTwoDiodeId) return FitModel::Classic;
    return fit.model_variant == ML_FIT_VARIANT_ONE_DIODE_RS ? FitModel::OneDiodeRs
                                                            : FitModel::TwoDiodes;
}

void setFitModel(fit_t& fit, FitModel model) {
    switch (model) {
        case FitModel::Classic:
            fit.model_id = kOneDiodeId;
            fit.param_count = 4;
            fit.model_variant = 0;
            break;
        case FitModel::OneDiodeRs:
            fit.model_id = kTwoDiodeId;
            fit.param_count = 7;
            fit.model_variant = ML_FIT_VARIANT_ONE_DIODE_RS;
            fit.params[4] = 0;
            fit.free_flags[4] = 0;
            fit.free_flags[5] = 0;
            break;
        case FitModel::TwoDiodes:
            fit.model_id = kTwoDiodeId;
            fit.param_count = 7;
            fit.model_variant = 0;
            break;
    }
}

double cellsOf(const fit_t& fit) {
    const double n = fit.extra[7];
    return n >= 1 && n <= ML_MAX_CELLS ? n : 1.0;
}

void setCells(fit_t& fit, double cells) {
    fit.extra[7] = cells > 1 && cells <= ML_MAX_CELLS ? cells : 0.0;
}

double currentLimitOf(const fit_t& fit) {
    return ml_current_limit(fit.model_id, fit.extra);
}

double coveringCurrentLimit(double largest) {
    const double wanted = 1.25 * largest;
    if (!(wanted > 10)) return 10;
    if (!(wanted < ML_MAX_CURRENT)) return ML_MAX_CURRENT;
    for (double decade = 10;; decade *= 10)
        for (double step : {1.0, 2.0, 5.0})
            if (step * decade >= wanted) return std::fmin(step * decade, ML_MAX_CURRENT);
}

double widenCurrentRange(fit_t& fit, const vector_t& current) {
    double largest = 0;
    if (current.values)
        for (int k = 0; k < current.count; ++k)
            if (std::isfinite(current.values[k]) &&
                !(current.masks && ml_mask_is_empty(current.masks[k])))
                largest = std::fmax(largest, std::fabs(current.values[k]));
    if (largest <= ml_model_current_limit(fit.extra)) return 0;
    const double limit = coveringCurrentLimit(largest);
    fit.extra[2] = -limit;
    fit.extra[3] = limit;
    return limit;
}

bool isFixedChangeable(FitModel model, int p) {
    switch (model) {
        case FitModel::Classic:
            return p >= 0 && p < 4;
        case FitModel::OneDiodeRs:
            return (p >= 0 && p < 4) || p == 6;
        case FitModel::TwoDiodes:
            return p >= 0 && p < 7;
    }
    return false;
}

bool isParameterUsed(FitModel model, int p) {
    return isFixedChangeable(model, p);
}

double fitCurveCurrent(const fit_t& fit, double v) {
    double params[ML_FIT_PARAMS] = {};
    for (int p = 0; p < 7; ++p) params[p] = fit.params[p];
    // (Entry 7 holds the cells in series, which only model 83 reads.)
    double extra[ML_FIT_PARAMS] = {v, fit.extra[1], fit.extra[2], fit.extra[3], 0, 0, 0,
                                   fit.extra[7]};
    if (fit.model_id == kOneDiodeId) return ml_model_value(kOneDiodeId, params, 4, extra, v);
    if (fit.model_id == kTwoDiodeId) return ml_model_value(kTwoDiodeId, params, 7, extra, v);
    return ml_model_value(ML_MODEL_TWO_DIODE, params, 7, extra, v);
}

namespace {

// (T/300)^3 exp(Eg/kT300 - Eg/kT), written as the I(V) calculation writes it.
double temperatureFactor(double temperature, double bandgap) {
    const double kt = temperature * ML_BOLTZMANN_EV;
    return temperature * temperature * temperature / ML_T300_CUBED *
           std::exp((kt / ML_KT300 - 1) * bandgap / kt);
}

}  // namespace

double saturationCurrentAt300K(double isAtT, double temperature, double bandgap) {
    return isAtT / temperatureFactor(temperature, bandgap);
}

double saturationCurrentAtT(double isAt300, double temperature, double bandgap) {
    return isAt300 * temperatureFactor(temperature, bandgap);
}

SeriesResistanceGuess guessSeriesResistance(const vector_t* voltage, const vector_t* current,
                                            fit_t& fit) {
    SeriesResistanceGuess best;
    const int n = (voltage && voltage->values && current && current->values &&
                   current->count == voltage->count)
                      ? voltage->count
                      : 0;
    // The string's thermal voltage: n comes out per cell.
    const double kt = fit.extra[1] * ML_BOLTZMANN_EV * cellsOf(fit);
    const double isc = fit.params[0];
    const double rp = fit.params[1];
    if (n < kFewestPoints || !(isc >= 0) || !(kt > 0) || !(rp > 0)) return best;
    const double* v = voltage->values;
    const double* i = current->values;
    const double conductance = 1 / rp;

    // RS cannot exceed the slope dV/dI at the end of the curve (RS plus the
    // diode's differential resistance there).
    double largestRs = kLargestRs;
    const double dv = v[n - 1] - v[n - 2];
    const double di = i[n - 1] - i[n - 2];
    if (dv > 0 && di > 0) largestRs = std::fmin(dv / di, kLargestRs);

    constexpr int kSteps = 80;
    constexpr double kDecades = 4;
    constexpr int kPasses = 3;  // the light current refined with the line's diode
    std::vector<double> vj(static_cast<size_t>(n));
    std::vector<double> d(static_cast<size_t>(n));
    for (int s = -1; s <= kSteps; ++s) {
        const double rs = s < 0 ? 0.0 : largestRs * std::pow(10.0, kDecades * (s - kSteps) / kSteps);
        for (int k = 0; k < n; ++k) vj[size_t(k)] = v[k] - rs * i[k];
        // The light current makes ISC the short-circuit current: IL = ISC (1 +
        // RS / RP) + IS1 (exp(ISC RS / (n1 kT)) - 1), with the diode of the
        // previous pass (none at first).
        double is1 = 0, n1 = 1;
        bool found = false;
        for (int pass = 0; pass < kPasses; ++pass) {
            const double il =
                isc * (1 + rs * conductance) + (found ? is1 * std::expm1(isc * rs / (n1 * kt)) : 0);
            double largest = 0;
            for (int k = 0; k < n; ++k) {
                d[size_t(k)] = il + i[k] - vj[size_t(k)] * conductance;
                if (vj[size_t(k)] > 0) largest = std::fmax(largest, d[size_t(k)]);
            }
            if (!(largest > 0)) break;
            // ln D on Vj, each point weighted by D^2: the line then minimises
            // roughly the absolute error of the current, as the fit does, and
            // the small diode currents that the light current's error
            // distorts count little.
            double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
            int m = 0;
            for (int k = 0; k < n; ++k) {
                const double dk = d[size_t(k)];
                if (!(vj[size_t(k)] > 0) || !(dk > kDiodeFraction * largest)) continue;
                const double w = (dk / largest) * (dk / largest);
                const double x = vj[size_t(k)];
                const double y = std::log(dk);
                sw += w;
                sx += w * x;
                sy += w * y;
                sxx += w * x * x;
                sxy += w * x * y;
                ++m;
            }
            if (m < kFewestPoints) break;
            const double det = sw * sxx - sx * sx;
            if (!(det > 0)) break;
            const double slope = (sw * sxy - sx * sy) / det;
            const double intercept = (sy - slope * sx) / sw;
            if (!(slope > 0) || !std::isfinite(intercept)) break;
            is1 = std::exp(intercept);
            n1 = 1 / (slope * kt);
            // Any IS1 that the model keeps; the record takes it only
            // inside the range check's window (below).
            constexpr ml_param_limit kIs1 = ML_PARAM_LIMITS[ML_PARAM_IS1];
            found = ml_within(is1, kIs1.model_low, kIs1.model_high) &&
                    ml_param_in_range(ML_PARAM_N1, n1);
            if (!found) break;
        }
        if (!found) continue;
        // How close the model with these values comes to the points.
        double sum = 0;
        for (int k = 0; k < n; ++k) {
            double p[ML_FIT_PARAMS] = {isc, rp, is1, n1, 0, 2, rs, 0};
            double e[ML_FIT_PARAMS] = {v[k], fit.extra[1], fit.extra[2], fit.extra[3],
                                       0,    0,            0,            fit.extra[7]};
            const double r = i[k] - ml_model_value(kTwoDiodeId, p, 7, e, v[k]);
            sum += r * r;
        }
        const double rmse = std::sqrt(sum / n);
        if (!std::isfinite(rmse)) continue;
        if (!best.ran || rmse < best.rmse) best = {true, rs, is1, n1, rmse};
    }
    if (!best.ran) return best;
    if (ml_param_in_range(ML_PARAM_IS1, best.is1)) fit.params[2] = best.is1;
    if (ml_param_in_range(ML_PARAM_N1, best.n1)) fit.params[3] = best.n1;
    if (ml_param_in_range(ML_PARAM_RS, best.rs)) fit.params[6] = best.rs;
    return best;
}

TwoDiodeGuess guessTwoDiodes(const vector_t* voltage, const vector_t* current, fit_t& fit,
                             bool secondDiode) {
    TwoDiodeGuess g;
    const int n = (voltage && voltage->values && current && current->values &&
                   current->count == voltage->count)
                      ? voltage->count
                      : 0;
    const double* v = n > 0 ? voltage->values : nullptr;
    const double* i = n > 0 ? current->values : nullptr;
    // The string's thermal voltage: n comes out per cell.
    const double kt = fit.extra[1] * ML_BOLTZMANN_EV * cellsOf(fit);
    const double isc = fit.params[0];
    const double rp = fit.params[1];
    const double conductance = rp > 0 ? 1 / rp : 0;

    if (n >= kFewestPoints && isc >= 0 && kt > 0) {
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
            if (!ml_param_in_range(ML_PARAM_N1, ideality)) continue;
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
            if (secondDiode &&
                splitDiodes(v, i, n, isc, conductance, g.rs, best.threshold, kt, split)) {
                g.split = true;
                g.is1 = split.is1;
                g.n1 = split.n1;
                g.is2 = split.is2;
            } else if (secondDiode) {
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
    if (!secondDiode) {
        g.is2 = fit.params[4];
        g.n2 = fit.params[5];
    }

    if (g.ran) {
        if (ml_param_in_range(ML_PARAM_IS1, g.is1)) fit.params[2] = g.is1;
        if (ml_param_in_range(ML_PARAM_N1, g.n1)) fit.params[3] = g.n1;
        if (ml_param_in_range(ML_PARAM_RS, g.rs)) fit.params[6] = g.rs;
    }
    if (secondDiode) {
        if (ml_param_in_range(ML_PARAM_IS2, g.is2)) fit.params[4] = g.is2;
        fit.params[5] = g.n2;
    }
    return g;
}
