#pragma once
// Graphs made from a document's fit, shown in graph windows of their own and
// never saved with the document:
//
//  - the residuals: measured minus fitted current of every point the fit
//    used (not masked, not empty, within the voltage interval of the fit
//    curve) against voltage, with their RMSE and the largest of them;
//  - the semi-logarithmic view of a dark curve: |I| of the measured points
//    on a logarithmic current axis, with the fit curve and the straight lines
//    of the fitted diodes, IS·exp(V / (n·kT/q)), when a fit exists.
//
// Each graph starts from the document's own graph record (its curve styles,
// fonts, colours), without annotations, with round axis limits, and owns the
// columns it draws.

#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "libmath/ml_fit_record.h"
#include "libmath/ml_vector.h"
#include "libplot/pl_plot.h"

class Document;

// A graph with the columns it draws.
class FitGraph {
public:
    static constexpr int kMaxColumns = 8;

    FitGraph();
    ~FitGraph();
    FitGraph(const FitGraph&) = delete;
    FitGraph& operator=(const FitGraph&) = delete;

    pl_graph graph;
    QString caption;  //!< what the window's title adds to the document title
    QString report;   //!< one line for the output log ("" for none)

    // Adds a curve of the two value lists (equal sizes, 2..8192 points) with
    // the label (legend) of its Y column; the index of its slot, or -1.
    int addCurve(const std::vector<double>& x, const std::vector<double>& y,
                 const std::u16string& label);

private:
    vector_t* newColumn(const std::vector<double>& values, uint8_t role, int id);

    std::array<vector_t, kMaxColumns> m_columns{};
    int m_used = 0;
};

// The residuals of the document's fit.
struct FitResiduals {
    std::vector<double> voltage;   //!< voltages of the fitted points (V)
    std::vector<double> residual;  //!< measured minus fitted current (A)
    double rmse = 0;               //!< root mean square of the residuals (A)
    double largest = 0;            //!< the residual of largest magnitude, with its sign (A)
    double largestAt = 0;          //!< its voltage (V)
};

// Whether the document holds a fit: both fit columns hold at least two
// points with values, and the measured columns hold data.
bool documentHasFitOfData(const Document& doc);

// The residuals of the points the fit used: measured current minus the fit
// curve's current (fitCurveCurrent of the first fit record) at each measured
// point that is neither masked nor empty and lies within the fit curve's
// voltage interval. Empty (no points) without a fit or without such points;
// points where the model gives no current are left out.
FitResiduals computeFitResiduals(const Document& doc);

// "Residuals: RMSE = ... A, largest = ... A at ... V (n points)." with the
// numbers as ml_number_to_text writes them.
QString fitResidualsReport(const FitResiduals& residuals);

// The residual graph: title and report as above, "Voltage (V)" against
// "I - Ifit (A)", a line at 0 A. Null with `failure` set when the document has
// no fit ("Cannot show the residuals: the document has no fit.") or no fitted
// point ("Cannot show the residuals: no fitted point.").
std::shared_ptr<FitGraph> buildResidualGraph(const Document& doc, QString* failure);

// The voltages and |I| of the straight line of one diode, IS·exp(V / (n·Vt))
// with the thermal voltage Vt of the fit record (its temperature, and its
// cells in series for model 83), over `voltages`, keeping only the points
// whose current lies within [low, high] (so that the line does not stretch
// the current axis over many decades). Empty when IS or n is not positive.
struct DiodeLine {
    std::vector<double> voltage;
    std::vector<double> current;
};
DiodeLine fittedDiodeLine(const fit_t& fit, int diode, const std::vector<double>& voltages,
                          double low, double high);

// The semi-log |I| view: the measured points on a logarithmic current axis
// with absolute values, and, when a fit exists, the fit curve and the lines
// of the fitted diodes (diode 2 only when its model uses it and IS2 > 0).
// Null with `failure` set when the document has no measured points
// ("Cannot show the semi-log view: no measured data.").
std::shared_ptr<FitGraph> buildSemiLogGraph(const Document& doc, QString* failure);
