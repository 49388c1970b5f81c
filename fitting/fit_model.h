#pragma once
// The model that the fitting session fits, chosen on its options page and kept
// in the document's fit record (model id and parameter count), and the start
// values that the two-diode model needs from the guess.
//
//  - "One diode (ISC, RP, IS1, n1)": model 81 with 4 parameters, the program's
//    default; IS2, n2 and RS stay fixed.
//  - "Two diodes with series resistance": model 83 with all 7 parameters; every
//    parameter may be fitted (its Fixed box is enabled), and the engine keeps
//    them within the range check's bounds.

#include <QString>
#include <QStringList>

#include "libmath/ml_fit_record.h"
#include "libmath/ml_vector.h"

enum class FitModel { OneDiode, TwoDiodes };

// The options page's captions, in the order of the choice.
QString FitModelCaption(FitModel model);
QStringList FitModelCaptions();

// The command line's names: "one-diode", "two-diode"; false for another name.
bool FitModelFromName(const QString& name, FitModel& model);

// The model a fit record holds: two diodes for model id 83, else one diode (a
// new document's model 81, and whatever else a file may hold, is fitted as
// the one-diode model is).
FitModel FitModelOf(const fit_t& fit);

// Puts the model into the record: model id 81 and 4 parameters, or 83 and 7.
// The parameters and their free flags are left as they are.
void SetFitModel(fit_t& fit, FitModel model);

// The number of leading parameters whose Fixed box the user may change: 4
// (ISC, RP, IS1, n1) for one diode, 7 for two diodes.
int ChangeableFixedBoxes(FitModel model);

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

// Start values for the two-diode fit, after the one-diode guess has set ISC,
// RP (and what it could of IS1, n1, RS) in `fit`. RS comes from the diode
// current of the forward points, D = ISC + I - Vj / RP at the junction voltage
// Vj = V - RS I: for each RS of a grid from 0 to the slope dV/dI at the end of
// the curve (at most 10 ohm), a straight line through (Vj, ln D) over the
// points whose D is above 1 % of the largest; the RS whose line fits best
// wins. At that RS the diode current is split into two diodes, the second at
// n2 = 2: for each n1 of a grid from 1 to 1.98 the two saturation currents are
// the least-squares solution in relative terms, and the best split with both
// above 0 gives IS1, n1 and IS2. Without such a split the line gives IS1 and
// n1, and IS2 is the value with which the second diode carries 30 % of the
// diode current at the lowest junction voltage of the points. Each value is
// stored only when it lies in the range check's range. When the curve gives
// no line (fewer than 3 such points, ISC not above 0, an ideality factor
// outside 1..20), IS1, n1 and RS stay as they were, IS2 becomes IS1 and n2 2.
// Free flags are not touched.
TwoDiodeGuess GuessTwoDiodes(const vector_t* voltage, const vector_t* current, fit_t& fit);
