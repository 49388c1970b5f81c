/*
 * Estimates standard errors, 95 % intervals and correlations for the fit record's free parameters.
 * estimateUncertainty sums weighted squared residuals and products of model derivatives into J^T W
 * J. It then scales that matrix to a unit diagonal, inverts it with invert, and unscales the
 * result into errors. studentT95 supplies the quantile for N − M degrees of freedom.
 * uncertaintyText formats the result with parameterName and gives an empty string when valid is
 * false.
 */
#include "fitting/fit_uncertainty.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "fitting/box_text.h"
#include "libmath/ml_model.h"

namespace {

// Student's t, two-sided 95 %, for 1 to 30 degrees of freedom.
constexpr double kT95[31] = {0,      12.7062, 4.30265, 3.18245, 2.77645, 2.57058, 2.44691,
                             2.36462, 2.30600, 2.26216, 2.22814, 2.20099, 2.17881, 2.16037,
                             2.14479, 2.13145, 2.11991, 2.10982, 2.10092, 2.09302, 2.08596,
                             2.07961, 2.07387, 2.06866, 2.06390, 2.05954, 2.05553, 2.05183,
                             2.04841, 2.04523, 2.04227};

// Inverts the n x n symmetric positive matrix a in place (Gauss-Jordan with
// partial pivoting); false when it is singular.
bool invert(std::vector<std::vector<double>>& a) {
    // inv starts as the identity, and every row operation on a is repeated on it; once a is the
    // identity, inv holds the inverse.
    const size_t n = a.size();
    std::vector<std::vector<double>> inv(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i) inv[i][i] = 1;
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        // Partial pivoting takes the row at or below the diagonal with the largest magnitude in
        // this column.
        for (size_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // The negated comparison also rejects a NaN pivot, not just a zero one.
        if (!(std::fabs(a[pivot][col]) > 0)) return false;
        std::swap(a[pivot], a[col]);
        std::swap(inv[pivot], inv[col]);
        const double p = a[col][col];
        for (size_t c = 0; c < n; ++c) {
            a[col][c] /= p;
            inv[col][c] /= p;
        }
        // Gauss-Jordan clears the column in every other row, above as well as below, so no back
        // substitution follows.
        for (size_t r = 0; r < n; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            if (f == 0) continue;
            for (size_t c = 0; c < n; ++c) {
                a[r][c] -= f * a[col][c];
                inv[r][c] -= f * inv[col][c];
            }
        }
    }
    // On a false return, a has already been partly reduced and holds neither the input nor its
    // inverse.
    a = std::move(inv);
    return true;
}

}  // namespace

double studentT95(int dof) {
    // Index 0 of the table is a placeholder, so dof 1 reads kT95[1] = 12.7062.
    if (dof < 1) return std::nan("");
    if (dof <= 30) return kT95[dof];
    // The Cornish-Fisher expansion about the normal quantile (Abramowitz and
    // Stegun 26.7.5), within 1e-5 from 30 degrees of freedom on.
    const double z = 1.959963984540054;
    // z is the normal two-sided 95 % quantile, and each term adds a higher power of 1/v. At v = 40
    // the first correction, z(z²+1)/(4v), is about 0.059.
    const double z2 = z * z;
    const double v = dof;
    return z + z * (z2 + 1) / (4 * v) + z * ((5 * z2 + 16) * z2 + 3) / (96 * v * v) +
           z * (((3 * z2 + 19) * z2 + 17) * z2 - 15) / (384 * v * v * v) +
           z * ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) / (92160 * v * v * v * v);
}

QString parameterName(int index) {
    static const char* const kNames[] = {"ISC", "RP", "IS1", "n1", "IS2", "n2", "RS"};
    // An index outside 0..6 gives a null QString.
    return index >= 0 && index < 7 ? QString::fromLatin1(kNames[index]) : QString();
}

