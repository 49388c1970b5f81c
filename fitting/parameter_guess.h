#pragma once
// The parameter guess: start values for the diode-model fit read off the
// measured characteristic itself. ISC comes from the photovoltaic evaluation;
// RP from the slope at short circuit; RS from the slopes at open circuit and at
// the far end of the curve; IS1 and n1 from a small exponential fit
// (a + b exp(c V), model id 7) to the six points just beyond open circuit.
//
// Only values inside the fit's ranges are stored: ISC (0, 10] (up to the
// record's current limit with model 83, currentLimitOf; ISC is then
// fixed), RP [0.001, 1e13] (fixed when the four-point line at short circuit had
// a positive slope), IS1 [1e-21, 1], n1 [1, 20], RS [0, 1e9]. IS2 and n2 are
// never touched. The guess works on a status record of its own and never
// touches the caller's.

#include "libmath/ml_fit_record.h"
#include "libmath/ml_vector.h"

class Document;

inline constexpr int kGuessMinPoints = 9;  //!< fewest measured points the guess takes

// What the guess found (for tests and reports); the fit record receives the
// values that pass their range test.
struct ParameterGuess {
    bool ran = false;             //!< false: too few points, nothing changed
    double isc = 0;               //!< from the photovoltaic evaluation (0 when it failed)
    int scIndex = 0;              //!< short-circuit index k (0 when the evaluation failed)
    int ocIndex = 0;              //!< open-circuit index m (0 when the evaluation failed)
    double rp = 1e6;              //!< shunt resistance
    bool rpFromLine = false;      //!< RP from the four-point line (RP fixed)
    double ra = 1;                //!< series resistance from the open-circuit slope
    double rb = 0;                //!< series resistance from the end of the curve
    double g = 0;                 //!< end-of-curve conductance used with Rb
    double a = 0;                 //!< current at the last-but-one point
    bool exponentialFit = false;  //!< the exponential fit gave IS1 and n1
    double is1 = 1e-12;
    double n1 = 1;
    double rs = 0;  //!< the smaller of Ra and Rb
};

// Runs the guess on the measured columns (V, I) of N points with the fit
// record's temperature (extra entry 1), writing into `fit`. With N < 9 logs
// "Cannot guess parameters: number of points too small.\r\n" (time stamp,
// error box) and changes nothing.
ParameterGuess guessParameters(const vector_t* voltage, const vector_t* current, fit_t& fit);

// For the fits that free ISC and RP (the models with series resistance): where
// the photovoltaic evaluation found no short circuit (a dark curve, a sweep that
// starts above 0 V), ISC becomes the current delivered at the point nearest to
// 0 V (0 when it delivers none); where the short-circuit line gave no RP, RP
// comes from the slope of the four lowest-voltage points. Each value only when
// it lies in the range check's range.
void guessWithoutSweepThroughZero(const vector_t* voltage, const vector_t* current,
                                  const ParameterGuess& guess, fit_t& fit);

// The same on a document's first two data columns and its first fit record.
ParameterGuess guessParameters(Document& doc);
