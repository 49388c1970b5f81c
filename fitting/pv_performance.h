#pragma once
// The photovoltaic figures of merit read straight off a measured I-V
// characteristic: short-circuit current ISC, open-circuit voltage VOC, the
// maximum-power point (VM, IM) with its power PM, and the fill factor FF.
//
// Sign convention: the cell's current is negative between V = 0 and V = VOC
// (generator convention of the program); ISC and IM are reported positive.
// The points are taken as stored (ascending voltages expected): no model and
// no interpolation beyond the mean of two neighbours.
//
// Also here: the "&PV Performances" command (its messages, the maximum-power
// marks on the graph, the dialog's texts and the Copy text), which the I(V)
// calculation and the import share for the marks.

#include <QString>

#include "libmath/ml_vector.h"
#include "libplot/pl_plot.h"

class Document;

// Outcomes of the evaluation.
enum PvOutcome : int {
    kPvSuccess = 0,      //!< every figure found
    kPvInvalidData = 1,  //!< a column never held data, fewer than 7 points, unequal counts
    kPvBadEnds = 2,      //!< does not start at V <= 0, I <= 0 or end at V >= 0, I >= 0
    kPvInadequate = 3,   //!< the walk found no consistent ISC, VOC and maximum-power point
};

// Results of one evaluation (all 0 before it starts).
struct PvPerformance {
    double voc = 0;   //!< open-circuit voltage (V)
    double isc = 0;   //!< short-circuit current (A), positive
    double vm = 0;    //!< voltage of the maximum-power point (V)
    double im = 0;    //!< current of the maximum-power point (A), positive
    double pm = 0;    //!< largest |V x I| found (W)
    double ff = 0;    //!< fill factor (%)
    int scIndex = 0;  //!< point that fixed ISC (0 when none)
    int ocIndex = 0;  //!< point that fixed VOC (0 when none)
    int mpIndex = 0;  //!< maximum-power point (0 when none)
    int outcome = kPvInvalidData;
};

// Evaluates the characteristic (V, I) of N points:
//  1. a missing column or one that never held data (status byte's low four bits
//     15), N < 7 or an I column of another length: kPvInvalidData;
//  2. V[0] > 0, I[0] > 0, V[N-1] < 0 or I[N-1] < 0: kPvBadEnds;
//  3. for i = 1, 2, ... : ISC = -(I[i-1] + I[i]) / 2 at the first point with
//     V >= 0 and I < 0 (while ISC is 0); VOC = (V[i-1] + V[i]) / 2 at the first
//     point with V > 0 and I >= 0 (while VOC is 0); the maximum power
//     |I x V| over the points with V > 0 and I < 0 (the first of equal powers
//     wins); the walk stops after the first point with I > 0;
//  4. kPvInadequate unless VOC > 0, ISC > 0, VM > 0, IM > 0, VOC >= VM, ISC >= IM;
//  5. FF = IM x VM x 100 / (VOC x ISC).
// The results keep what the walk found whatever the outcome.
PvPerformance evaluatePvPerformance(const vector_t* voltage, const vector_t* current);

// The same on a document's first two data columns.
PvPerformance evaluatePvPerformance(Document& doc);

// The graph's maximum-power marks: with a successful evaluation, horizontal
// reference line 1 at I = -IM from V = 0 to V = VM and vertical line 1 at
// V = VM from I = -IM to I = 0, both shown (their colour, style, width and
// the unused end keep their values), and two lines of each kind; otherwise
// one line of each kind (line 0).
void setMaximumPowerMarks(plot_t& graph, const PvPerformance& performance);

// The "Photovoltaic Performances" dialog's six texts: ISC, IM and PM = VM x IM
// with "%.5e", VOC, VM and FF with "%.9f", each tidied.
struct PvDialogTexts {
    QString isc, voc, im, vm, pm, ff;
};
PvDialogTexts makePvDialogTexts(const PvPerformance& performance);

// The dialog's Copy text (plain text; UTF-8 on the clipboard):
// "ISC (A)\tVOC (V)\tIM (A)\tVM (V)\tPM (W)\tFF (%)\r\n" and the six texts in that
// order, tab-separated, ending "\r\n".
QString pvCopyText(const PvDialogTexts& texts);

// The "&PV Performances" command on a document: evaluates its data,
// sets the graph's maximum-power marks, and on a failure logs
// "Cannot evaluate PV performances: invalid data.\r\n" (warning box) or
// "Cannot evaluate PV performances: inadequate I-V characteristic.\r\n"
// (information box) with a time stamp. Returns the evaluation; the caller
// repaints the graph at once and, on kPvSuccess, shows the dialog.
PvPerformance runPvPerformancesCommand(Document& doc);