FitUncertainty estimateUncertainty(const fit_t& fit, const std::vector<double>& x,
                                   const std::vector<double>& y, const std::vector<double>& w) {
    FitUncertainty u;
    // Every parameter's interval starts at its own value and its error at 0, which is what held
    // parameters keep.
    for (int p = 0; p < 7; ++p) u.low[p] = u.high[p] = fit.params[p];
    // The count is clamped to 0..7 so a stored count cannot index past the seven-entry arrays.
    const int count = std::clamp(int(fit.param_count), 0, 7);
    for (int p = 0; p < count; ++p)
        if (fit.free_flags[p]) u.free.push_back(p);
    const size_t n = std::min(x.size(), y.size());
    u.points = int(n);
    const size_t m = u.free.size();
    // At least one free parameter and more points than free ones are needed, so n − m ≥ 1.
    // Otherwise valid stays false.
    if (m == 0 || n <= m) return u;

    std::vector<std::vector<double>> alpha(m, std::vector<double>(m, 0.0));
    double chi2 = 0;
    for (size_t k = 0; k < n; ++k) {
        // Missing weights count as 1. A zero, negative or NaN weight drops the point from both
        // chi2 and the matrix.
        const double weight = k < w.size() ? w[k] : 1.0;
        if (!(weight > 0)) continue;
        // Fresh copies for each point keep the record's own arrays out of the model calls.
        double params[ML_FIT_PARAMS], extra[ML_FIT_PARAMS], derivs[ML_FIT_PARAMS] = {};
        std::copy(std::begin(fit.params), std::end(fit.params), params);
        std::copy(std::begin(fit.extra), std::end(fit.extra), extra);
        const double r = y[k] - ml_model_value(fit.model_id, params, fit.param_count, extra, x[k]);
        ml_model_derivatives(fit.model_id, params, derivs, fit.param_count, extra, x[k]);
        chi2 += weight * r * r;
        // Only the lower triangle (b ≤ a) is summed; the scaling step below mirrors it into the
        // upper half.
        for (size_t a = 0; a < m; ++a)
            for (size_t b = 0; b <= a; ++b)
                alpha[a][b] += weight * derivs[u.free[a]] * derivs[u.free[b]];
    }
    // The matrix scaled to a unit diagonal, so that parameters of very
    // different sizes (RP in ohms, IS1 in 1e-7 A) do not spoil the inversion.
    std::vector<double> d(m);
    for (size_t a = 0; a < m; ++a) {
        // A zero, NaN or infinite diagonal cannot be scaled, and valid then stays false.
        if (!(alpha[a][a] > 0) || !std::isfinite(alpha[a][a])) return u;
        d[a] = std::sqrt(alpha[a][a]);
    }
    for (size_t a = 0; a < m; ++a)
        for (size_t b = 0; b <= a; ++b) alpha[a][b] = alpha[b][a] = alpha[a][b] / (d[a] * d[b]);
    if (!invert(alpha)) return u;

    const double variance = chi2 / double(n - m);
    const double t = studentT95(int(n - m));
    u.correlation.assign(m, std::vector<double>(m, 0.0));
    for (size_t a = 0; a < m; ++a) {
        // Returning here leaves valid false, even though earlier parameters already have their
        // error and interval set.
        if (!(alpha[a][a] > 0)) return u;
        const int p = u.free[a];
        // Dividing by d[a] undoes the scaling. A scaled inverse of 4, a variance of 1e-6 and d =
        // 10 give sqrt(4e-6) / 10 = 2e-4.
        u.error[p] = std::sqrt(alpha[a][a] * variance) / d[a];
        u.low[p] = fit.params[p] - t * u.error[p];
        u.high[p] = fit.params[p] + t * u.error[p];
    }
    for (size_t a = 0; a < m; ++a)
        for (size_t b = 0; b < m; ++b)
            u.correlation[a][b] = alpha[a][b] / std::sqrt(alpha[a][a] * alpha[b][b]);
    u.valid = true;
    return u;
}

QString uncertaintyText(const fit_t& fit, const FitUncertainty& u) {
    if (!u.valid) return QString();
    // The degrees of freedom are printed as points minus free parameters, the same N − M used for
    // the quantile.
    QString text = QStringLiteral("Standard errors and 95 % intervals (") +
                   QString::number(u.points - int(u.free.size())) +
                   QStringLiteral(" degrees of freedom):\r\n");
    for (int p : u.free) {
        text += parameterName(p) + QStringLiteral(" = ") + fitting::numberText(fit.params[p]) +
                QStringLiteral(" +/- ") + fitting::numberText(u.error[p]) + QStringLiteral("  [") +
                fitting::numberText(u.low[p]) + QStringLiteral(", ") +
                fitting::numberText(u.high[p]) + QStringLiteral("]\r\n");
    }
    text += QStringLiteral("Correlations:\r\n");
    for (size_t a = 0; a < u.free.size(); ++a) {
        // Names are padded to four characters so the columns line up; each row prints the lower
        // triangle up to the diagonal.
        text += parameterName(u.free[a]).leftJustified(4);
        for (size_t b = 0; b <= a; ++b)
            text += QStringLiteral(" ") +
                    QString::asprintf("%+.4f", u.correlation[a][b]).replace(u',', u'.');
        text += QStringLiteral("\r\n");
    }
    return text;
}
