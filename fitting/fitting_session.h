#pragma once
// The fitting session: the "Fitter" property sheet without its windows. Its
// three pages are the fitting parameters page (CFitterModel: start values,
// fixed flags, fitting points and interval, Guess, Fit, Reset), the mask and
// smooth page (MaskSmoothPage, CFitterMask) and the fitting options page
// (FittingOptionsPage, CFitterOptions).
//
// The session owns no data: it works on the document's measured columns (the
// first two data columns), its fit columns and its first fit record, and calls
// the Levenberg-Marquardt engine (ml_fit_solve_model) with the document's status
// record (its host's; the output log clears that record's code with every
// time-stamped line) and the parameter guess. It takes the document's undo
// snapshot when it opens; a session that closes without a successful fit puts
// the document's data back as they were (values, masks, counts, ranges, column
// formulas, statistics and fit record).
//
// Every page keeps its values as box texts, as the user sees and types them;
// Guess and Fit read the parameters page back first (a text of 1 to 29
// characters with ml_parse_double, any other as 0; a text that gives no finite
// number also reads as 0), so a fit starts from the digits shown.
//
// Messages go to the calling thread's output log: errors with a time
// stamp and an error box, the engine's failure with a warning box, progress
// lines without a time stamp.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/document.h"
#include "fitting/analysis_page.h"
#include "fitting/fit_model.h"
#include "fitting/mask_smooth_page.h"
#include "libmath/ml_fit_record.h"
#include "libmath/ml_status.h"

class DocumentHost;
struct app_options_t;

// The fitting options' defaults, kept by the application ("options.par"): the
// maximum number of iterations and the starting damping that Reset and Guess
// put into the fit record, and the two tolerances of the status record.
struct FitDefaults {
    int32_t iterations = 256;
    double damping = 10.0;
    double tolerance = 1e-9;
    double relTolerance = 0.001;
};

// The defaults a document's host holds: its fit iterations and damping, and its
// status record's tolerances.
FitDefaults fitDefaultsOf(DocumentHost& host);
// The same in and out of the application's settings block.
FitDefaults fitDefaultsOf(const app_options_t& options);
void storeFitDefaults(app_options_t& options, const FitDefaults& defaults);

// The "Fitting Options" page (CFitterOptions).
class FittingOptionsPage {
public:
    enum Box : int {
        kIterations,    //!< "Maximum number of iterations" (digits, at most 4): 10..512
        kDamping,       //!< "Fitting Algorithm Parameter": 1e-12..1e12
        kTolerance,     //!< "Tolerance": 2.220446049250313e-15..1
        kRelTolerance,  //!< "Relative Tolerance": 2.220446049250313e-15..1
        kRangeMin,      //!< "Current Range (Amps)" "Minimum": -100..100
        kRangeMax,      //!< "Maximum": -100..100
        kBoxCount
    };
    static constexpr int kMaxTyped = 20;  //!< characters a real-number box takes when typing

    FittingOptionsPage(FitDefaults& defaults, ml_status& status);

    // Shows the defaults (iterations as an integer; damping and tolerances
    // with "%.1e") and the current range (libmath number rule).
    void open(double rangeMin, double rangeMax);

    // The "Model" choice (fitModelCaptions()): shown from the fit record when
    // the session opens; choosing marks the page changed; Apply hands the
    // choice to the session, which puts it into the fit record.
    FitModel model() const { return m_model; }
    void showModel(FitModel model) { m_model = model; }
    void setModel(FitModel model);
    void onModelApplied(std::function<void(FitModel)> hook) { m_onModel = std::move(hook); }

    QString text(Box box) const { return m_text[box]; }
    // Stores a box's text as it is; marks the page changed.
    void setText(Box box, const QString& text);
    // Types into a box (digits only for the iterations, the real-number filter
    // for the others); marks the page changed.
    void typeText(Box box, const QString& typed);
    bool isChanged() const { return m_changed; }
    bool wasApplied() const { return m_applied; }
    double rangeMin() const { return m_rangeMin; }
    double rangeMax() const { return m_rangeMax; }

