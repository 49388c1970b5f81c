#pragma once
// How well the points determine the fitted parameters: the covariance of the
// free parameters from the curvature of the least-squares sum at the fitted
// values (the Gauss-Newton approximation J^T W J, scaled by the residual
// variance), with the standard errors, the correlation matrix and the 95 %
// confidence intervals (Student's t with N - M degrees of freedom) that follow.
//
// The parameters that matter to a reader are often strongly correlated (IS1
// and n1 of a diode near 0.9997): a standard error alone hides that.

#include <QString>
#include <QStringList>
#include <vector>

#include "libmath/ml_fit_record.h"

struct FitUncertainty {
    bool valid = false;  //!< false: fewer points than free parameters, or a singular curvature
    int points = 0;      //!< N, the points of the fit
    std::vector<int> free;  //!< indices (0..6) of the free parameters, ascending
    double error[7] = {};   //!< standard error of each parameter (0 for held ones)
    double low[7] = {};     //!< 95 % confidence interval (the value itself for held ones)
    double high[7] = {};
    //! correlation[a][b] between free parameters free[a] and free[b]
    std::vector<std::vector<double>> correlation;
};

// The uncertainty of the fit record's free parameters over the points (x, y)
// with weights w (empty: all 1), using the record's model and extra data.
FitUncertainty estimateUncertainty(const fit_t& fit, const std::vector<double>& x,
                                   const std::vector<double>& y,
                                   const std::vector<double>& w = {});

// The two-sided 95 % quantile of Student's t with `dof` degrees of freedom
// (1.959964 for an infinite number); NaN below 1.
double studentT95(int dof);

// The parameters' names as the reports write them: "ISC", "RP", "IS1", "n1",
// "IS2", "n2", "RS".
QString parameterName(int index);

// The text block the Fit Report and the command line show: each free
// parameter with its standard error and 95 % interval, then the correlation
// matrix of the free parameters; lines end with "\r\n".
QString uncertaintyText(const fit_t& fit, const FitUncertainty& u);
