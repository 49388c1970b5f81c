// Axis rules: checks, decades, divisions, automatic scaling, zoom, labels.

#include "libplot/pl_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "libmath/ml_mask.h"
#include "libmath/ml_number.h"
#include "libplot/pl_internal.h"

using namespace pl_detail;

namespace {

bool is_log(const pl_axis& a) {
    return a.scale == PL_SCALE_LOG;
}

bool is_whole(double v) {
    return std::isfinite(v) && std::floor(v) == v;
}

// log10 of a positive value, held within ±400 so that an infinite value
// still gives a whole number that fits an int.
double bounded_log10(double v) {
    return std::clamp(std::log10(v), -400.0, 400.0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Axis check

int pl_axis_check(plot_t& plot, int axis) {
    if (axis < 0 || axis > 3) return 1;
    pl_axis& a = plot.axes[axis];
    const bool horizontal = axis == PL_AXIS_BOTTOM || axis == PL_AXIS_TOP;

    // 1. Title box, rebuilt beside the frame when it is not usable.
    pl_box& b = a.title_box;
    auto inside = [](double v) { return v > 0 && v < 1; };
    const double w = b.x1 - b.x0;
    const double h = b.y1 - b.y0;
    const bool size_ok = horizontal ? (w > 0.01 && h > 0.001) : (w > 0.001 && h > 0.01);
    if (!(inside(b.x0) && inside(b.y0) && inside(b.x1) && inside(b.y1) && size_ok)) {
        const pl_box& f = plot.frame;
        const pl_box& p = plot.area;
        if (horizontal) {
            const double c = (p.x0 + p.x1) / 2;
            b.x0 = c - 0.01;
            b.x1 = c + 0.01;
            if (axis == PL_AXIS_BOTTOM) {
                b.y1 = f.y1 - 0.02;
                b.y0 = b.y1 - 0.04;
            } else {
                b.y0 = f.y0 + 0.02;
                b.y1 = b.y0 + 0.04;
            }
        } else {
            const double c = (p.y0 + p.y1) / 2;
            b.y0 = c - 0.01;
            b.y1 = c + 0.01;
            if (axis == PL_AXIS_LEFT) {
                b.x0 = f.x0 + 0.02;
                b.x1 = b.x0 + 0.04;
            } else {
                b.x1 = f.x1 - 0.02;
                b.x0 = b.x1 - 0.04;
            }
        }
    }

    // 2. The range (a NaN or infinite end fails like minimum >= maximum).
    if (!(a.min < a.max) || !std::isfinite(a.min) || !std::isfinite(a.max) ||
        !std::isfinite(a.max - a.min)) {
        return 1;
    }
    const double span = a.max - a.min;

    // 3, 4. Numbers of divisions.
    if (a.major_divisions < 1) {
        a.major_grid = 0;
        a.minor_grid = 0;
    } else if (a.major_divisions > 20) {
        a.major_divisions = 20;
        a.minor_grid = 0;
    }
    if (a.minor_divisions < 1) {
        a.minor_grid = 0;
    } else if (a.minor_divisions > 10) {
        a.minor_divisions = 10;
    }
    // 5. A preferred major step between 5 % and 50 % of the span.
    const double s = a.major_step;
    if (s != 0 && 0.05 * span < s && s < 0.5 * span) {
        a.major_divisions = static_cast<uint8_t>(std::floor(span / s));
    }
    // 6. One major division per decade.
    if (is_log(a)) pl_log_decades(a.min, a.max, &a);
    // 7 to 9. Switches that depend on others.
    if (a.major_grid == 0 || a.major_divisions > 5) a.minor_grid = 0;
    if (is_log(a)) a.minor_divisions = 9;
    if (a.major_ticks == 0) a.minor_ticks = 0;
    // 10. A label format.
    if (ml_u16_len(a.format, PL_FORMAT_LEN) == 0) {
        ml_u16_copy(a.format, PL_FORMAT_LEN, ML_DEFAULT_FORMAT);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Decades and divisions

pl_decades pl_log_decades(double min, double max, pl_axis* axis) {
    double low;
    if (min > 0) {
        low = std::floor(bounded_log10(min));
    } else if (max > 0) {
        low = std::floor(bounded_log10(max)) - 1;
    } else {
        low = -14;
    }
    double high = max > 0 ? std::ceil(bounded_log10(max)) : low + 1;
    if (low > high) std::swap(low, high);
    if (low == high) high = low + 1;

    pl_decades d;
    d.low = static_cast<int>(low);
    d.high = static_cast<int>(high);
    d.count = d.high - d.low;
    if (axis != nullptr) axis->major_divisions = static_cast<uint8_t>(std::min(d.count, 255));
    return d;
}

int pl_choose_divisions(pl_axis& axis, bool exact) {
    if (is_log(axis) || !is_whole(axis.min) || !is_whole(axis.max)) return 0;
    const double d = axis.max - axis.min;
    if (!(d >= 1)) return 0;

    auto divides = [d](double k) { return std::fmod(d, k) == 0; };
    int divisions;
    if (d == 1) {
        divisions = exact ? 1 : 4;
    } else if (d == 2) {
        divisions = exact ? 2 : 4;
    } else if (d == 3) {
        divisions = exact ? 3 : 6;
    } else if (d == 4) {
        divisions = exact ? 4 : 8;
    } else if (d <= 9) {
        divisions = static_cast<int>(d);
    } else if (divides(17)) {
        // 17 units widen to 18 in 9 steps (13 to 14 in 7, 11 to 12 in 6).
        divisions = 9;
        axis.max += d / 17;
    } else if (divides(13)) {
        divisions = 7;
        axis.max += d / 13;
    } else if (divides(11)) {
        divisions = 6;
        axis.max += d / 11;
    } else if (divides(10)) {
        divisions = 10;
    } else if (divides(9)) {
        divisions = 9;
    } else if (divides(8)) {
        divisions = 8;
    } else if (divides(7)) {
        divisions = 7;
    } else if (divides(6)) {
        divisions = 6;
    } else if (divides(5)) {
        divisions = exact ? 5 : 10;
    } else if (divides(4)) {
        divisions = exact ? 4 : 8;
    } else {
        divisions = 1;
    }
    axis.major_divisions = static_cast<uint8_t>(divisions);
    return divisions;
}

void pl_symmetric_range(double& lo, double& hi) {
    if (!(lo < 0 && 0 < hi)) return;
    const double span = hi - lo;
    if (hi > 0.3 * span && -lo > 0.3 * span) {
        const double m = std::max(hi, -lo);
        lo = -m;
        hi = m;
    }
}

// ---------------------------------------------------------------------------
// Automatic scaling

namespace {

// What the data pass collects for one axis.
struct AxisData {
    bool carries = false;  // a taking-part curve is drawn against the axis
    bool started = false;  // a first value set min and max
    double min = 0;
    double max = 0;
    double magnitude_sum = 0;  // sum of the curves' magnitudes
    int curves = 0;
};

bool has_values(const vector_t* column) {
    return column != nullptr && column->values != nullptr && column->masks != nullptr;
}

// One value of a curve for an axis; `sum` collects the values that widened
// the axis's running range (the curve's magnitude before dividing).
void take_value(AxisData& d, bool log, double v, bool first_of_curve, double& sum) {
    if (!std::isfinite(v)) return;
    if (!d.started) {
        if (log && !(v > 0)) return;
        d.min = d.max = v;
        d.started = true;
        return;
    }
    if (v > d.max) {
        d.max = v;
        sum += v;
    }
    if (v < d.min) {
        if (log && (!(v > 0) || first_of_curve || !(v > d.min / 1000))) return;
        d.min = v;
        sum += v;
    }
}

// Moves a limit to `candidate` unless that would cut off data: a lower limit
// may go down, or up as far as the data minimum; an upper limit likewise.
void move_limit(double& limit, double candidate, bool lower, double data) {
    const bool outward = lower ? candidate <= limit : candidate >= limit;
    const bool covers = lower ? candidate <= data : candidate >= data;
    if (outward || covers) limit = candidate;
}

// The whole-number and tenth rounding of a linear axis's limit, after its
// snapping to zero (scale_axis).
void tidy_limit(double& v, bool lower, double data, bool round_whole) {
    if (round_whole && !is_whole(v)) {
        const double a = std::fabs(v);
        const double up = std::ceil(a);
        if (up - a < 0.1 * a) move_limit(v, std::copysign(up, v), lower, data);
    }
    if (std::fabs(v) > 1) {
        double a = std::fabs(v);
        const double n = std::floor(a);
        if (a - n > 0 && a - n < 0.1) move_limit(v, std::copysign(n + 0.1, v), lower, data);
        a = std::fabs(v);
        const double up = std::ceil(a);
        if (up - a > 0 && up - a < 0.1) move_limit(v, std::copysign(up, v), lower, data);
    }
}

// Steps 3 to 9 of the scaling for one axis with data range dmin < dmax and
// reference magnitude m; with `round` the range then goes out to round tick
// steps.
void scale_axis(pl_axis& axis, double dmin, double dmax, double m, bool round) {
    const bool log = is_log(axis);

    // 3. Outward rounding.
    double lo = dmin;
    double hi = dmax;
    if (dmin > 0) {
        ml_round_down(lo);
    } else {
        lo = -dmin;
        ml_round_up(lo);
        lo = -lo;
    }
    if (dmax > 0) {
        ml_round_up(hi);
    } else {
        hi = -dmax;
        ml_round_down(hi);
        hi = -hi;
    }
    // 4. Symmetry about zero.
    pl_symmetric_range(lo, hi);
    // 5. Limits of a logarithmic axis.
    if (log) {
        lo = std::clamp(std::fabs(lo), 1e-13, 1e27);
        hi = std::clamp(hi, 1e-13, 1e27);
    }
    // 6. Keep the data limits where the rounding went far beyond them.
    double c = lo;
    double d = hi;
    const double q = 0.25 * (hi - lo);
    if (hi - lo > 0.25 * m) {
        c = (dmin - lo > q) ? dmin : lo;
        d = (hi - dmax > q) ? dmax : hi;
        if (c >= d) {
            c = dmin;
            d = dmax;
        }
    }
    // 7. Linear axis: snap to zero, then to nearby whole numbers and tenths.
    if (!log) {
        const double t = 0.1 * (hi - lo);
        bool c_zeroed = false;
        if (c > 0 && d > 0 && c < t) {
            c = 0;
            c_zeroed = true;
        } else if (c < 0) {
            if (d < 0 && -d < t) d = 0;
            if (d > 0 && -c < t) {
                c = 0;
                c_zeroed = true;
            }
            if (d > 0 && -c >= t && d < t) d = 0;
        }
        tidy_limit(c, true, dmin, !c_zeroed);
        tidy_limit(d, false, dmax, true);
    }
    // 8. The range and its divisions.
    axis.min = c;
    axis.max = d;
    pl_choose_divisions(axis, false);
    if (round && pl_round_to_tick_step(axis)) {
        c = axis.min;
        d = axis.max;
    }
    // 9. Moderate linear ranges print with the fixed format.
    auto moderate = [](double v) { return std::fabs(v) > 0.001 && std::fabs(v) < 1000; };
    if (!log && moderate(c) && moderate(d)) {
        ml_u16_copy(axis.format, PL_FORMAT_LEN, ml_fixed_format());
    }
}

}  // namespace

bool pl_round_to_tick_step(pl_axis& axis) {
    if (is_log(axis)) return false;
    const double lo = axis.min;
    const double hi = axis.max;
    const double span = hi - lo;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(span > 0) || !std::isfinite(span))
        return false;
    // The step: the round value nearest above a sixth of the span, so that
    // the widened range has 4 to 10 steps.
    const double raw = span / 6;
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    const double unit = std::pow(10.0, exponent);
    const double f = raw / unit;
    double digit = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    if (digit == 10) {
        digit = 1;
        ++exponent;
    }
    // Multiples of digit × 10^exponent, computed as whole numbers over a power
    // of ten so that 0.1 steps give -0.3 and not -0.30000000000000004.
    const double scale = std::pow(10.0, std::abs(exponent));
    auto value = [&](double k) { return exponent < 0 ? k * digit / scale : k * digit * scale; };
    const double step = value(1);
    if (!(step > 0) || !std::isfinite(step)) return false;
    // A limit that is already a multiple (up to rounding) stays where it is.
    const double kLo = std::floor(lo / step + 1e-9);
    const double kHi = std::ceil(hi / step - 1e-9);
    double newLo = value(kLo);
    double newHi = value(kHi);
    // Floating division may land one step inside the data.
    if (newLo > lo) newLo = value(kLo - 1);
    if (newHi < hi) newHi = value(kHi + 1);
    const double steps = std::round((newHi - newLo) / step);
    if (!(steps >= 1) || steps > 20) return false;
    axis.min = newLo;
    axis.max = newHi;
    axis.major_divisions = static_cast<uint8_t>(steps);
    return true;
}

void pl_auto_scale(pl_graph* plot, ml_status* status) {
    if (!enter(plot, status)) return;
    plot_t& p = plot->image;
    if (p.curve_count < 1 || p.curve_count > PL_MAX_CURVES) {
        leave(plot);
        return;
    }

    // 1. Data pass.
    AxisData data[4];
    for (int i = 0; i < p.curve_count; ++i) {
        const pl_curve& c = p.curves[i];
        const pl_curve_refs& r = plot->run.curves[i];
        if (pl_is_hidden(c.flags) || !has_values(r.x) || !has_values(r.y) || c.count <= 1) {
            continue;
        }
        const int xsel = c.axes >> 4;
        const int ysel = c.axes & 0x0F;
        const int xa = xsel == 0 ? PL_AXIS_BOTTOM : (xsel == 1 ? PL_AXIS_TOP : -1);
        const int ya = ysel == 0 ? PL_AXIS_LEFT : (ysel == 1 ? PL_AXIS_RIGHT : -1);
        const int n = std::min({c.count, r.x->count, r.y->count});
        double xsum = 0;
        double ysum = 0;
        for (int k = 0; k < n; ++k) {
            if (ml_mask_is_skipped(r.x->masks[k]) || ml_mask_is_skipped(r.y->masks[k])) continue;
            if (xa >= 0) {
                const pl_axis& a = p.axes[xa];
                const double v = a.absolute ? std::fabs(r.x->values[k]) : r.x->values[k];
                take_value(data[xa], is_log(a), v, k == 0, xsum);
            }
            if (ya >= 0) {
                const pl_axis& a = p.axes[ya];
                const double v = a.absolute ? std::fabs(r.y->values[k]) : r.y->values[k];
                take_value(data[ya], is_log(a), v, k == 0, ysum);
            }
        }
        if (xa >= 0) {
            data[xa].carries = true;
            data[xa].magnitude_sum += xsum / c.count;
            ++data[xa].curves;
        }
        if (ya >= 0) {
            data[ya].carries = true;
            data[ya].magnitude_sum += ysum / c.count;
            ++data[ya].curves;
        }
    }

    // 2 to 9, axis by axis; the first axis without spread ends the scaling.
    static constexpr int kOrder[4] = {PL_AXIS_BOTTOM, PL_AXIS_TOP, PL_AXIS_LEFT, PL_AXIS_RIGHT};
    for (int axis : kOrder) {
        const AxisData& d = data[axis];
        if (!d.carries) continue;
        if (!d.started || !(d.min < d.max)) break;
        scale_axis(p.axes[axis], d.min, d.max, d.magnitude_sum / d.curves, p.round_limits != 0);
    }
    leave(plot);
}

// ---------------------------------------------------------------------------
// Zoom out

namespace {

// Widens one axis; false when its span is too small to widen.
bool widen(pl_axis& a) {
    if (is_log(a)) {
        const pl_decades dec = pl_log_decades(a.min, a.max);
        if (dec.high - dec.low < 1) return false;
        const double m = 0.2 * (dec.high - dec.low);
        a.min = std::pow(10.0, dec.low - m);
        a.max = std::pow(10.0, dec.high + m);
        return true;
    }
    const double span = a.max - a.min;
    if (!(span >= 1e-31)) return false;
    a.min -= 0.2 * span;
    a.max += 0.2 * span;
    return true;
}

void round_and_order(pl_axis& a) {
    double lo = a.min;
    double hi = a.max;
    ml_round_down(lo);
    ml_round_up(hi);
    pl_symmetric_range(lo, hi);
    a.min = std::min(lo, hi);
    a.max = std::max(lo, hi);
}

}  // namespace

void pl_zoom_out(pl_graph* plot, const pl_range& bottom_reference, const pl_range& left_reference,
                 ml_status* status) {
    if (!enter(plot, status)) return;
    pl_axis& x = plot->image.axes[PL_AXIS_BOTTOM];
    pl_axis& y = plot->image.axes[PL_AXIS_LEFT];
    auto far_out = [](const pl_axis& a, const pl_range& ref) {
        const double factor = is_log(a) ? 1000 : 10;
        return a.max - a.min > factor * (ref.max - ref.min);
    };
    if (far_out(x, bottom_reference) || far_out(y, left_reference) || !widen(x)) {
        leave(plot);
        return;
    }
    round_and_order(x);
    if (widen(y)) round_and_order(y);
    leave(plot);
}

// ---------------------------------------------------------------------------
// Tick labels

namespace {

bool contains_no_case(const std::u16string& text, const char* word) {
    const size_t n = std::char_traits<char>::length(word);
    if (text.size() < n) return false;
    for (size_t i = 0; i + n <= text.size(); ++i) {
        size_t k = 0;
        for (; k < n; ++k) {
            char16_t c = text[i + k];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != static_cast<char16_t>(word[k])) break;
        }
        if (k == n) return true;
    }
    return false;
}

void strip_zeros_and_point(std::u16string& mantissa) {
    if (mantissa.find(u'.') == std::u16string::npos) return;
    while (!mantissa.empty() && mantissa.back() == u'0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == u'.') mantissa.pop_back();
}

}  // namespace

std::u16string pl_tidy_label(std::u16string text) {
    const size_t n = text.size();
    if (n < 2 || n > 64) return text;
    // This platform prints "inf" and "nan"; the "#" forms are kept for texts
    // that came from elsewhere.
    if (contains_no_case(text, "inf")) return u"\u221E";
    if (contains_no_case(text, "nan") || contains_no_case(text, "#ind")) return u"?";

    int overflow = 0;
    const double value = ml_parse_double(text.c_str(), &overflow, nullptr);
    if (overflow != 0 || !std::isfinite(value)) return text;
    if (value == 0) return u"0";

    size_t mark = std::u16string::npos;
    for (size_t i = n; i-- > 0;) {
        if (text[i] == u'.' || text[i] == u'e' || text[i] == u'E') {
            mark = i;
            break;
        }
    }
    if (mark == std::u16string::npos) return text;
    if (text[mark] == u'.') {
        strip_zeros_and_point(text);
        return text;
    }

    // An exponent: its letter needs two characters before it, and the part
    // from the letter on is 3 to 5 characters long.
    const size_t part = n - mark;
    if (mark < 2 || part < 3 || part > 5) return text;
    size_t i = mark + 1;
    std::u16string exponent(1, text[mark]);
    const bool signed_exponent = text[i] == u'+' || text[i] == u'-';
    if (signed_exponent) exponent.push_back(text[i++]);
    size_t first = i;
    while (first + 1 < n && text[first] == u'0') ++first;
    if (signed_exponent && first + 1 == n && text[first] == u'0') {
        exponent.clear();  // a sign and zeros only: no exponent at all
    } else {
        exponent.append(text, first, n - first);
    }
    std::u16string mantissa = text.substr(0, mark);
    strip_zeros_and_point(mantissa);
    return mantissa + exponent;
}

int pl_tidy_label(char16_t* text) {
    if (text == nullptr) return 0;
    const size_t n = std::char_traits<char16_t>::length(text);
    if (n < 2 || n > 64) return static_cast<int>(n);
    const std::u16string tidy = pl_tidy_label(std::u16string(text, n));
    std::copy(tidy.begin(), tidy.end(), text);
    text[tidy.size()] = u'\0';
    return static_cast<int>(tidy.size());
}

pl_range pl_axis_effective_range(const pl_axis& axis) {
    if (!is_log(axis)) return {axis.min, axis.max};
    const pl_decades d = pl_log_decades(axis.min, axis.max);
    return {static_cast<double>(d.low), static_cast<double>(d.high)};
}

std::u16string pl_log_label(int exponent) {
    if (exponent == 0) return u"1e00";
    char buf[32];
    const long long magnitude = exponent < 0 ? -static_cast<long long>(exponent) : exponent;
    const char sign = exponent < 0 ? '-' : '+';
    if (magnitude < 9) {
        std::snprintf(buf, sizeof buf, "1e%c%01lld", sign, magnitude);
    } else {
        std::snprintf(buf, sizeof buf, "1e%c%02lld", sign, magnitude);
    }
    return ml_from_utf8(buf);
}

std::vector<pl_tick_label> pl_axis_tick_labels(const pl_axis& axis) {
    std::vector<pl_tick_label> labels;
    const int n = axis.major_divisions;
    if (n < 1) return labels;
    const bool log = is_log(axis);
    const pl_range range = pl_axis_effective_range(axis);
    const double span = range.max - range.min;
    const double step = span / n;
    const bool every_other = log && span > 20;
    const std::u16string format = ml_u16_field(axis.format, PL_FORMAT_LEN);

    double value = range.min;
    labels.reserve(static_cast<size_t>(n) + 1);
    for (int k = 0; k <= n; ++k, value += step) {
        double shown = k == n ? range.max : value;
        if (std::fabs(shown) < 2.22e-16 && std::fabs(shown) < 0.01 * std::fabs(span)) shown = 0;
        if (every_other && k % 2 != 0) continue;
        pl_tick_label label{k, shown, {}};
        if (log) {
            label.text = pl_log_label(static_cast<int>(std::lround(shown)));
        } else {
            std::u16string text = ml_format_number(format, shown);
            if (text.size() > 255) text.resize(255);
            label.text = pl_tidy_label(std::move(text));
        }
        labels.push_back(std::move(label));
    }
    return labels;
}
