/*
 * Estimates starting two-diode parameters from a measured I(V) curve and writes the ones that fall
 * in range into the fit record. ISC and the short-circuit and open-circuit indices come from the
 * PV performance evaluation. RP and RA come from slopes near those indices, RB from the end of the
 * curve, and IS1 and n1 from an exponential fit just beyond open circuit.
 * guessWithoutSweepThroughZero fills in ISC and RP when the first guess found no ISC or no
 * line-fit RP. The Document overload applies the guess to the first fit record and the first two
 * data columns.
 */
#include "fitting/parameter_guess.h"

#include <cmath>

#include "core/document.h"
#include "core/output.h"
#include "fitting/fit_model.h"
#include "fitting/pv_performance.h"
#include "libmath/ml_fit.h"
#include "libmath/ml_limits.h"
#include "libmath/ml_linefit.h"
#include "libmath/ml_model.h"

namespace {

constexpr int kExpPoints = 6;         // points of the exponential fit, m+1 .. m+6
constexpr int kExpIterations = 100;   // its iteration limit
constexpr double kExpDamping = 1.0;   // its starting damping
constexpr double kExpStartB = 1e-12;  // its start value of b

}  // namespace

ParameterGuess guessParameters(const vector_t* voltage, const vector_t* current, fit_t& fit) {
    ParameterGuess r;
    // A missing column, or columns of different lengths, counts as no points and is reported as
    // too few.
    const int n = (voltage && voltage->values && current && current->values &&
                   current->count == voltage->count)
                      ? voltage->count
                      : 0;
    if (n < kGuessMinPoints) {
        reportError(QStringLiteral("Cannot guess parameters: number of points too small.\r\n"));
        return r;
    }
    // ran is set once there are enough points, even if every later estimate fails.
    r.ran = true;
    const double* v = voltage->values;
    const double* i = current->values;

    // Extra entry 1 holds the temperature, so T = 300 gives vt of about 0.02585 V.
    const double vt = fit.extra[1] * ML_BOLTZMANN_EV;
    ml_status own;
    ml_status_reset(own);

    const PvPerformance pv = evaluatePvPerformance(voltage, current);
    if (pv.outcome == kPvSuccess) {
        r.isc = pv.isc;
        r.scIndex = pv.scIndex;
        r.ocIndex = pv.ocIndex;
    }
    const int k = r.scIndex;
    const int m = r.ocIndex;

    // k must be above 0, m below n - 1, and k more than 4 below m, so the neighbours read around
    // both indices exist.
    if (pv.outcome == kPvSuccess && 0 < m && m < n - 1 && 0 < k && k < n - 1 && k < m - 4) {
        // Shunt resistance from the slope at short circuit.
        if (v[k + 1] - v[k - 1] > 0 && i[k + 1] - i[k - 1] > 0) {
            // For example, a voltage difference of 0.04 V over a current difference of 0.0004 A
            // gives RP = 100 Ω, which a successful line fit then replaces.
            r.rp = (v[k + 1] - v[k - 1]) / (i[k + 1] - i[k - 1]);
            double intercept = 0;
            double slope = 0;
            ml_linefit4(v + k, i + k, intercept, slope, own.code);
            if (own.code == 0 && slope > 0) {
                r.rp = 1 / slope;
                r.rpFromLine = true;
                fit.free_flags[1] = 0;
            }
        }
        // Series resistance from the slope at open circuit.
        if (v[m + 1] - v[m - 1] > 0 && i[m + 1] - i[m - 1] > 0) {
            r.ra = (v[m + 1] - v[m - 1]) / (i[m + 1] - i[m - 1]);
            ml_status_reset(own);
            double intercept = 0;
            double slope = 0;
            // The series-side line fit starts at index m - 3.
            ml_linefit4(v + m - 3, i + m - 3, intercept, slope, own.code);
            if (own.code == 0 && slope > 0) r.ra = 1 / slope;
        }
    }

    // The end of the curve.
    const double dv = v[n - 1] - v[n - 3];
    const double di = i[n - 1] - i[n - 3];
    // a is the current at the middle of the last three points, and g is the slope across them.
    r.a = i[n - 2];
    if (dv > 0 && di > 0 && r.a > 0) {
        r.g = di / dv;
        r.rb = (r.a / r.g - vt) / r.a;
    } else if (dv > 0 && di > 0 && r.a <= 0) {
        r.rb = dv / di;
        // When a is not positive, g falls back to ISC.
        r.g = r.isc;
    } else {
        r.g = r.isc;
    }

    // The first diode from I = a + b exp(c V) beyond open circuit: IS1 = b,
    // n1 = 1 / (c Vt).
    r.is1 = 1e-12;
    r.n1 = 1;
    // m > 3 and m < n - 7 ensure that the six points m + 1 to m + 6 exist.
    if (3 < m && m < n - 7) {
        double x[kExpPoints];
        double y[kExpPoints];
        double w[kExpPoints];
        for (int j = 0; j < kExpPoints; ++j) {
            x[j] = v[m + 1 + j];
            y[j] = i[m + 1 + j];
            w[j] = 1.0;
        }
        // The first term stays at 0 (free flag 0), b starts at 1e-12 and c at 1 / vt, which is n1
        // = 1.
        double params[3] = {0, kExpStartB, 1 / vt};
        double errors[3] = {0, 0, 0};
        const int free[3] = {0, 1, 1};
        ml_fit_options options;
        options.max_iterations = kExpIterations;
        options.damping = kExpDamping;
        options.free_flags = free;
        ml_status_reset(own);
        options.tolerance = own.tolerance;
        ml_fit_solve_model(ML_MODEL_EXP, nullptr, {x, y, w, kExpPoints, params, errors, 3},
                           options, own);
        if (own.code == 0 && params[1] > 0 && params[2] > 0) {
            r.exponentialFit = true;
            r.is1 = params[1];
            r.n1 = 1 / (params[2] * vt);
            // RB is recomputed with the fitted n1 in place of 1.
            if (r.a > 0) r.rb = (r.a / r.g - vt * r.n1) / r.a;
        }
    }

    // RS takes the smaller of the end-of-curve and open-circuit estimates.
    r.rs = r.rb < r.ra ? r.rb : r.ra;

    if (r.isc > 0 && ml_param_in_range(ML_PARAM_ISC, r.isc, currentLimitOf(fit))) {
        fit.params[0] = r.isc;
        fit.free_flags[0] = 0;
    }
    // An estimate out of range leaves the fit record's earlier value in place.
    if (ml_param_in_range(ML_PARAM_RP, r.rp)) fit.params[1] = r.rp;
    if (ml_param_in_range(ML_PARAM_IS1, r.is1)) fit.params[2] = r.is1;
    if (ml_param_in_range(ML_PARAM_N1, r.n1)) fit.params[3] = r.n1;
    if (ml_param_in_range(ML_PARAM_RS, r.rs)) fit.params[6] = r.rs;
    return r;
}