    // Apply (only when changed): reads the six values; a value outside its
    // range is replaced (iterations: the status record's limit; damping: the
    // current default; tolerances: the status record's; range ends outside
    // -ML_MAX_CURRENT..ML_MAX_CURRENT: -10 and 10)
    // and shown again; equal range ends become -10 and 10, reversed ones are
    // exchanged. Then iterations, damping and tolerances become the new
    // defaults, the status record takes the tolerances and the iteration limit,
    // and the page records that it was applied.
    void apply();

private:
    FitDefaults& m_defaults;
    ml_status& m_status;
    std::array<QString, kBoxCount> m_text;
    double m_rangeMin = -10;
    double m_rangeMax = 10;
    bool m_changed = false;
    bool m_applied = false;
    FitModel m_model = FitModel::Classic;
    std::function<void(FitModel)> m_onModel;
};

class FittingSession {
public:
    // The parameter boxes of the fitting parameters page, in fit record order.
    enum Parameter : int { kIsc, kRp, kIs1, kN1, kIs2, kN2, kRs, kParameterCount };
    static constexpr int kMinPoints = 7;       //!< fewest points of a fit and of each column
    static constexpr int kMaxPoints = 512;     //!< most points
    static constexpr int kMaxTyped = 20;       //!< characters a box takes when typing
    static constexpr int kMinFitPoints = 3;    //!< fewest usable points inside the interval
    static constexpr int kFirstFixedOnly = 4;  //!< IS2, n2 (and RS) are fixed with one diode

    // The document command "&Fit I(V) Curve...", once the caller has
    // checked that the active window is the document's graph view. Needs a graph
    // with at least one curve, the measured and fit columns present with
    // values, 7 to 512 points and equal counts in each pair, and a first fit
    // record; otherwise logs "Cannot open the fitting session: invalid
    // data.\r\n" (or "...: insufficient memory.\r\n" when the weights cannot be
    // had) and returns null. Otherwise begins the session's Change of the
    // document (the undo snapshot) and opens the
    // pages: fitting points = the fit columns' length, From and To = the graph's
    // bottom-axis range, the parameters and their fixed boxes from the fit
    // record (the Fixed boxes that the model does not let the user change checked).
    // Currents beyond the record's current range widen it (widenCurrentRange,
    // logged). `defaults` must outlive the session.
    static std::unique_ptr<FittingSession> open(Document& doc, FitDefaults& defaults);

    ~FittingSession();  // closes the session when it is still open
    FittingSession(const FittingSession&) = delete;
    FittingSession& operator=(const FittingSession&) = delete;

    // The sheet closes (OK or Cancel): without a successful fit the document's
    // data go back to the snapshot and a fresh snapshot is taken; an applied
    // options page writes its current range into the fit record. Once only.
    void close();
    bool isOpen() const { return m_open; }
    // OK or Cancel: while the document is busy, asks "Stop calculations and end
    // the fitting session ?" (Yes closes). Returns true when the sheet closes
    // (the caller then calls close()).
    bool confirmClose() const;
    // The sheet closes while a fit runs (confirmClose answered Yes): the fit
    // ends at its next iteration, without a message, as if it had not run.
    void requestStop();

    // ---- the fitting parameters page ----
    QString pointsText() const { return m_pointsText; }
    QString fromText() const { return m_fromText; }
    QString toText() const { return m_toText; }
    QString parameterText(Parameter p) const { return m_paramText[p]; }
    bool isFixed(Parameter p) const { return m_fixed[p]; }
    bool showReportOnGraph() const { return m_showReport; }
    QString resultText() const { return m_resultText; }

    // Typing into the boxes, at most 20 characters each: "Fitting points"
    // keeps digits only, the others pass the real-number filter.
    void typePoints(const QString& typed);
    void typeFrom(const QString& typed);
    void typeTo(const QString& typed);
    void typeParameter(Parameter p, const QString& typed);
    // A value put into a box whole, as a script does (no typing limit): its
    // text reads back as exactly that double.
    void setParameterValue(Parameter p, double value);
    void setFromValue(double value);
    void setToValue(double value);
    // The fixed boxes of ISC, RP, IS1 and n1; of RS with the models that have
    // series resistance; of IS2 and n2 with two diodes (the others are
    // disabled and stay checked).
    void setFixed(Parameter p, bool fixed);
    bool isFixedEnabled(Parameter p) const;
    // The model of the fit record (the options page's choice once applied).
    FitModel model() const;
    void setShowReportOnGraph(bool show) { m_showReport = show; }

    // "&Reset": the fit record's damping and iterations become the defaults.
    void reset();
    // "&Guess": reads the page, runs the parameter guess, puts the defaults'
    // damping and iterations into the fit record and shows the page again.
    // Nothing while the document is busy.
    void guess();
    // "&Fit": the fit with all its steps (see the implementation for each);
    // nothing while the document is busy.
    void fit();

