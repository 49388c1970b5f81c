#pragma once
// The key figures of an illuminated characteristic that do not depend on where
// the sweep happened to put its points: ISC from a straight line through the
// points near 0 V, VOC from V = c0 + c1 I + c2 ln(1 - I / ISC) (the diode law
// with series resistance, linear in c) through the points near I = 0, and the
// maximum-power point from a quadratic P(V) through the points around the
// largest power (the local-fit practice of IEC 60904-1 / ASTM E1036). Where
// the sweep misses 0 V or VOC by a little, the line or the diode law is
// extrapolated; where it misses them by more, or has too few points there,
// the fitted model gives the figure. With a cell area the current density and,
// with the irradiance, the efficiency follow.
//
// The program's sign convention: the delivered current is -I. The specified
// photovoltaic performances (pv_performance.h) stay as they are.

#include <QString>
#include <vector>

#include "libmath/ml_fit_record.h"

struct PvFigures {
    bool valid = false;  //!< ISC, VOC and the maximum-power point were found
    double isc = 0;      //!< A, delivered at 0 V
    double voc = 0;      //!< V
    double pmax = 0;     //!< W
    double vmp = 0;      //!< V
    double imp = 0;      //!< A, delivered at the maximum-power point
    double ff = 0;       //!< %
    bool hasArea = false;
    double jsc = 0;         //!< mA/cm2 (with an area)
    double efficiency = 0;  //!< % (with an area and an irradiance)
    //! How each figure was found: "local fits", with ", extrapolated" when
    //! the sweep missed 0 V or VOC a little, or "fitted model" for figures the
    //! points could not give.
    QString method;
};

// The figures of the points (v, i) (any order). `model`, when given, is a fit
// record whose curve stands in where the points do not reach. `areaCm2` <= 0:
// no current density or efficiency; `irradiance` in W/m2.
PvFigures evaluatePvFigures(const std::vector<double>& v, const std::vector<double>& i,
                            const fit_t* model, double areaCm2, double irradiance);