void guessWithoutSweepThroughZero(const vector_t* voltage, const vector_t* current,
                                  const ParameterGuess& guess, fit_t& fit) {
    const int n = (voltage && voltage->values && current && current->values &&
                   current->count == voltage->count)
                      ? voltage->count
                      : 0;
    // With fewer than 4 points nothing is changed.
    if (n < 4) return;
    const double* v = voltage->values;
    const double* i = current->values;
    if (!(guess.isc > 0)) {
        int nearest = 0;
        for (int k = 1; k < n; ++k)
            if (std::fabs(v[k]) < std::fabs(v[nearest])) nearest = k;
        // The current at the voltage nearest 0 is negated and floored at 0; for example, -0.5 A at
        // 0.01 V gives ISC 0.5.
        const double isc = std::fmax(0.0, -i[nearest]);
        if (ml_param_in_range(ML_PARAM_ISC, isc, currentLimitOf(fit))) fit.params[0] = isc;
    }
    if (!guess.rpFromLine) {
        int own = 0;
        double intercept = 0;
        double slope = 0;
        // The line fit starts at the first point of the curve.
        ml_linefit4(v, i, intercept, slope, own);
        if (own == 0 && slope > 0 && ml_param_in_range(ML_PARAM_RP, 1 / slope)) fit.params[1] = 1 / slope;
    }
}

ParameterGuess guessParameters(Document& doc) {
    fit_t* fit = doc.getFitRecord(0);
    // Without a fit record, a default guess is returned and nothing is read.
    if (!fit) return ParameterGuess{};
    return guessParameters(doc.findColumn(DOC_TABLE_DATA, 0, 0),
                           doc.findColumn(DOC_TABLE_DATA, 1, 0), *fit);
}