    // ---- the other pages ----
    // The mask and smooth page, opened when first shown.
    MaskSmoothPage& maskPage();
    FittingOptionsPage& optionsPage() { return m_options; }
    // The analysis settings beside the options (cells, area, irradiance,
    // weighting, bounds): loaded when the session opens, stored again when it
    // closes if they were applied.
    AnalysisPage& analysisPage() { return m_analysis; }

    // ---- outcome ----
    bool fitDone() const { return m_fitDone; }  //!< a fit succeeded in this session
    // How the last Fit ended.
    enum class Outcome {
        None,            //!< no fit yet, or it stopped before the engine ran
        Converged,       //!< the engine ended normally ("Done.")
        IterationLimit,  //!< the engine stopped at the iteration limit
        Evaluated,       //!< every parameter was fixed: the values were evaluated
        Failed           //!< the engine failed (its message says why)
    };
    Outcome outcome() const { return m_outcome; }
    // True only when the engine ended normally, or every parameter was fixed.
    bool converged() const {
        return m_outcome == Outcome::Converged || m_outcome == Outcome::Evaluated;
    }
    // Root mean square of measured minus fitted current over the points the
    // last fit used (the fit curve's model at those voltages); NaN when none.
    double rmse() const { return m_rmse; }
    // Set when the fit curve lies far from the data (RMSE above 5 % of the
    // span of the fitted currents): the sentence the result box shows.
    QString poorFitWarning() const { return m_poorFit; }
    //! A fit whose RMSE is above this share of the span of the fitted currents
    //! does not describe its data.
    static constexpr double kPoorFitShare = 0.05;
    //! Relative weighting floors |I| at this share of the largest current.
    static constexpr double kRelativeFloor = 1e-6;
    // The engine's message after the last fit ("Done.", "Too many
    // iterations.", a failure), empty when the engine has not run.
    QString engineMessage() const { return m_engineMessage; }
    // The points the last engine call used (voltages and measured currents).
    const std::vector<double>& usedVoltages() const { return m_usedV; }
    const std::vector<double>& usedCurrents() const { return m_usedI; }
    const std::vector<double>& usedWeights() const { return m_usedW; }
    fit_t* fitRecord() const;

private:
    FittingSession(Document& doc, FitDefaults& defaults);
    bool columnsFit() const;
    void readPage();
    void showPage();
    bool rangeCheck();
    void composeResult();
    bool selectPoints();
    void judgeFit();
    double reducedChi(int freeCount) const;
    void storeSaturationCurrentsAt300K();
    void computeFitCurve(double from, double to, int n);
    void putFitCurveOnGraph();
    double callEngine(ml_status& status);
    bool stopped();  // after a stop request: ends the fit (see the implementation)
    // The parameter guess for the record's model.
    void runGuess();
    // The options page's model choice, applied: into the fit record, and the
    // Fixed boxes of IS2, n2 and RS free where the model fits them, else fixed.
    void applyModel(FitModel model);

    Document& m_doc;
    FitDefaults& m_defaults;
    ml_status& m_status;
    bool m_fitRunning = false;  //!< the engine runs (a stop request may end it)
    FittingOptionsPage m_options;
    AnalysisPage m_analysis;
    std::unique_ptr<MaskSmoothPage> m_mask;
    bool m_maskShown = false;
    std::vector<double> m_weights;
    bool m_open = false;
    bool m_fitDone = false;
    // The session is one change of the document: reverted when it closes
    // without a fit; a fit marks the document itself.
    std::optional<Document::Change> m_change;

    // The parameters page: its boxes and the values read from them.
    QString m_pointsText;
    QString m_fromText;
    QString m_toText;
    std::array<QString, kParameterCount> m_paramText;
    std::array<bool, kParameterCount> m_fixed{};
    bool m_showReport = false;
    QString m_resultText;
    int m_points = 0;
    double m_from = 0;
    double m_to = 0;

    QString m_engineMessage;
    Outcome m_outcome = Outcome::None;
    QString m_rangeFailures;  // the range check's names of failing parameters
    QString m_poorFit;
    double m_rmse = 0;
    std::vector<double> m_usedW;  // the weights of the points in use
    std::vector<double> m_usedV;
    std::vector<double> m_usedI;
    // The formulas of the four columns when the session opened (the undo
    // snapshot does not carry them).
    std::vector<std::u16string> m_formulas;
};
