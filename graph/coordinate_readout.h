#pragma once
// The coordinate read-out of the graph view: the data coordinates under the
// mouse, shown in the first two status-bar panes as "x = 0.25" and
// "y = -0.013", each followed by the result of its axis's link formula when it
// has one ("   [ 4.9 ]     ").

#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

#include "libplot/pl_plot.h"

// Converts a pixel of the drawn graph into bottom-axis and left-axis values,
// using the plot area's pixel box of the last drawing: x = xmin + (px - left)
// / width * (xmax - xmin), y = ymax - (py - top) / height * (ymax - ymin); on a
// logarithmic axis the same in the decade exponents of pl_log_decades, then
// ten to that power. nullopt outside the plot area (the point must lie at
// least one pixel in from its left and top edges) or when the area is empty.
std::optional<QPointF> plotPixelToData(const plot_t& plot, int px, int py);

// A value as the read-out prints it: the fixed format when 1e-4 < |v| < 1e4 or
// v = 0, else the scientific format, tidied (ml_number_to_text).
QString readoutNumber(double value);

// Evaluates one line in the calculations-only mode of the line interpreter:
// false on failure; `answer` receives the answer text, `value` the result.
using ReadoutEvaluator = std::function<bool(const QString& line, QString& answer, double& value)>;

// The result of an axis's link formula at `value`, evaluated with the axis's
// variable ('x' for the bottom axis, 'y' for the left one) set to it: the
// variable's value is read ("x="), set ("x=%e"), the formula evaluated, and the
// variable put back when it could be read. Only formulas of 3 to 63
// characters are evaluated. nullopt when there is no result.
std::optional<QString> linkFormulaResult(const QString& formula, QChar variable, double value,
                                         const ReadoutEvaluator& evaluate);

// The text of a read-out pane: "x = " + the number, then "   [ " + result +
// " ]     " when the link formula gave one, else "     ".
QString readoutPaneText(QChar variable, double value, const std::optional<QString>& linkResult);
