#pragma once
// The whole analysis of one measured characteristic without windows, as a
// user does it in the program: open the file (an ".ivm" document, or a text
// file read as File > Open reads it with the import dialog switched off), show
// its graph (which auto-scales it), evaluate the PV performances, open the
// fitting session, apply the options page, mask and smooth, press Guess, type
// start values and fixed boxes, press Fit and close the session with OK.
//
// Each run has its own application state (status record, output log, user
// interface double), so that runs on several threads share nothing. The
// command line's `analyse` and `batch` are built on it.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/doc_settings.h"
#include "fitting/fit_model.h"
#include "fitting/fit_uncertainty.h"
#include "fitting/pv_figures.h"
#include "fitting/pv_performance.h"
#include "libmath/ml_fit_record.h"

class Document;

// What the user enters and checks. Number texts are put into their boxes
// whole, as a script does (no typing limit), so "%.17g" texts keep every
// digit; absent entries are left as the program shows them.
struct AnalysisOptions {
    // The settings folder ("options.par", "plotdef.par"); empty: built-in defaults.
    QString settingsFolder;
    // Import settings of a text file (else those of the settings).
    std::optional<char16_t> delimiter;
    std::optional<int> skipRows;
    std::optional<bool> readTitles;
    // How the file's currents are taken: a text file's multiplied by
    // `currentScale` on import (1e-3 for mA), and their sign kept, flipped, or
    // flipped when the photocurrent
    // comes positive (current at the lowest voltage above 0 and falling towards
    // VOC, the convention of most tracers).
    enum class Sign { Keep, Flip, Auto };
    Sign sign = Sign::Keep;
    double currentScale = 1;
    // The largest |I| (A) a text file's import takes (absent: the program's
    // default, Application::kImportCurrentLimit; 10 gives the check of -10..10 A).
    std::optional<double> currentLimit;
    // Which sweep of a file holding forward and reverse sweeps is taken: 1 the
    // first of the file, 2 the second (Application::setImportSweep).
    int sweep = 1;
    // Cells in series (fit record, extra 7), set before the session opens.
    std::optional<int> cells;
    // The fit record's temperature (K), set before the session opens.
    std::optional<double> temperature;
    // The options page: the model (absent: the document's own, which is one
    // diode with series resistance for a new document), maximum iterations,
    // damping, tolerance, current range.
    std::optional<FitModel> model;
    std::optional<QString> iterations;
    std::optional<QString> damping;
    std::optional<QString> tolerance;
    std::optional<QString> rangeMin;
    std::optional<QString> rangeMax;
    // The mask and smooth page: a voltage range to keep, a smoothing order.
    std::optional<std::pair<QString, QString>> mask;
    std::optional<QString> smoothOrder;
    // Guess before the fit.
    bool guess = true;
    // The parameters page: "Fitting points", From, To, start values (by
    // parameter index 0..6) and the Fixed boxes to check (indices 0..3; 0..6
    // with the two-diode model).
    std::optional<QString> points;
    std::optional<double> from;
    std::optional<double> to;
    std::vector<std::pair<int, double>> startValues;
    std::vector<int> fixed;
    bool reportOnGraph = false;
    // The document's analysis settings (core/doc_settings.h), put into the
    // document before the session opens (absent: the document's own): the
    // cell's area (cm2) and the irradiance (W/m2) for current density and
    // efficiency, the weighting, and bounds on parameters (index, low, high).
    std::optional<double> area;
    std::optional<double> irradiance;
    std::optional<FitWeighting> weighting;
    std::vector<std::tuple<int, double, double>> bounds;
    // The graph window's size in pixels.
    int width = 800;
    int height = 600;
};

struct AnalysisResult {
    bool opened = false;         //!< the file gave a document
    bool sessionOpened = false;  //!< the fitting session opened
    bool fitDone = false;        //!< the fit ran to its end (its curve is on the graph)
    // The fit ended normally (or every parameter was fixed and they were
    // evaluated); false after the iteration limit or a failure.
    bool converged = false;
    FitModel model = FitModel::Classic;  //!< the model that was fitted
    // The program's message of a failure (what the GUI would show in a box,
    // without its line end), empty on success. A fit that stopped at the
    // iteration limit, or whose curve lies far from the data, is a failure too.
    QString failure;
    QString warning;  //!< the result box's verdict on a poor fit, empty when none
    PvPerformance performance;
    fit_t guess{};   //!< the fit record after Guess (before it without a guess)
    fit_t fit{};     //!< the fit record after Fit
    QString status;  //!< the engine's last message ("" when it did not run)
    QString result;  //!< the result box's text
    QString report;  //!< the "Fit Report" dialog's text
    // Root mean square of measured minus fitted current over the points the
    // fit used (the fit curve's model at their voltages); NaN when none.
    double rmse = 0;
    int usedPoints = 0;
    // Standard errors, 95 % intervals and correlations of the free parameters
    // over the points the fit used (valid only after a fit that ran to its end).
    FitUncertainty uncertainty;
    // ISC, VOC and the maximum-power point from local fits (the fitted model
    // where the points do not reach), with current density and efficiency.
    PvFigures figures;
    QStringList log;  //!< the output log, line by line
    DocSettings settings;  //!< the document's analysis settings the fit used
    bool signFlipped = false;  //!< the currents were taken with the other sign
    int sweeps = 1;            //!< sweeps the text file held (2: forward and reverse)
    int sweep = 1;             //!< the sweep taken (1 or 2; 1 for a file of one sweep)
};

// Runs the analysis of `path`. `finish`, when given, is called with the
// document after the session has closed (to save or export it); it returns a
// failure message, or an empty string.
AnalysisResult runAnalysis(const QString& path, const AnalysisOptions& options,
                           const std::function<QString(Document&)>& finish = {});

// The names of the parameter boxes (isc, rp, is1, n1, is2, n2, rs) as indices
// 0..6; -1 for another name.
int parameterIndexOf(const QString& name);
