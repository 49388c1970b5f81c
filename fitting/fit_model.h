#pragma once
// The model that the fitting session fits, chosen on its options page and kept
// in the document's fit record (model id, parameter count and model variant),
// and the start values that the models with series resistance need from the
// guess.
//
//  - "One diode (ISC, RP, IS1, n1)" (classic): model 81 with 4 parameters; IS2,
//    n2 and RS take no part, and the fit curve is the one-diode current
//    without series resistance. A record of any model id other than 83 is
//    fitted this way, so documents saved before the choice existed behave as
//    they always did.
//  - "One diode with series resistance (ISC, RP, IS1, n1, RS)": model 83 with
//    IS2 held at 0 (and n2 unused); new documents start with it.
//  - "Two diodes with series resistance": model 83 with all 7 parameters; every
//    parameter may be fitted (its Fixed box is enabled), and the engine keeps
//    them within the range check's bounds.

#include <QString>
#include <QStringList>

#include "libmath/ml_fit_record.h"
#include "libmath/ml_vector.h"

enum class FitModel { Classic, OneDiodeRs, TwoDiodes };

// The options page's captions, in the order of the enumeration.
QString fitModelCaption(FitModel model);
QStringList fitModelCaptions();
FitModel fitModelAt(int index);  //!< the model of a caption index (Classic outside 0..2)
int fitModelIndex(FitModel model);

// The command line's names: "classic" (also "one-diode"), "one-diode-rs",
// "two-diode"; false for another name.
bool fitModelFromName(const QString& name, FitModel& model);
QString fitModelName(FitModel model);  //!< "classic", "one-diode-rs" or "two-diode"

// The model a fit record holds: model id 83 is one diode with series
// resistance when its variant says so, else two diodes; every other id is the
// classic one-diode fit.
FitModel fitModelOf(const fit_t& fit);

// Puts the model into the record: model id 81 with 4 parameters, or 83 with 7
// (and the variant). One diode with series resistance also sets IS2 to 0 and
// holds IS2 and n2 fixed; otherwise parameters and free flags stay as they are.
void setFitModel(fit_t& fit, FitModel model);

// Cells in series of the record (extra entry 7; 0, from records made before
// it held them, and anything below 1 are one cell). Only the models with
// series resistance (model 83) use them: n1 and n2 are then per cell, RS and
// RP those of the string.
double cellsOf(const fit_t& fit);
void setCells(fit_t& fit, double cells);

// The current limit of the record: the largest ISC that the fit and the
// range check take. 10 A for the classic model (model 81 corrects any larger
// ISC to 0) and for the current range -10..10 of a new document; with model
// 83 the larger magnitude of the current range ends (ml_model_current_limit).
double currentLimitOf(const fit_t& fit);

// A current range end that covers currents up to `largest` (A) in magnitude:
// the next of 1, 2, 5 times a power of ten at or above 1.25 times it, at
// least 10 A and at most ML_MAX_CURRENT.
double coveringCurrentLimit(double largest);

// Widens the record's current range (extra entries 2 and 3) to
// -/+coveringCurrentLimit when the currents of the column (its cells that are
// not empty) exceed its current limit; a range that covers them stays as it is (so a document whose
// currents stay within 10 A keeps -10..10). Returns the new limit, 0 when
// nothing changed.
double widenCurrentRange(fit_t& fit, const vector_t& current);

// Whether the user may change the Fixed box of parameter p (0..6): ISC, RP,
// IS1 and n1 always; RS with the models that have it; IS2 and n2 with two
// diodes only.
bool isFixedChangeable(FitModel model, int p);

// Whether the model uses parameter p (0..6) at all. Unused ones are reported
// as "not used" rather than as fixed values.
bool isParameterUsed(FitModel model, int p);

// The saturation current at the working temperature T carried back to 300 K
// with the band gap Eg: the inverse of the scaling (T/300)^3 exp(Eg/kT300 -
// Eg/kT) that the I(V) calculation applies forward.
double saturationCurrentAt300K(double isAtT, double temperature, double bandgap);
double saturationCurrentAtT(double isAt300, double temperature, double bandgap);

// The current of the fit curve at voltage v: the model the record was fitted
// with, from its parameters, temperature and current range. Model 81 (the
// classic fit) gives the one-diode current without series resistance or second
// diode, model 83 its own two-diode current; any other id (a record from a
// file) the two-diode current of model 82 with all seven parameters. NaN where
// model 83 cannot give the current. Model 83 takes the record's cells in series
// (extra entry 7).
double fitCurveCurrent(const fit_t& fit, double v);

// What the guess of one diode with series resistance found.
struct SeriesResistanceGuess {
    bool ran = false;  //!< a straight diode line was found for some RS
    double rs = 0;
    double is1 = 0;
    double n1 = 0;
    double rmse = 0;  //!< of the model with these values against the points
};

// Start values for one diode with series resistance, after the one-diode
// guess has set ISC and RP in `fit`. For each RS of a grid (0, and 80 steps on
// a logarithmic scale up to the slope dV/dI at the end of the curve, at most
// 10 ohm) the diode current D = ISC (1 + RS / RP) + I - Vj / RP at the
// junction voltage Vj = V - RS I gives a straight line through (Vj, ln D) over
// the points whose D is above 1 % of the largest, hence IS1 and n1; the RS
// whose model current lies closest to the measured one (root mean square)
// wins. RS, IS1 and n1 are stored when they lie in the range check's range;
// nothing else changes. Works on dark curves (ISC 0) too.
SeriesResistanceGuess guessSeriesResistance(const vector_t* voltage, const vector_t* current,
                                            fit_t& fit);

// What the two-diode guess found (for tests and reports).
struct TwoDiodeGuess {
    bool ran = false;  //!< the curve gave a first diode (else only IS2 and n2 were set)
    int points = 0;    //!< points of the diode-current fit
    double rs = 0;     //!< series resistance
    double is1 = 0;    //!< first diode
    double n1 = 0;
    double is2 = 0;  //!< second diode
    double n2 = 2;
    double lowVj = 0;    //!< the lowest junction voltage of the points used
    bool split = false;  //!< the two diodes came from the split of the diode current
};

// Start values for the fits with series resistance, after the one-diode guess
// has set ISC and RP (and what it could of IS1, n1, RS) in `fit`. RS comes
// from the diode current of the forward points, D = ISC + I - Vj / RP at the
// junction voltage Vj = V - RS I: for each RS of a grid from 0 to the slope
// dV/dI at the end of the curve (at most 10 ohm), a straight line through
// (Vj, ln D) over the points whose D is above 1 % of the largest; the RS whose
// line fits best wins, and its line gives IS1 and n1. ISC may be 0 (a dark
// curve).
// With `secondDiode` (the two-diode fit) the diode current at that RS is then
// split into two diodes, the second at n2 = 2: for each n1 of a grid from 1 to
// 1.98 the two saturation currents are the least-squares solution in relative
// terms, and the best split with both above 0 gives IS1, n1 and IS2. Without
// such a split IS2 is the value with which the second diode carries 30 % of
// the diode current at the lowest junction voltage of the points; n2 becomes
// 2. Without `secondDiode` IS2 and n2 are left alone.
// Each value is stored only when it lies in the range check's range. When the
// curve gives no line (fewer than 3 such points, ISC below 0, an ideality
// factor outside 1..20), IS1, n1 and RS stay as they were (and with
// `secondDiode` IS2 becomes IS1 and n2 2). Free flags are not touched.
TwoDiodeGuess guessTwoDiodes(const vector_t* voltage, const vector_t* current, fit_t& fit,
                             bool secondDiode = true);
