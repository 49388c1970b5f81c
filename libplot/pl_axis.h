#pragma once
// Axes of the plot record: checks and repairs, logarithmic decades, the choice
// of divisions, automatic scaling, zooming out, and the values and texts of
// the tick labels that the axis drawing shows.
//
// Axis indices are those of plot_t::axes (PL_AXIS_BOTTOM, _LEFT, _TOP,
// _RIGHT). The bottom and top axes are X axes, the left and right axes Y axes;
// a curve's axes byte picks one of each (upper four bits 0 bottom, 1 top;
// lower four bits 0 left, 1 right; other values pick neither).

#include <string>
#include <vector>

#include "libplot/pl_plot.h"

// A range of values: data units, or decade exponents on a logarithmic axis.
struct pl_range {
    double min;
    double max;
};

// The whole-decade range of a logarithmic axis, as exponents of ten.
struct pl_decades {
    int low;    //!< exponent of the lowest decade
    int high;   //!< exponent of the highest decade, always above low
    int count;  //!< high - low
};

// Checks axis 0..3 of the record before drawing and repairs what it can,
// writing the repairs into the record:
//   - a title box not strictly inside 0..1, or too small (bottom/top: wider
//     than 0.01 and taller than 0.001; left/right: wider than 0.001 and taller
//     than 0.01), is rebuilt beside the frame, centred on the plot area;
//   - a minimum not below the maximum, or a range that is not finite (NaN or
//     infinite ends, or an infinite span), makes the axis invalid: returns 1
//     and repairs nothing more;
//   - major divisions 0: no grids; above 20: 20 and no minor grid; minor
//     divisions 0: no minor grid; above 10: 10;
//   - a preferred major step s with 0.05·span < s < 0.5·span gives ⌊span/s⌋
//     major divisions;
//   - a logarithmic axis gets one major division per decade (pl_log_decades)
//     and 9 minor divisions;
//   - no major grid, or more than 5 major divisions: no minor grid; no major
//     ticks: no minor ticks; an empty label format becomes "%.3f".
// Returns 0 when the axis is valid, 1 when not (also for an axis index out of
// range). Does not consult the invalid mark: validation calls it while it
// holds the mark.
int pl_axis_check(plot_t& plot, int axis);

// The decades of a logarithmic range min..max:
//   low  = ⌊log10 min⌋ if min > 0, else ⌊log10 max⌋ − 1 if max > 0, else −14;
//   high = ⌈log10 max⌉ if max > 0, else low + 1;
//   exchanged when low > high; high = low + 1 when equal.
// With an axis, the number of decades becomes its number of major divisions
// (at most 255, the field's limit).
pl_decades pl_log_decades(double min, double max, pl_axis* axis = nullptr);

// Picks the major divisions of a linear axis whose minimum and maximum are
// both whole numbers with d = max − min ≥ 1 (see the table in pl_axis.cpp;
// for some d the maximum is raised so that the steps come out whole).
// `exact` selects the variant that keeps small ranges at one division
// per unit. Returns the divisions chosen, or 0 when the rule does not apply
// (the axis is then unchanged).
int pl_choose_divisions(pl_axis& axis, bool exact);

// Sets the range of every axis that carries a curve from the data of its
// curves, then its major divisions and, for moderate linear ranges, the
// libmath fixed format as its label format. Masked and empty points, and
// values that are not finite, are left out; on a logarithmic axis values that
// are not positive as well. Scaling stops at the first axis (in the order
// bottom, top, left, right) whose data have no spread; axes before it keep
// their new ranges. Nothing happens without curves. With the record's
// round-limits switch each new linear range is then widened by
// pl_round_to_tick_step.
// Follows the routine convention of pl_plot.h.
void pl_auto_scale(pl_graph* plot, ml_status* status = nullptr);

// Widens a linear axis's range outwards to whole multiples of a round tick
// step (1, 2 or 5 times a power of ten, giving 4 to 10 divisions of the
// span), so that every tick label is a round number, and sets its major
// divisions to the number of steps. A logarithmic axis, a range that is not
// finite or not increasing, is left as it is; false then.
bool pl_round_to_tick_step(pl_axis& axis);

// Zooms out the bottom and then the left axis: a linear range grows by 0.2 of
// its span at each end, a logarithmic one by 0.2 of its decades at each end;
// the limits are then rounded (ml_round_down / ml_round_up) and made symmetric
// about zero when both sides are large (pl_symmetric_range). Nothing happens
// once either axis spans more than 10 times its reference span (1000 times on
// a logarithmic axis); the references are the ranges recorded at the last
// automatic scaling. A bottom axis whose span is below 1e-31 (linear) or one
// decade (logarithmic) stops the operation with nothing changed; such a left
// axis is left as it is. Follows the routine convention of pl_plot.h.
void pl_zoom_out(pl_graph* plot, const pl_range& bottom_reference, const pl_range& left_reference,
                 ml_status* status = nullptr);

// Makes lo..hi symmetric about zero when it straddles zero and both hi and −lo
// exceed 0.3·(hi − lo): both limits become ±max(hi, −lo), so that no data are
// cut off on either side.
void pl_symmetric_range(double& lo, double& hi);

// Shortens a printed tick label in place (texts of 2 to 64 characters; others
// are left alone). Infinity ("inf", any case and sign) becomes U+221E, a NaN
// "?"; a text that reads back as infinite or out of range is left alone, one
// that reads back as 0 becomes "0". Otherwise trailing zeros after a decimal
// point go, then a bare point; an exponent (3 to 5 characters, at least two
// characters before its letter) loses its leading zeros, or goes entirely when
// it is a sign and zeros: "0.500" → "0.5", "1.50e+005" → "1.5e+5",
// "3.00e+000" → "3"; "100" and "1e+3" stay. `text` must be terminated.
// Returns the new length.
int pl_tidy_label(char16_t* text);
std::u16string pl_tidy_label(std::u16string text);

// The range the axis is drawn over: the stored range on a linear axis, the
// decade exponents low..high (pl_log_decades) on a logarithmic one.
pl_range pl_axis_effective_range(const pl_axis& axis);

// The text of a logarithmic label for a whole exponent e: "1e00" for 0,
// "1e+3", "1e+09", "1e+12", "1e-3", "1e-09", "1e-12".
std::u16string pl_log_label(int exponent);

// One tick label of an axis.
struct pl_tick_label {
    int index;            //!< major position 0..major divisions (0 at the minimum)
    double value;         //!< value shown (data units; decade exponent on a log axis)
    std::u16string text;  //!< the label text
};

// The tick labels of an axis, one per major position including both ends
// (major divisions + 1), from the minimum in steps of (max − min) ÷ divisions,
// the last one the maximum itself; a value below 2.22e-16 in magnitude and
// below 1 % of the span shows as 0. Linear axes print with the axis's format
// through the safe number formatter (at most 255 characters) and tidy the
// text; logarithmic axes show pl_log_label, only every other one when they
// span more than 20 decades. No labels without a major division.
std::vector<pl_tick_label> pl_axis_tick_labels(const pl_axis& axis);
