/*
 * Turns mouse pixels into axis values and builds the status-bar text from them. plotPixelToData
 * interpolates in each axis's running units (runningRange) and maps the result back with
 * fromRunning. linkFormulaResult changes the interpreter's variable only through the caller's
 * evaluator, and puts it back afterwards.
 */
#include "graph/coordinate_readout.h"

#include <cmath>

#include "libmath/ml_number.h"
#include "libplot/pl_axis.h"

namespace {

// The axis's range in the units the pixels run over: the values on a linear
// axis, the decade exponents on a logarithmic one.
pl_range runningRange(const pl_axis& axis) {
    if (axis.scale == PL_SCALE_LOG) {
        const pl_decades d = pl_log_decades(axis.min, axis.max);
        return {static_cast<double>(d.low), static_cast<double>(d.high)};
    }
    return {axis.min, axis.max};
}

// This undoes runningRange: on a logarithmic axis a running value of 2 gives 10^2 = 100, and on a
// linear axis the value passes through unchanged.
double fromRunning(const pl_axis& axis, double v) {
    return axis.scale == PL_SCALE_LOG ? std::pow(10.0, v) : v;
}

}  // namespace

std::optional<QPointF> plotPixelToData(const plot_t& plot, int px, int py) {
    const pl_rect& area = plot.area_px;
    const double width = static_cast<double>(area.right) - area.left;
    const double height = static_cast<double>(area.bottom) - area.top;
    // A zero or negative width or height returns before either division below can divide by it.
    if (!(width > 0) || !(height > 0)) return std::nullopt;
    if (px < area.left + 1 || py < area.top + 1 || px > area.right || py > area.bottom)
        return std::nullopt;
    const pl_axis& bottom = plot.axes[PL_AXIS_BOTTOM];
    const pl_axis& left = plot.axes[PL_AXIS_LEFT];
    const pl_range xr = runningRange(bottom);
    const pl_range yr = runningRange(left);
    const double x = xr.min + (px - area.left) / width * (xr.max - xr.min);
    // Pixel rows grow downward, so y counts down from the top of the range: with top 10, height
    // 100 and range 0..1, py 35 gives 1 - 0.25 = 0.75.
    const double y = yr.max - (py - area.top) / height * (yr.max - yr.min);
    return QPointF(fromRunning(bottom, x), fromRunning(left, y));
}

QString readoutNumber(double value) {
    return QString::fromStdU16String(ml_number_to_text(value));
}

std::optional<QString> linkFormulaResult(const QString& formula, QChar variable, double value,
                                         const ReadoutEvaluator& evaluate) {
    if (!evaluate || formula.size() < 3 || formula.size() > 63) return std::nullopt;
    const QString name(variable);
    QString answer;
    double previous = 0;
    // Reading "x=" first records whether the variable already had a value and what it was, so it
    // can be restored after the formula runs.
    const bool known = evaluate(name + u'=', answer, previous);
    auto assignment = [&](double v) {
        // The whole assignment text is cut to 31 characters.
        return (name + u'=' + QString::fromStdU16String(ml_format_number(u"%e", v))).left(31);
    };
    std::optional<QString> result;
    double ignored = 0;
    if (evaluate(assignment(value), answer, ignored)) {
        QString formulaAnswer;
        double formulaValue = 0;
        // If the assignment works but the formula fails, an empty string is stored; it becomes
        // nullopt after the variable is restored.
        if (evaluate(formula, formulaAnswer, formulaValue))
            result = formulaAnswer;
        else
            result = QString();
    }
    // The restore runs whether or not the formula worked, so a variable that could be read keeps
    // its value after the read-out.
    if (known) evaluate(assignment(previous), answer, ignored);
    if (result && result->isEmpty()) return std::nullopt;
    return result;
}

QString readoutPaneText(QChar variable, double value, const std::optional<QString>& linkResult) {
    QString text = QString(variable) + QStringLiteral(" = ") + readoutNumber(value);
    if (linkResult && !linkResult->isEmpty())
        text += QStringLiteral("   [ ") + *linkResult + QStringLiteral(" ]     ");
    else
        text += QStringLiteral("     ");
    return text;
}
