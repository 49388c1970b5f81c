/*
 * Gathers the measured points a document's fit used, with their weights, and builds the key-figure
 * and fit-quality text of the Fit Report from them. documentHasFit decides whether a usable fit
 * curve exists. documentPoints limits the measured points to the fit curve's voltage span and
 * applies relative weights when the document settings ask for them. fitDetailsText combines the
 * key figures, a weighted RMSE against fitCurveCurrent and the uncertainty estimate, all over
 * those same points.
 */
#include "fitting/fit_details.h"

#include <algorithm>
#include <cmath>

#include "core/doc_settings.h"
#include "core/document.h"
#include "fitting/box_text.h"
#include "fitting/fit_model.h"
#include "fitting/fit_uncertainty.h"
#include "fitting/fitting_session.h"
#include "libmath/ml_mask.h"
#include "libmath/ml_vector.h"

namespace {

// Each report line is NAME = value, written with the libmath number rule and ended with CRLF.
QString line(const char* name, double value) {
    return QString::fromLatin1(name) + QStringLiteral(" = ") + fitting::numberText(value) +
           QStringLiteral("\r\n");
}

}  // namespace

bool documentHasFit(const Document& doc) {
    const doc_data_t* d = doc.data();
    if (!d || d->fit_count < 2) return false;
    const vector_t& fv = d->fit[0];
    const vector_t& fi = d->fit[1];
    // Both fit columns must hold the same count of at least two values; the loop then counts the
    // indices where neither mask marks the point empty.
    if (!fv.values || !fi.values || fv.count < 2 || fi.count != fv.count) return false;
    int values = 0;
    for (int k = 0; k < fv.count; ++k)
        if (!ml_mask_is_empty(fv.masks[k]) && !ml_mask_is_empty(fi.masks[k])) ++values;
    return values >= 2;
}

FitPoints documentPoints(const Document& doc, bool withinFit) {
    FitPoints points;
    const doc_data_t* d = doc.data();
    if (!d || d->data_count < 2) return points;
    const vector_t& mv = d->data[0];
    const vector_t& mi = d->data[1];
    if (!mv.values || !mi.values) return points;
    // Without withinFit, or without a fit, the span is unbounded and every unskipped point passes.
    double from = -HUGE_VAL, to = HUGE_VAL;
    if (withinFit && documentHasFit(doc)) {
        // The span comes from the first and last fit voltages rather than a scan; the swap handles
        // a curve stored from high to low voltage.
        from = d->fit[0].values[0];
        to = d->fit[0].values[d->fit[0].count - 1];
        if (to < from) std::swap(from, to);
    }
    for (int k = 0; k < mv.count && k < mi.count; ++k) {
        if (ml_mask_is_skipped(mv.masks[k]) || ml_mask_is_skipped(mi.masks[k])) continue;
        if (mv.values[k] < from || mv.values[k] > to) continue;
        points.v.push_back(mv.values[k]);
        points.i.push_back(mi.values[k]);
    }
    points.w.assign(points.v.size(), 1.0);
    if (withinFit && readDocSettings(*d).weighting == FitWeighting::Relative) {
        double largest = 0;
        for (double i : points.i) largest = std::fmax(largest, std::fabs(i));
        // Each point's scale is its |I| over the largest |I|, but not below the floor fraction, so
        // currents near zero cannot get huge weights. Example: with a largest current of 2 A and a
        // floor under 0.5 A, a 0.5 A point has scale 0.25 and weight 16, and a 2 A point has
        // weight 1.
        const double floor = FittingSession::kRelativeFloor * largest;
        // When every current is 0 the floor is 0, and all weights stay 1.
        if (floor > 0)
            for (size_t k = 0; k < points.i.size(); ++k) {
                const double scale = std::fmax(std::fabs(points.i[k]), floor) / largest;
                points.w[k] = 1 / (scale * scale);
            }
    }
    return points;
}

PvFigures documentPvFigures(const Document& doc) {
    const doc_data_t* d = doc.data();
    if (!d) return PvFigures{};
    // The key figures use all unskipped measured points, not only those within the fit span.
    const FitPoints points = documentPoints(doc, false);
    const DocSettings settings = readDocSettings(*d);
    const fit_t* fit = documentHasFit(doc) ? &d->fits[0] : nullptr;
    return evaluatePvFigures(points.v, points.i, fit, settings.area, settings.irradiance);
}

QString pvFiguresText(const PvFigures& f) {
    if (!f.valid) return QStringLiteral("Key figures: not found.\r\n");
    QString text = QStringLiteral("Key figures (") + f.method + QStringLiteral("):\r\n");
    text += line("ISC (A)", f.isc) + line("VOC (V)", f.voc) + line("IMP (A)", f.imp) +
            line("VMP (V)", f.vmp) + line("PMAX (W)", f.pmax) + line("FF (%)", f.ff);
    if (f.hasArea) text += line("Jsc (mA/cm2)", f.jsc) + line("Efficiency (%)", f.efficiency);
    return text;
}

QString fitDetailsText(const Document& doc) {
    const doc_data_t* d = doc.data();
    if (!d) return QString();
    QString text = pvFiguresText(documentPvFigures(doc));
    if (!documentHasFit(doc)) return text;
    const fit_t& fit = d->fits[0];
    const FitPoints points = documentPoints(doc, true);
    // When no measured point lies in the fit span, only the key figures are returned; this avoids
    // dividing by a zero weight sum.
    if (points.v.empty()) return text;
    double sum = 0, weights = 0;
    for (size_t k = 0; k < points.v.size(); ++k) {
        // The RMSE is sqrt(sum w r^2 / sum w); with absolute weighting every w is 1, so it is the
        // plain RMSE over the points.
        const double r = points.i[k] - fitCurveCurrent(fit, points.v[k]);
        sum += points.w[k] * r * r;
        weights += points.w[k];
    }
    const bool relative = readDocSettings(*d).weighting == FitWeighting::Relative;
    text += QStringLiteral("\r\nRMSE = ") + fitting::formatTidy(u"%.4e", std::sqrt(sum / weights)) +
            QStringLiteral(" A over ") + QString::number(points.v.size()) +
            (relative ? QStringLiteral(" points (relative least squares, weighted)\r\n")
                      : QStringLiteral(" points (absolute least squares)\r\n"));
    // The uncertainty uses the same points and weights as the RMSE; its valid flag decides between
    // the uncertainty block and the note.
    const FitUncertainty u = estimateUncertainty(fit, points.v, points.i, points.w);
    text += u.valid ? QStringLiteral("\r\n") + uncertaintyText(fit, u)
                    : QStringLiteral("\r\nNo uncertainty: too few points or a singular fit.\r\n");
    return text;
}
