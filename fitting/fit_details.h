#pragma once
// What the PV Performances dialog and the Fit Report show beside their
// own texts: the key figures of the document's characteristic (local
// fits, pv_figures.h, with current density and efficiency when the document
// holds an area) and the uncertainty of its fit (fit_uncertainty.h) over the
// points the fit used: the measured points that are neither masked nor empty
// within the voltage span of the fit curve, weighted as the document's
// weighting says.

#include <QString>
#include <vector>

#include "fitting/pv_figures.h"

class Document;

// The points a fit of the document used, with their weights (all 1 with
// absolute weighting).
struct FitPoints {
    std::vector<double> v, i, w;
};

// Whether the document holds a fit: a fit curve of at least two values.
bool documentHasFit(const Document& doc);

// The measured points that are neither masked nor empty; with `withinFit`,
// only those within the fit curve's voltage span, weighted as the fit weighs
// them (FittingSession::kRelativeFloor for relative weighting).
FitPoints documentPoints(const Document& doc, bool withinFit);

// The key figures of the document's measured points, with its fit record as
// the model where the points do not reach (when it holds a fit), and its area
// and irradiance.
PvFigures documentPvFigures(const Document& doc);

// "Key figures (METHOD):\r\nISC (A) = ...\r\nVOC (V) = ...\r\nIMP (A) = ...\r\n
// VMP (V) = ...\r\nPMAX (W) = ...\r\nFF (%) = ...\r\n", with "Jsc (mA/cm2) = ...\r\n
// Efficiency (%) = ...\r\n" when an area is given; "Key figures: not found.\r\n"
// when the points give none.
QString pvFiguresText(const PvFigures& figures);

// The Fit Report's further text: the key figures, then (with a fit) the RMSE
// with its objective and the uncertainty block (uncertaintyText); empty when
// the document has no data.
QString fitDetailsText(const Document& doc);
